// The list: the row buffer's view copied into the grid.
#include "ui/widget_list.h"

#include <cstring>

#include "base/strings.h"

namespace {

constexpr float TRANSPARENT[4] = {0, 0, 0, 0};

int32_t view(const List& list) { return list.grid.rows; }

}  // namespace

ErrorCode list_init(List& list, int32_t columns, Allocator* allocator) {
    list.inactive = false;
    list.search[0] = '\0';
    list.search_column = 0;
    TRY(row_buffer_init(list.rows, columns, allocator));
    const ErrorCode err = grid_init(list.grid, columns, allocator);
    if (err > 0) {
        row_buffer_destroy(list.rows);
        return err;
    }
    // The bar stays without size and transparent until list_layout gives it a rectangle and
    // colours.
    scroll_bar_init(list.bar, PixelRect{}, TRANSPARENT, TRANSPARENT);
    return ERR_OK;
}

void list_destroy(List& list) {
    grid_destroy(list.grid);
    row_buffer_destroy(list.rows);
}

ErrorCode list_layout(List& list, const ListStyle& style, const PixelRect& area, std::span<const int32_t> widths,
                      std::span<const int32_t> wrap, int32_t capacity) {
    // Both counts are checked before anything changes, so a refused layout leaves the list as it
    // was.
    if (widths.size() != static_cast<size_t>(list.rows.columns)) return ERR_NAME;
    if (!wrap.empty() && wrap.size() != widths.size()) return ERR_NAME;
    Grid& g = list.grid;
    TRY(grid_set_column_widths(g, widths));
    // With an area 300 wide from x 0, inset 4 and bar_width 10, the grid covers 4 to 290 and the
    // bar 290 to 300.
    grid_set_rect(g, {area.x + style.inset, area.y, area.w - style.bar_width - style.inset, area.h});
    // The grid adds its padding inside the margin, so the padding is taken off here: margin_x 8
    // and pad_x 3 give a grid margin of 5, and the first text starts 8 pixels in.
    grid_set_margin(g, style.margin_x - style.pad_x, style.margin_y - style.pad_y);
    grid_set_padding(g, style.pad_x, style.pad_y);
    grid_set_font(g, style.font);
    grid_set_colours(g, style.bg, style.sel_fg, style.sel_bg);
    // Needs all the settings above, and sets the visible row count that view() returns below.
    grid_layout(g);
    scroll_bar_set_rect(list.bar, {area.x + area.w - style.bar_width, area.y, style.bar_width, area.h});
    scroll_bar_set_colours(list.bar, style.bar_fg, style.bg);
    list.bar.dirty = SCROLL_BAR_DIRTY;
    // Read when rows are appended; rows already held keep the line breaks they have.
    for (int32_t c = 0; c < list.rows.columns; ++c) list.rows.wrap[c] = wrap.empty() ? 0 : wrap[c];
    ErrorCode err = ERR_OK;
    // Skipped for an equal capacity because setting it empties the buffer. A failure is returned
    // only at the end, so the grid and bar are still synced with the emptied buffer.
    if (capacity != list.rows.capacity) err = row_buffer_set_capacity(list.rows, capacity);
    // The number of visible rows may have changed, so the old position is clamped again and the
    // selection brought into view.
    row_buffer_set_first(list.rows, list.rows.first, view(list));
    list_sync(list);
    return err;
}

void list_set_bottom_aligned(List& list, bool on) {
    list.rows.flags = static_cast<uint8_t>(on ? list.rows.flags | ROW_BUFFER_BOTTOM : list.rows.flags & ~ROW_BUFFER_BOTTOM);
    list_sync(list);
}

void list_set_inactive(List& list, bool inactive) {
    if (list.inactive == inactive) return;
    list.inactive = inactive;
    grid_set_inactive(list.grid, inactive);
    // Makes list_draw act once on the bar: paint it again when active, wipe it when inactive.
    list.bar.dirty = SCROLL_BAR_DIRTY;
}

void list_clear(List& list) {
    row_buffer_clear(list.rows);
    list_sync(list);
}

void list_append(List& list, const char* const* texts, const TextStyle* styles) {
    // These are pixel widths only after list_layout, which resolves the weights, so wrapped rows
    // must be appended after it.
    const std::span<const int32_t> widths(list.grid.column_widths.begin(),
                                          static_cast<size_t>(list.grid.columns));
    // Does not follow the new rows. To keep the end in view, ask list_at_bottom before appending
    // and call list_to_bottom afterwards.
    row_buffer_append(list.rows, texts, styles, widths);
    list_sync(list);
}

bool list_at_bottom(const List& list) { return list.rows.first + view(list) >= list.rows.count; }

void list_set_first(List& list, int32_t first) {
    row_buffer_set_first(list.rows, first, view(list));
    list_sync(list);
}

void list_to_bottom(List& list) {
    row_buffer_to_bottom(list.rows, view(list));
    list_sync(list);
}

// row counts from the oldest row held, not from the top of the view.
void list_select(List& list, int32_t row) {
    row_buffer_select(list.rows, row, view(list));
    list_sync(list);
}

void list_select_next(List& list, int32_t count) {
    row_buffer_select_next(list.rows, count, view(list));
    list_sync(list);
}

void list_select_prev(List& list, int32_t count) {
    row_buffer_select_prev(list.rows, count, view(list));
    list_sync(list);
}

void list_scroll_down(List& list, int32_t count) {
    row_buffer_scroll_down(list.rows, count, view(list));
    list_sync(list);
}

void list_scroll_up(List& list, int32_t count) {
    row_buffer_scroll_up(list.rows, count, view(list));
    list_sync(list);
}

bool list_handle_request(List& list, int code, int32_t argument) {
    switch (code) {
    case UI_REQ_SELECT_ROW: list_select(list, argument); return true;
    case UI_REQ_SELECT_UP: list_select_prev(list, argument); return true;
    case UI_REQ_SELECT_DOWN: list_select_next(list, argument); return true;
    case UI_REQ_SCROLL_UP: list_scroll_up(list, argument); return true;
    case UI_REQ_SCROLL_DOWN: list_scroll_down(list, argument); return true;
    default: return false;
    }
}

bool list_handle_message(List& list, const UiMessage& message) {
    if (message.kind != UI_IN_REQUEST) return false;
    // The payload is read as a request only once the kind has confirmed that it is one.
    const UiRequestPayload request = ui_payload_get<UiRequestPayload>(message);
    return list_handle_request(list, request.code, request.argument);
}

int32_t list_find(const List& list, int32_t column, const char* text) {
    return row_buffer_find(list.rows, column, text);
}

void list_set_search(List& list, const char* text, int32_t column) {
    copy_bounded(list.search, text);
    list.search_column = column;
}

void list_search_select(List& list) {
    const int32_t row = list_find(list, list.search_column, list.search);
    // In an empty list row 0 ends up as no selection, since row_buffer_select limits it to count -
    // 1.
    list_select(list, row >= 0 ? row : 0);
}

void list_sync(List& list) {
    const RowBuffer& rb = list.rows;
    Grid& g = list.grid;
    const int32_t v = view(list);
    // Negative when few rows sit at the bottom: 3 rows in a view of 8 give -5, so grid rows 0 to 4
    // are blank and 5 to 7 show rows 0 to 2.
    const int32_t first = row_buffer_view_first(rb, v);
    const TextStyle empty;
    for (int32_t i = 0; i < g.rows; ++i) {
        const int32_t r = first + i;
        const bool held = r >= 0 && r < rb.count;
        for (int32_t c = 0; c < g.columns; ++c) {
            if (held) {
                const RowCell& cell = row_buffer_cell(rb, r, c);
                grid_set_cell(g, i, c, cell.text, cell.style);
            } else {
                // Blanks must be written too, or the cell would keep the text of a row that was
                // there before.
                grid_set_cell(g, i, c, "", empty);
            }
        }
    }
    // With the rows at the bottom, first is negative: no selection (-1)
    // must not land on a row of the view.
    const int32_t sel = rb.selected;
    // Converts a buffer row to a grid row: with first at -5, selected row 1 is grid row 6. A
    // selection scrolled out of view shows no bar but stays in the buffer.
    grid_select(g, sel >= 0 && sel >= first && sel < first + v ? sel - first : -1);
    // Takes rb.first, which is not shifted for bottom alignment, rather than the possibly negative
    // local first.
    scroll_bar_set(list.bar, rb.count, v, rb.first);
}

void list_mark_dirty(List& list) {
    grid_mark_dirty(list.grid);
    list.bar.dirty = SCROLL_BAR_DIRTY;
}

void list_draw(List& list, const Mat4& projection) {
    grid_draw(list.grid, projection);
    if (!list.inactive) {
        scroll_bar_draw(list.bar, projection);
    } else if (list.bar.dirty) {
        // Wipes the bar once. Emptying thumb_rect records that no thumb is on screen any more.
        widget_fill(projection, list.bar.rect, TRANSPARENT);
        list.bar.dirty = 0;
        list.bar.thumb_rect = PixelRect{};
    }
}
