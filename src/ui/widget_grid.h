// The cell grid: a table of labels in rows and columns inside a rectangle,
// with one selected row drawn on a bar of the selection colour. Columns have
// fixed widths or, given as negative weights, share the width left over. The
// grid knows its visible rows only; the row buffer (widget_row_buffer.h)
// holds what scrolls through them.
#pragma once
#include <cstdint>
#include <span>

#include "base/array.h"
#include "ui/widget_label.h"

struct Allocator;

constexpr int32_t GRID_DEFAULT_COLUMN_WIDTH = 80;

// Grid dirty bits.
enum : uint8_t {
    GRID_CLEAR = 0x01,       // fill the whole grid with the background
    GRID_UNSELECT = 0x02,    // erase the bar of the row selected before
    GRID_SELECT_BAR = 0x04,  // fill the selected row's bar
};

struct GridCell {
    Label label;
    TextStyle normal, selected, inactive;
};

struct Grid {
    Array<int32_t> column_widths{};  // negative: a weight for a flexible column
    int32_t columns = 0;
    Array<GridCell> cells{};  // row-major
    int32_t rows = 0;  // visible rows, from the layout
    PixelRect rect;
    int32_t margin_x = 0, margin_y = 0;
    int32_t pad_x = 0, pad_y = 0;
    int32_t selected = -1;
    int32_t selected_drawn = -1;  // the row whose bar is on screen
    PixelRect inner_rect;
    const Font* font = nullptr;
    float bg[4] = {0, 0, 0, 1};
    float sel_fg[4] = {1, 1, 1, 1};
    float sel_bg[4] = {0, 0, 0, 1};
    bool inactive = false;
    uint8_t dirty = GRID_CLEAR;
};

// Columns of the default width; no rows until the first layout. ERR_MEMORY without
// memory (nothing is left to free then).
[[nodiscard]] ErrorCode grid_init(Grid& grid, int32_t columns, Allocator* allocator = nullptr);
void grid_destroy(Grid& grid);

// Changing any of these takes effect at the next grid_layout.
[[nodiscard]] ErrorCode grid_set_column_widths(Grid& grid, std::span<const int32_t> widths);
void grid_set_rect(Grid& grid, const PixelRect& rect);
void grid_set_margin(Grid& grid, int32_t x, int32_t y);
void grid_set_padding(Grid& grid, int32_t x, int32_t y);
void grid_set_font(Grid& grid, const Font* font);
void grid_set_colours(Grid& grid, const float bg[4], const float sel_fg[4], const float sel_bg[4]);

// Computes the inner rectangle, the visible rows, the column widths (the
// flexible ones become fixed) and makes fresh, empty cells. When the cells
// cannot be had, "failed to set uitable rows" is logged and the grid keeps
// the rows it has.
void grid_layout(Grid& grid);
int32_t grid_row_height(const Grid& grid);
inline int32_t grid_column_width(const Grid& grid, int32_t column) {
    return grid.column_widths[static_cast<uint64_t>(column)];
}
inline GridCell& grid_cell(const Grid& grid, int32_t row, int32_t column) {
    return grid.cells[static_cast<uint64_t>(row) * grid.columns + column];
}

// The cell's text; its styles take the font (when the style has one), the
// text colour and the alignment of style. Outside the grid: nothing.
void grid_set_cell(Grid& grid, int32_t row, int32_t column, const char* text, const TextStyle& style);
// The column under x (the grid's own coordinates), -1 outside the columns.
int32_t grid_column_at(const Grid& grid, int32_t x);
// -1, or a row outside the grid, selects none.
void grid_select(Grid& grid, int32_t row);
// An inactive grid draws on a transparent background without a selection bar.
void grid_set_inactive(Grid& grid, bool inactive);
// Everything is drawn again at the next grid_draw (the window was cleared).
void grid_mark_dirty(Grid& grid);
void grid_draw(Grid& grid, const Mat4& projection);
