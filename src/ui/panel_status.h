// The status line's panel family: what is playing (a level, a replay, a
// spied player) in a box at the top of the screen; status_model.h words it.
#pragma once
#include "ui/panel.h"

const PanelFamily* panel_status_family();

// What the status line is made of, asked of the game and the online client
// when it refreshes (null: an empty line).
struct StatusInput;
using StatusSource = void (*)(StatusInput* input);
void panel_status_set_source(StatusSource source);
// The status window shows while its text is not empty only in an ordinary
// start; a level or replay from the command line plays without it.
void panel_status_set_shown(bool allowed);
