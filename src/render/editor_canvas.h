// What the level editor draws over the level: filled rectangles, lines of a
// given width and lines of text, in window pixels with y downward. Shapes
// are gathered into one vertex buffer per flush and drawn in the order
// given, a tint per run of one colour, so a frame of thousands of marks
// costs a handful of draw calls.
#pragma once
#include <cstdint>
#include <vector>

#include "render/gl_buffer.h"

struct Font;

struct EditorCanvasRun {
    float rgba[4];
    uint32_t first, count;
};

struct EditorCanvas {
    std::vector<StandardVertex> vertices;
    std::vector<EditorCanvasRun> runs;
};

// rgba in straight alpha; blending is on for everything drawn.
void canvas_rect(EditorCanvas* canvas, float x, float y, float w, float h, const float rgba[4]);
void canvas_line(EditorCanvas* canvas, float x0, float y0, float x1, float y1, float width, const float rgba[4]);
// A square outline of side size around (x, y).
void canvas_square(EditorCanvas* canvas, float x, float y, float size, float width, const float rgba[4]);
void canvas_ring(EditorCanvas* canvas, float x, float y, float radius, float width, const float rgba[4]);
// Draws what was gathered and empties the canvas.
void canvas_flush(EditorCanvas* canvas);
// Flushes, then draws the text with its top at y (align as text_draw's);
// returns its width.
int32_t canvas_text(EditorCanvas* canvas, int32_t x, int32_t y, const char* text, const Font& font, int align,
                    const float rgba[4]);
