// The notification's panel family: one line at a time in a box of its own
// size near the bottom of the screen, from the UiNotification data it is
// handed; notify_model.h queues them and times each.
#pragma once
#include "ui/panel.h"

const PanelFamily* panel_notify_family();
