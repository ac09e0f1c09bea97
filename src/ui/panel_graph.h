// The graphics statistics' panel family: a graph of frame times, one pixel
// column per frame, with a millisecond scale on its left.
#pragma once
#include "ui/panel.h"

const PanelFamily* panel_graph_family();
