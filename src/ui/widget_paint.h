// How widgets put pixels into the window texture: filled rectangles (the
// white texture on the unit quad, blending off, so they replace the pixels,
// alpha included) and lines of text (blending on), both in integer pixels of
// the panel area under its projection. Every widget draws through these two
// calls; a test can put its own painter in their place to see exactly what a
// redraw touches.
#pragma once
#include <cstdint>

#include "render/mat4.h"

struct TextStyle;

struct PixelRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

inline bool pixel_rect_empty(const PixelRect& r) { return r.w <= 0 || r.h <= 0; }
inline bool operator==(const PixelRect& a, const PixelRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

struct WidgetPainter {
    void* user;
    // rgba in straight alpha.
    void (*fill)(void* user, const Mat4& projection, const PixelRect& rect, const float rgba[4]);
    // x is the text's left end, right end or centre by the style's alignment;
    // y its top. The text is in the style's text colour.
    void (*text)(void* user, const Mat4& projection, int32_t x, int32_t y, const char* text,
                 const TextStyle& style);
};

// Null puts the GL painter back.
void widget_set_painter(const WidgetPainter* painter);

// An empty rectangle draws nothing.
void widget_fill(const Mat4& projection, const PixelRect& rect, const float rgba[4]);
// A style without a font draws nothing.
void widget_text(const Mat4& projection, int32_t x, int32_t y, const char* text, const TextStyle& style);
