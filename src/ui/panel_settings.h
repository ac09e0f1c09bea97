// The settings list's panel family (the menu window's cvars). The logic is
// settings_model.h's; this draws it with the list widget and feeds it the
// UI input messages.
#pragma once
#include "ui/panel.h"

// Setup: csys, the console system whose cvars are shown and changed.
const PanelFamily* panel_settings_family();
