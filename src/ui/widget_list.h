// The list: a row buffer shown through a grid of its visible rows, with a
// scroll bar beside it. Every scroll or selection change copies the rows in
// view into the grid's cells, whose labels then redraw only what differs.
// The keys a panel passes on (select, move, scroll, page) and the
// type-ahead search are free functions that tell whether they acted.
#pragma once
#include <cstdint>
#include <span>

#include "base/ui_queue.h"

#include "ui/widget_grid.h"
#include "ui/widget_rect.h"
#include "ui/widget_row_buffer.h"

constexpr int LIST_SEARCH_SIZE = 256;

struct List {
    RowBuffer rows;
    Grid grid;
    ScrollBar bar;
    bool inactive = false;
    char search[LIST_SEARCH_SIZE] = {};
    int32_t search_column = 0;
};

// ERR_NAME for more than 8 columns, ERR_MEMORY without memory.
[[nodiscard]] ErrorCode list_init(List& list, int32_t columns, Allocator* allocator = nullptr);
void list_destroy(List& list);

// Lays the list out in area from a list style: the grid from x + inset to the
// scroll bar, which takes the last bar_width pixels. widths and wrap have one
// entry per column (wrap may be empty: no column wraps). The rows are kept
// unless the capacity changes. ERR_NAME when widths has the wrong count.
[[nodiscard]] ErrorCode list_layout(List& list, const ListStyle& style, const PixelRect& area,
                                    std::span<const int32_t> widths, std::span<const int32_t> wrap, int32_t capacity);
// With fewer rows than fit, the rows sit at the bottom (the console, chat).
void list_set_bottom_aligned(List& list, bool on);
// An inactive list has a transparent background, no selection bar and no
// scroll bar.
void list_set_inactive(List& list, bool inactive);

void list_clear(List& list);
// One row of texts with their styles, wrapped as the columns say.
void list_append(List& list, const char* const* texts, const TextStyle* styles);
inline int32_t list_count(const List& list) { return list.rows.count; }
inline int32_t list_selected(const List& list) { return list.rows.selected; }
inline int32_t list_visible_rows(const List& list) { return list.grid.rows; }
// True when the last row is in view (or there are none).
bool list_at_bottom(const List& list);

void list_set_first(List& list, int32_t first);
void list_to_bottom(List& list);
void list_select(List& list, int32_t row);
// Negative counts mean a page.
void list_select_next(List& list, int32_t count);
void list_select_prev(List& list, int32_t count);
void list_scroll_down(List& list, int32_t count);
void list_scroll_up(List& list, int32_t count);

// The panel requests a list answers (UI_REQ_SELECT_ROW, UI_REQ_SELECT_UP and
// _DOWN by n, UI_REQ_SCROLL_UP and _DOWN by n or a page): true when the code
// is one of them, false for any other message.
bool list_handle_request(List& list, int code, int32_t argument);
bool list_handle_message(List& list, const UiMessage& message);

// The first row whose cell in the column equals text exactly, or -1.
int32_t list_find(const List& list, int32_t column, const char* text);
void list_set_search(List& list, const char* text, int32_t column);
// Selects the row matching the search text in the search column, else row 0.
void list_search_select(List& list);

// Copies the rows in view into the grid and tells the scroll bar; the
// operations above do this themselves.
void list_sync(List& list);
// Everything is drawn again at the next list_draw.
void list_mark_dirty(List& list);
void list_draw(List& list, const Mat4& projection);
