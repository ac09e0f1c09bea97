// The controls list's panel family (the menu window's key bindings). The
// logic is controls_model.h's; this draws it with the list widget and feeds
// it the UI input messages and the keys captured while a binding waits.
#pragma once
#include "ui/panel.h"

// Setup: keymaps, the key maps shown and changed.
const PanelFamily* panel_controls_family();
