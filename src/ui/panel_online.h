// The online tables' panel family (ui/online_list.h), in the online window
// and in the menu window: a list of the rows the online client supplies.
#pragma once
#include "ui/panel.h"

const PanelFamily* panel_online_family();
