// The panel families of the menu window's menus, the controls list and the
// settings list. Their logic is in menu_model.h, controls_model.h and
// settings_model.h; these draw it with the list widget and feed it the UI
// input messages.
#pragma once
#include "ui/panel.h"

// Creation data: a MenuId.
const PanelFamily* panel_menu_family();
// Creation data: a KeyMaps pointer.
const PanelFamily* panel_controls_family();
// Creation data: a Csys pointer.
const PanelFamily* panel_settings_family();

// Text handed to a panel as data (the play menu's result line): a copy the
// receiving panel frees.
void* panel_text_data(const char* text);
void panel_text_data_release(void* data);
