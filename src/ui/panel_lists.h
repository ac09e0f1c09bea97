// The list panels of the menu window: the three level lists, the replay
// list and the graphics pack list (logic in file_list.h), shown with the
// list widget and a heading.
#pragma once
#include "ui/panel.h"

// Setup: level_source, the LEVEL_SOURCE_* of the list.
const PanelFamily* panel_level_list_family();
const PanelFamily* panel_replay_list_family();
const PanelFamily* panel_pack_list_family();
