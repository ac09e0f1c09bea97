// The connect form's panel family (the menu window's Online entry). The logic
// is connect_form.h's; this draws it as a list of its rows, label and value,
// with a line under it, and feeds it the UI input messages. Focusing it
// (the console's ask_connect hook) fills it from the host, port and name
// settings.
#pragma once
#include "ui/panel.h"

const PanelFamily* panel_connect_family();
