// What the editor draws over the level: the grid, the polygons' outlines
// and vertices, the start and (in the plain view) the objects, the
// selection, the polygon being drawn, the box being dragged, each fault
// where it is with its message, and the bars: the toolbar at the top (a
// button per tool and action, with its key from the editor's key map) and
// the status line at the bottom (the level, what the editor last said, the
// pointer's position, the faults); with the picture tool, the palette of
// the pack's pictures at the right.
#pragma once
#include "render/scene_view.h"

struct EditorScreen;

void editor_draw(EditorScreen* screen, const SceneView& view);
// A left press at (x, y) on a button of the bars or a row of the palette:
// true when it was one (and its command ran).
bool editor_draw_click(EditorScreen* screen, int x, int y);
// Wheel steps over the palette scroll it: true when they did.
bool editor_draw_wheel(EditorScreen* screen, int steps, int x, int y);
