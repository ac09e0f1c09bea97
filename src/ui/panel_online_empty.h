// The online tables' panel family as the user interface creates them:
// "Not connected" until the online client hands them their own family.
#pragma once
#include "ui/panel.h"

// The panel's window decides its cancel: in the menu window it goes back to
// the main menu, in the online window it gives the keys back.
const PanelFamily* panel_online_empty_family();
