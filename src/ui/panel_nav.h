// The navigator panel (the small map of the level around the followed bike),
// the graphics statistics graph of frame times, and the online tables as the
// user interface creates them: empty until the online client hands them
// their data.
#pragma once
#include "ui/panel.h"

const PanelFamily* panel_nav_family();
const PanelFamily* panel_graph_family();
// Creation data: unused; the panel's window decides its cancel (window 2
// goes back to the main menu, window 3 gives the keys back).
const PanelFamily* panel_online_empty_family();
