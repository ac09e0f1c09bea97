// The navigator's panel family: the small map of the level around the
// followed bike, drawn again every frame.
#pragma once
#include "ui/panel.h"

const PanelFamily* panel_nav_family();
