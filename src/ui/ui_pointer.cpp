/*
 * Turns mouse events into list and window requests by hit-testing the windows as they are
 * currently laid out. A point is matched to a window first, then moved into its panel area, where
 * the current panel's list gives the row or scroll bar under it. Selecting, running, cancelling
 * and wheel scrolling are posted to the UI queue, while a thumb drag sets the list's first row
 * directly. The drag state in UiPointer lives from a left press on a scroll bar to the left
 * release, and hovering is suspended meanwhile.
 */
#include "ui/ui_pointer.h"

#include <algorithm>

#include "base/app_event.h"
#include "base/ui_queue.h"
#include "render/font.h"
#include "ui/panel.h"
#include "ui/panel_glue.h"
#include "ui/window_manager.h"

namespace {

// SDL's numbering of the buttons.
constexpr int BUTTON_LEFT = 1;
constexpr int BUTTON_RIGHT = 3;
constexpr int BUTTON_BACK = 4;

// The right and bottom edges are excluded, so rectangles that touch never share a pixel and an
// empty one contains nothing.
bool inside(int x, int y, int rx, int ry, int rw, int rh) { return x >= rx && y >= ry && x < rx + rw && y < ry + rh; }

UiWindow* focused_window(const WindowManager& wm) {
    const int i = wm_focused_window(wm);
    return i >= 0 ? wm_window_at(wm, i) : nullptr;
}

// The topmost visible window under the point (later windows are drawn over
// earlier ones).
UiWindow* window_under(const WindowManager& wm, int x, int y) {
    for (int i = wm_window_count(wm) - 1; i >= 0; --i) {
        UiWindow* w = wm_window_at(wm, i);
        if ((w->state & WINDOW_VISIBLE) && window_panel_count(*w) > 0 && inside(x, y, w->x, w->y, w->width, w->height))
            return w;
    }
    return nullptr;
}

// The point in the window's panel area.
void to_client(const UiWindow& w, int x, int y, int* cx, int* cy) {
    *cx = x - w.x - w.client_rect.x;
    *cy = y - w.y - w.client_rect.y;
}

// Null when the window has no current panel or that panel offers no list to the pointer; callers
// then leave the event alone.
ListView* view_of(const UiWindow& w) {
    Panel* panel = window_current_panel(w);
    return panel ? panel->pointer_view : nullptr;
}

// The list row under a point of the panel area, -1 for none.
int row_at(const ListView& view, int cx, int cy) {
    // Rows share one pitch, the line height plus padding above and below. With a line height of
    // 16, padding 2 and first row 10, a point 45 pixels below the inner top gives 10 + 45 / 20 =
    // row 12. The final check rejects the blank space after a short list's last row.
    const Grid& g = view.list.grid;
    if (!g.font || g.rows <= 0) return -1;
    if (!inside(cx, cy, g.rect.x, g.inner_rect.y, g.rect.w, g.rows * (g.font->line_height + 2 * g.pad_y))) return -1;
    const int row = view.list.rows.first + (cy - g.inner_rect.y) / (g.font->line_height + 2 * g.pad_y);
    return row >= 0 && row < list_count(view.list) ? row : -1;
}

// A list whose rows all fit has nothing to scroll, so its bar takes no clicks.
bool on_scroll_bar(const ListView& view, int cx, int cy) {
    const ScrollBar& bar = view.list.bar;
    return !view.list.inactive && bar.visible < bar.total && inside(cx, cy, bar.rect.x, bar.rect.y, bar.rect.w, bar.rect.h);
}

// The thumb's height as the scroll bar draws it.
int thumb_height(const ScrollBar& bar) {
    if (bar.total <= 0) return bar.rect.h;
    return std::min(bar.rect.h, std::max(14, bar.visible * bar.rect.h / bar.total));
}

// The first row that puts the thumb's top at y (panel area).
int first_for_thumb(const ScrollBar& bar, int thumb_top) {
    const int travel = bar.rect.h - thumb_height(bar);
    if (travel <= 0 || bar.total <= bar.visible) return 0;
    const int offset = std::clamp(thumb_top - bar.rect.y, 0, travel);
    // Adding half the travel rounds to the nearest row. For a bar 100 high with 10 of 50 rows
    // visible, the thumb is 20 and the travel 80, so an offset of 41 gives (41 * 40 + 40) / 80 =
    // 21.
    return (offset * (bar.total - bar.visible) + travel / 2) / travel;
}

// The reverse mapping of first_for_thumb, rounded down; the early return avoids dividing by zero
// when all rows fit.
int thumb_top(const ScrollBar& bar) {
    const int travel = bar.rect.h - thumb_height(bar);
    if (bar.total <= bar.visible || travel <= 0) return bar.rect.y;
    return bar.rect.y + travel * bar.first / (bar.total - bar.visible);
}

void post(const UiWindow& w, int code, int argument = 0) {
    const Panel* panel = window_current_panel(w);
    ui_post_request(w.id, panel ? panel->id : UI_ANY, code, argument);
}

void hover(const UiWindow& w, int x, int y) {
    ListView* view = view_of(w);
    if (!view) return;
    int cx, cy;
    to_client(w, x, y, &cx, &cy);
    const int row = row_at(*view, cx, cy);
    // Moving within the selected row posts nothing, so the queue isn't filled by every small
    // motion.
    if (row >= 0 && row != list_selected(view->list)) post(w, UI_REQ_SELECT_ROW, row);
}

// A click in a tabbed window's bar: the tab under it, laid out as the bar
// draws them.
bool click_tab(const UiWindow& w, int x, int y) {
    if (!(w.style_bits & WINDOW_TABBED) || !w.tab_style || !w.tab_style->font) return false;
    const int bx = x - w.x - w.bar_rect.x, by = y - w.y - w.bar_rect.y;
    if (!inside(bx, by, 0, 0, w.bar_rect.w, w.bar_rect.h)) return false;
    const int margin = w.tab_style->font->line_height / 4;
    int left = 0;
    for (int i = 0; i < window_panel_count(w); ++i) {
        const Panel& panel = *window_panel_at(w, i);
        const char* label = panel.short_title[0] ? panel.short_title : panel.title;
        const int width = text_width(label, *w.tab_style->font) + 2 * margin;
        if (bx >= left && bx < left + width) {
            ui_post_request(w.id, panel.id, UI_REQ_FOCUS);
            return true;
        }
        // Tabs are two pixels apart: a 40-pixel label with margin 4 covers 0 to 47, and the next
        // tab starts at 50.
        left += width + 2;
    }
    // A click in a gap or past the last tab still counts as handled, so it goes no further than
    // the bar.
    return true;
}

// Tests the tab bar, then the scroll bar, then the rows, and stops at the first that takes the
// click. The focus request is only queued, so the rest works on the window under the pointer, not
// on the focused one.
void left_down(UiPointer* p, WindowManager* wm, int x, int y) {
    UiWindow* under = window_under(*wm, x, y);
    if (!under) return;
    UiWindow* focused = focused_window(*wm);
    if (under != focused) {
        // A dialog keeps the focus; elsewhere a click focuses the window.
        if (focused && (focused->style_bits & WINDOW_HOLDS_FOCUS)) return;
        ui_post_request(under->id, UI_ANY, UI_REQ_FOCUS);
    }
    if (click_tab(*under, x, y)) return;
    ListView* view = view_of(*under);
    if (!view) return;
    int cx, cy;
    to_client(*under, x, y, &cx, &cy);
    if (on_scroll_bar(*view, cx, cy)) {
        const ScrollBar& bar = view->list.bar;
        const int top = thumb_top(bar), h = thumb_height(bar);
        // On the thumb it is held where it was taken; elsewhere on the bar
        // the thumb jumps there, held by its middle.
        p->drag_grab = cy >= top && cy < top + h ? cy - top : h / 2;
        p->drag_window = under->id;
        list_set_first(view->list, first_for_thumb(bar, cy - p->drag_grab));
        return;
    }
    const int row = row_at(*view, cx, cy);
    if (row < 0) return;
    // Posted ahead of the Return below, so the selection request precedes the one that acts on the
    // row.
    if (row != list_selected(view->list)) post(*under, UI_REQ_SELECT_ROW, row);
    // The first field_rows rows are only selected by a click, not run.
    if (row < view->field_rows) return;
    const bool button = view->button_column >= 0 && grid_column_at(view->list.grid, cx) == view->button_column;
    post(*under, button ? view->button_request : UI_REQ_RETURN);
}

// The window is looked up by id on each move, and the drag ends if it or its list is gone.
void drag(UiPointer* p, WindowManager* wm, int y) {
    UiWindow* w = wm_find_window(*wm, p->drag_window);
    ListView* view = w ? view_of(*w) : nullptr;
    if (!view) {
        p->drag_window = -1;
        return;
    }
    const int cy = y - w->y - w->client_rect.y;
    list_set_first(view->list, first_for_thumb(view->list.bar, cy - p->drag_grab));
}

}  // namespace

void ui_pointer_event(UiPointer* p, WindowManager* wm, int kind, int value, int x, int y) {
    p->x = x;
    p->y = y;
    UiWindow* focused = focused_window(*wm);
    switch (kind) {
    case APP_EVENT_MOUSE_MOVE:
        if (p->drag_window >= 0) {
            drag(p, wm, y);
        } else if (focused && window_under(*wm, x, y) == focused) {
            hover(*focused, x, y);
        }
        break;
    case APP_EVENT_MOUSE_DOWN:
        if (value == BUTTON_LEFT) {
            left_down(p, wm, x, y);
        } else if ((value == BUTTON_RIGHT || value == BUTTON_BACK) && focused) {
            post(*focused, UI_REQ_CANCEL);
        }
        break;
    case APP_EVENT_MOUSE_UP:
        // Releasing the button ends the drag wherever the pointer is, even outside the window.
        if (value == BUTTON_LEFT) p->drag_window = -1;
        break;
    case APP_EVENT_MOUSE_WHEEL: {
        // The list under the pointer when it has the keys, else the focused one.
        UiWindow* under = window_under(*wm, x, y);
        UiWindow* target = under && under == focused ? under : focused;
        if (!target || value == 0) break;
        const int rows = UI_POINTER_WHEEL_ROWS * (value > 0 ? value : -value);
        // The sign picks the request and the row count stays positive: a value of -2 scrolls down
        // 6 rows.
        post(*target, value > 0 ? UI_REQ_SCROLL_UP : UI_REQ_SCROLL_DOWN, rows);
        break;
    }
    default: break;
    }
}
