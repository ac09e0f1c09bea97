// The panel families of the two dialogs (text prompt, question), the
// notification, the status line, the navigator, the
// graphics statistics and the online tables until the online client fills
// them.
#pragma once
#include "ui/panel.h"

const PanelFamily* panel_prompt_family();
const PanelFamily* panel_question_family();
const PanelFamily* panel_notify_family();
const PanelFamily* panel_status_family();

// What the status line is made of, asked of the game and the online client
// when it refreshes (null: an empty line).
struct StatusInput;
using StatusSource = void (*)(StatusInput* input);
void panel_status_set_source(StatusSource source);
// The status window shows while its text is not empty only in an ordinary
// start; a level or replay from the command line plays without it.
void panel_status_set_shown(bool allowed);
