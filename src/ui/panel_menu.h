// The menu window's menus' panel family (main, play, battle). The logic is
// menu_model.h's; this draws it with the list widget and feeds it the UI
// input messages.
#pragma once
#include "ui/panel.h"

// Setup: menu, which menu.
const PanelFamily* panel_menu_family();

// Text handed to a panel as data (the play menu's result line): a copy the
// receiving panel frees.
[[nodiscard]] void* panel_text_data(const char* text);
void panel_text_data_release(void* data);
