// Rectangles and the scroll bar's thumb geometry.
#include "ui/widget_rect.h"

#include <algorithm>
#include <cstring>

// Holds the state of filled rectangles and scroll bars and repaints them only after a change. The
// setters compare new values with the stored ones and raise dirty bits on a difference; the draw
// functions paint what the bits ask for and then clear them. The thumb is computed from the row
// counts and compared with the rectangle last drawn.
void rect_init(Rect& r, const PixelRect& rect, const float colour[4]) {
    r = Rect{};
    r.rect = rect;
    std::memcpy(r.colour, colour, sizeof r.colour);
}

void rect_set(Rect& r, const PixelRect& rect) {
    if (r.rect == rect) return;
    r.rect = rect;
    r.dirty = RECT_FILL;
}

void rect_set_colour(Rect& r, const float colour[4]) {
    if (std::memcmp(r.colour, colour, sizeof r.colour) == 0) return;
    std::memcpy(r.colour, colour, sizeof r.colour);
    r.dirty = RECT_FILL;
}

void rect_draw(Rect& r, const Mat4& projection) {
    if (r.dirty & RECT_FILL) widget_fill(projection, r.rect, r.colour);
    r.dirty = 0;
}

void scroll_bar_init(ScrollBar& bar, const PixelRect& rect, const float fg[4], const float bg[4]) {
    bar = ScrollBar{};
    bar.rect = rect;
    std::memcpy(bar.fg, fg, sizeof bar.fg);
    std::memcpy(bar.bg, bg, sizeof bar.bg);
}

void scroll_bar_set_rect(ScrollBar& bar, const PixelRect& rect) {
    if (bar.rect == rect) return;
    bar.rect = rect;
    bar.dirty = SCROLL_BAR_DIRTY;
}

void scroll_bar_set_colours(ScrollBar& bar, const float fg[4], const float bg[4]) {
    if (std::memcmp(bar.fg, fg, sizeof bar.fg) == 0 && std::memcmp(bar.bg, bg, sizeof bar.bg) == 0) return;
    std::memcpy(bar.fg, fg, sizeof bar.fg);
    std::memcpy(bar.bg, bg, sizeof bar.bg);
    bar.dirty = SCROLL_BAR_DIRTY;
}

PixelRect scroll_bar_thumb(const ScrollBar& bar) {
    // No thumb when every row fits. Past this line total - visible is above zero, so the divisions
    // below are defined.
    if (bar.visible >= bar.total || bar.total <= 0) return {};
    const int64_t h = bar.rect.h;
    const int64_t visible = std::max(bar.visible, 0);
    // A bar of 200 pixels with 10 of 100 rows in view gets a thumb of 20; with 10 of 1000 rows it
    // would be 2 and is raised to 14. The 64-bit values keep the product from overflowing.
    const int64_t thumb = std::min<int64_t>(h, std::max<int64_t>(SCROLL_BAR_MIN_THUMB, visible * h / bar.total));
    if (2 * bar.margin >= thumb) return {};
    const int64_t first = std::clamp<int64_t>(bar.first, 0, bar.total - visible);
    // The first row's share of its range is applied to the pixels the thumb can travel: 200
    // pixels, thumb 20, 10 of 100 rows in view and first 45 give 180 * 45 / 90 = 90. The last
    // position, 90, gives 180, so the thumb ends at the bar's bottom.
    const int64_t offset = (h - thumb) * first / (bar.total - visible);
    return {bar.rect.x + bar.margin, static_cast<int32_t>(bar.rect.y + offset + bar.margin),
            bar.rect.w - 2 * bar.margin, static_cast<int32_t>(thumb - 2 * bar.margin)};
}

void scroll_bar_set(ScrollBar& bar, int32_t total, int32_t visible, int32_t first) {
    bar.total = total;
    bar.visible = visible;
    bar.first = first;
    // In a long list a small scroll can round to the same pixels, and then nothing needs drawing.
    if (!(scroll_bar_thumb(bar) == bar.thumb_rect)) bar.dirty = SCROLL_BAR_DIRTY;
}

void scroll_bar_draw(ScrollBar& bar, const Mat4& projection) {
    // The background goes first because it erases the old thumb; the other order would cover the
    // new one.
    if (bar.dirty & SCROLL_BAR_CLEAR) widget_fill(projection, bar.rect, bar.bg);
    if (bar.dirty & SCROLL_BAR_THUMB) {
        bar.thumb_rect = scroll_bar_thumb(bar);
        widget_fill(projection, bar.thumb_rect, bar.fg);
    }
    bar.dirty = 0;
}
