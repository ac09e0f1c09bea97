// Filled rectangles and scroll bars: the two widgets without text.
#pragma once
#include <cstdint>

#include "ui/widget_paint.h"

// Rect and ScrollBar dirty bits.
enum : uint8_t {
    RECT_FILL = 0x01,
    SCROLL_BAR_CLEAR = 0x01,  // fill the whole bar with its background
    SCROLL_BAR_THUMB = 0x02,  // draw the thumb
    SCROLL_BAR_DIRTY = SCROLL_BAR_CLEAR | SCROLL_BAR_THUMB,
};

struct Rect {
    PixelRect rect;
    float colour[4] = {0, 0, 0, 1};
    uint8_t dirty = RECT_FILL;
};

void rect_init(Rect& r, const PixelRect& rect, const float colour[4]);
void rect_set(Rect& r, const PixelRect& rect);
void rect_set_colour(Rect& r, const float colour[4]);
void rect_draw(Rect& r, const Mat4& projection);

constexpr int32_t SCROLL_BAR_MARGIN = 2;
constexpr int32_t SCROLL_BAR_MIN_THUMB = 14;

struct ScrollBar {
    PixelRect rect;
    float fg[4] = {1, 1, 1, 1};
    float bg[4] = {0, 0, 0, 1};
    int32_t margin = SCROLL_BAR_MARGIN;
    int32_t total = 0;    // rows
    int32_t visible = 0;  // rows in view
    int32_t first = 0;    // first row in view
    uint8_t dirty = SCROLL_BAR_DIRTY;
    PixelRect thumb_rect;  // where the thumb was last drawn; empty for none
};

void scroll_bar_init(ScrollBar& bar, const PixelRect& rect, const float fg[4], const float bg[4]);
void scroll_bar_set_rect(ScrollBar& bar, const PixelRect& rect);
void scroll_bar_set_colours(ScrollBar& bar, const float fg[4], const float bg[4]);
// A bar is redrawn only when its thumb moves or changes size.
void scroll_bar_set(ScrollBar& bar, int32_t total, int32_t visible, int32_t first);
// The thumb for the bar's current values (empty: no thumb).
PixelRect scroll_bar_thumb(const ScrollBar& bar);
void scroll_bar_draw(ScrollBar& bar, const Mat4& projection);
