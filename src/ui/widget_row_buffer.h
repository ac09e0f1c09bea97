// The row buffer ("tabbuf"): the rows a list scrolls through, a ring of at
// most `capacity` rows of up to 8 cells, each a text with its style. When
// the ring is full, a new row pushes the oldest out. A column may wrap: a
// text too wide for it continues on the next rows. The buffer also keeps the
// list's scroll position (first row in view) and selection, moved by the
// operations below for a view of V rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/array.h"
#include "ui/text_style.h"

struct Allocator;

constexpr int32_t ROW_BUFFER_MAX_COLUMNS = 8;
constexpr int ROW_CELL_TEXT_SIZE = 256;

// RowBuffer flags.
enum : uint8_t {
    ROW_BUFFER_BOTTOM = 0x01,  // with fewer rows than fit, they sit at the bottom of the view
};

struct RowCell {
    TextStyle style;
    char text[ROW_CELL_TEXT_SIZE];
};

struct RowBuffer {
    Array<RowCell> cells{};  // capacity x columns, a ring of rows
    int32_t columns = 0;
    int32_t wrap[ROW_BUFFER_MAX_COLUMNS] = {};
    int32_t capacity = 0;  // rows
    int32_t count = 0;     // rows held
    int32_t oldest = 0;    // the ring row holding row 0
    int32_t first = 0;     // first row in view
    int32_t selected = -1;
    uint8_t flags = 0;
};

// ERR_NAME for more than 8 columns, ERR_MEMORY without memory.
[[nodiscard]] ErrorCode row_buffer_init(RowBuffer& rb, int32_t columns, Allocator* allocator = nullptr);
void row_buffer_destroy(RowBuffer& rb);
// Empties the ring and makes room for `capacity` rows. When that fails,
// "failed to resize tabbuf" is logged, the capacity is 0 and the result ERR_MEMORY.
[[nodiscard]] ErrorCode row_buffer_set_capacity(RowBuffer& rb, int32_t capacity);
void row_buffer_clear(RowBuffer& rb);

RowCell& row_buffer_cell(const RowBuffer& rb, int32_t row, int32_t column);

// Appends one row: texts[c] (null or empty: an empty cell) in styles[c], for
// columns of the given widths. A wrapping column's text is cut at its wrap
// point and the rest goes on the next row, so one call may append several.
// With a full ring the oldest rows go first; a buffer without capacity keeps
// nothing.
void row_buffer_append(RowBuffer& rb, const char* const* texts, const TextStyle* styles,
                       std::span<const int32_t> widths);

// Where a text too wide for a column of `width` pixels breaks: after the last
// space before the first character that overflows; without one, before the
// character preceding that one (at least one character stays); a text of
// which not even one character fits is not broken. The length of the first
// piece; the whole length when the text fits.
size_t text_wrap_point(const char* text, int32_t width, const Font& font);

// Scrolling and selection for a view of V rows. A negative count means a
// page (V rows).
void row_buffer_set_first(RowBuffer& rb, int32_t first, int32_t view);
void row_buffer_to_bottom(RowBuffer& rb, int32_t view);
void row_buffer_scroll_down(RowBuffer& rb, int32_t count, int32_t view);
void row_buffer_scroll_up(RowBuffer& rb, int32_t count, int32_t view);
void row_buffer_select(RowBuffer& rb, int32_t row, int32_t view);
void row_buffer_select_next(RowBuffer& rb, int32_t count, int32_t view);
void row_buffer_select_prev(RowBuffer& rb, int32_t count, int32_t view);
// The first row of the view with the bottom-aligned flag taken into account
// (negative when the rows sit at the bottom).
int32_t row_buffer_view_first(const RowBuffer& rb, int32_t view);

// The first row whose cell in the column equals text exactly, or -1.
int32_t row_buffer_find(const RowBuffer& rb, int32_t column, const char* text);
