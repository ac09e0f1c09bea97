// The ring of rows, word wrapping and the scroll and selection arithmetic.
#include "ui/widget_row_buffer.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "base/strings.h"
#include "render/font.h"

namespace {

int32_t page(int32_t count, int32_t view) { return count < 0 ? view : count; }

// The largest first that still fills the view: 20 rows in a view of 8 give 12, and 0 when all fit.
int32_t last_first(const RowBuffer& rb, int32_t view) { return std::max(0, rb.count - view); }

// Moves first so that the selection is in view.
void show_selection(RowBuffer& rb, int32_t view) {
    if (rb.selected < 0) return;
    if (rb.selected < rb.first) rb.first = rb.selected;
    // Scrolls just far enough to make the selection the last visible row: with a view of 8,
    // selecting row 10 from first 0 gives first 3.
    if (view > 0 && rb.selected >= rb.first + view) rb.first = rb.selected - view + 1;
    rb.first = std::clamp(rb.first, 0, last_first(rb, view));
}

// Rows are numbered from the oldest, so dropping one lowers every number by 1. first and selected
// follow to stay on the same text; a selected row 0 becomes -1, no selection. Needs at least one
// row.
void drop_oldest(RowBuffer& rb) {
    rb.oldest = (rb.oldest + 1) % rb.capacity;
    --rb.count;
    if (rb.first > 0) --rb.first;
    if (rb.selected >= 0) --rb.selected;
}

}  // namespace

ErrorCode row_buffer_init(RowBuffer& rb, int32_t columns, Allocator* allocator) {
    rb = RowBuffer{};
    // The limit also protects row_buffer_append, whose array of remaining texts has this fixed
    // size.
    if (columns < 0 || columns > ROW_BUFFER_MAX_COLUMNS) return ERR_NAME;
    TRY(rb.cells.init(1, allocator));
    rb.columns = columns;
    return ERR_OK;
}

void row_buffer_destroy(RowBuffer& rb) {
    rb.cells.free();
    rb.capacity = 0;
    row_buffer_clear(rb);
}

ErrorCode row_buffer_set_capacity(RowBuffer& rb, int32_t capacity) {
    // The rows are lost whether or not the resize succeeds, because ring positions depend on the
    // capacity.
    row_buffer_clear(rb);
    if (capacity < 0) capacity = 0;
    const ErrorCode err = rb.cells.resize(static_cast<uint64_t>(capacity) * rb.columns);
    if (err > 0) {
        log_error("failed to resize tabbuf");
        rb.cells.clear();
        // Capacity 0 turns later appends into no-ops, so the buffer stays usable but empty.
        rb.capacity = 0;
        return err;
    }
    for (RowCell* c = rb.cells.begin(); c != rb.cells.end(); ++c) *c = RowCell{};
    rb.capacity = capacity;
    return ERR_OK;
}

void row_buffer_clear(RowBuffer& rb) {
    rb.count = 0;
    rb.oldest = 0;
    rb.first = 0;
    rb.selected = -1;
}

RowCell& row_buffer_cell(const RowBuffer& rb, int32_t row, int32_t column) {
    // The capacity must not be 0 here. With capacity 5 and oldest 3, row 4 lies in ring row 2.
    const int32_t ring_row = (rb.oldest + row) % rb.capacity;
    return rb.cells[static_cast<uint64_t>(ring_row) * rb.columns + column];
}

// Returns how many bytes go on the first line. For text that is not empty this is at least 1,
// which lets the loop in row_buffer_append come to an end.
size_t text_wrap_point(const char* text, int32_t width, const Font& font) {
    int32_t sum = 0;
    size_t last_space = 0;
    bool have_space = false;
    for (size_t i = 0; text[i]; ++i) {
        const Glyph* g = font_glyph(font, static_cast<uint8_t>(text[i]));
        sum += g ? g->xadvance : 0;
        if (sum > width) {
            if (i == 0) break;  // not even one character fits
            // The space stays on the upper line so the next one starts with a word: "hello world"
            // at 10 pixels a character and width 80 breaks after 6 bytes.
            if (have_space) return last_space + 1;
            return i > 1 ? i - 1 : 1;
        }
        if (text[i] == ' ') {
            last_space = i;
            have_space = true;
        }
    }
    return std::strlen(text);
}

void row_buffer_append(RowBuffer& rb, const char* const* texts, const TextStyle* styles,
                       std::span<const int32_t> widths) {
    if (rb.capacity <= 0) return;
    const char* rest[ROW_BUFFER_MAX_COLUMNS];
    for (int32_t c = 0; c < rb.columns; ++c) rest[c] = texts[c] ? texts[c] : "";
    bool more = true;
    // Each pass writes one row, so one call can add several. In a full ring each drops the oldest,
    // possibly a row this same call wrote.
    while (more) {
        if (rb.count == rb.capacity) drop_oldest(rb);
        const int32_t row = rb.count++;
        more = false;
        for (int32_t c = 0; c < rb.columns; ++c) {
            RowCell& cell = row_buffer_cell(rb, row, c);
            cell.style = styles[c];
            size_t piece = std::strlen(rest[c]);
            // Without a width or a font there is nothing to measure with, so such a column is cut
            // instead.
            const bool wraps = rb.wrap[c] && static_cast<size_t>(c) < widths.size() && styles[c].font;
            if (wraps) piece = text_wrap_point(rest[c], widths[c], *styles[c].font);
            // Applies to wrapping columns too, but there the remainder continues in the next row.
            piece = std::min<size_t>(piece, ROW_CELL_TEXT_SIZE - 1);
            std::memcpy(cell.text, rest[c], piece);
            cell.text[piece] = '\0';
            rest[c] += piece;
            if (!wraps) rest[c] = "";  // a column that does not wrap is cut
            // One unfinished column is enough for another row; the finished ones write empty text
            // there, replacing what the reused cells held.
            if (*rest[c]) more = true;
        }
    }
}

void row_buffer_set_first(RowBuffer& rb, int32_t first, int32_t view) {
    rb.first = std::clamp(first, 0, last_first(rb, view));
    if (rb.selected >= rb.count) rb.selected = rb.count - 1;
    // The selection wins over the requested position: with 20 rows, a view of 8 and row 2
    // selected, asking for first 10 gives 2.
    show_selection(rb, view);
}

// Leaves the selection alone, so it may be out of view until a call that shows it again.
void row_buffer_to_bottom(RowBuffer& rb, int32_t view) { rb.first = last_first(rb, view); }

void row_buffer_scroll_down(RowBuffer& rb, int32_t count, int32_t view) {
    const int32_t a = page(count, view);
    if (rb.selected >= 0 && rb.selected < rb.count - 1) rb.selected = std::min(rb.selected + a, rb.count - 1);
    // Stops at the last full view and never moves back: with 20 rows, a view of 8 and first 10, a
    // page adds only 2.
    if (rb.count > view) rb.first += std::max(0, std::min(a, rb.count - view - rb.first));
}

void row_buffer_scroll_up(RowBuffer& rb, int32_t count, int32_t view) {
    const int32_t a = page(count, view);
    if (rb.selected > 0) {
        rb.selected -= a;
        if (rb.selected < 0) rb.selected = -1;
    }
    rb.first -= std::min(rb.first, a);
}

void row_buffer_select(RowBuffer& rb, int32_t row, int32_t view) {
    // In an empty buffer count - 1 is -1, so any row selects nothing.
    rb.selected = row < 0 ? -1 : std::min(row, rb.count - 1);
    show_selection(rb, view);
}

void row_buffer_select_next(RowBuffer& rb, int32_t count, int32_t view) {
    const int32_t a = page(count, view);
    // Without a selection, next and prev both start at row 0, whatever the count.
    row_buffer_select(rb, rb.selected < 0 ? 0 : std::min(rb.selected + a, rb.count - 1), view);
}

void row_buffer_select_prev(RowBuffer& rb, int32_t count, int32_t view) {
    const int32_t a = page(count, view);
    row_buffer_select(rb, rb.selected < 0 ? 0 : std::max(rb.selected - a, 0), view);
}

int32_t row_buffer_view_first(const RowBuffer& rb, int32_t view) {
    if ((rb.flags & ROW_BUFFER_BOTTOM) && rb.count < view) return rb.count - view;
    return rb.first;
}

int32_t row_buffer_find(const RowBuffer& rb, int32_t column, const char* text) {
    if (column < 0 || column >= rb.columns) return -1;
    // Searches from the oldest row. The number returned goes stale once an append drops rows.
    for (int32_t r = 0; r < rb.count; ++r)
        if (std::strcmp(row_buffer_cell(rb, r, column).text, text) == 0) return r;
    return -1;
}
