// Grid layout, selection and the incremental redraw.
#include "ui/widget_grid.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "render/font.h"

namespace {

constexpr float TRANSPARENT[4] = {0, 0, 0, 0};
constexpr float WHITE[4] = {1, 1, 1, 1};

void copy_colour(float (&out)[4], const float* in) { std::memcpy(out, in, sizeof out); }

// Inactive wins over selected, so an inactive grid shows its selected row like the others. The
// reference points into the cell and is valid only as long as the cell is.
const TextStyle& current_style(const Grid& g, const GridCell& cell, int32_t row) {
    if (g.inactive) return cell.inactive;
    return row == g.selected ? cell.selected : cell.normal;
}

// Rows outside the grid, -1 included, are ignored, so grid_select can pass its old and new row
// unchecked. The style is chosen from g.selected and g.inactive, which must already hold their new
// values.
void restyle_row(Grid& g, int32_t row) {
    if (row < 0 || row >= g.rows) return;
    for (int32_t c = 0; c < g.columns; ++c) {
        GridCell& cell = grid_cell(g, row, c);
        label_set_style(cell.label, current_style(g, cell, row));
    }
}

// After the row's bar was filled: its old texts are gone with it, so the
// cells only draw.
void redraw_row_text(Grid& g, int32_t row) {
    if (row < 0 || row >= g.rows) return;
    // Assigned, not or-ed: a pending LABEL_ERASE must go too, or the label would paint its old
    // text rectangle over the fresh bar.
    for (int32_t c = 0; c < g.columns; ++c) grid_cell(g, row, c).label.dirty = LABEL_DRAW;
}

PixelRect row_bar(const Grid& g, int32_t row) {
    const int32_t h = grid_row_height(g);
    // Taking the margin off again leads back to rect.x, so the bar spans the outer width, margins
    // included.
    return {g.inner_rect.x - g.margin_x, g.inner_rect.y + row * h, g.rect.w, h};
}

// Fixed columns keep their width; the flexible ones share what is left in
// proportion to their weights. Columns that cannot all fit get width 0.
void compute_column_widths(Grid& g) {
    int32_t* w = g.column_widths.begin();
    const int64_t pad = 2 * int64_t{g.pad_x};
    int64_t fixed = 0, weights = 0, flexible = 0;
    for (int32_t c = 0; c < g.columns; ++c) {
        if (w[c] >= 0) {
            fixed += w[c] + pad;
        } else {
            // Weights are negative, so subtracting them adds up a positive sum. It cannot be 0
            // where it divides below, because that division runs only for a negative width.
            weights -= w[c];
            ++flexible;
        }
    }
    const int64_t left = g.inner_rect.w - fixed - pad * flexible;
    int64_t total = 0;
    for (int32_t c = 0; c < g.columns; ++c) {
        // The pixel width replaces the weight, so a later layout sees a fixed column unless the
        // widths are set again. With 300 pixels inside, pad_x 5 and widths 100, -1, -2: fixed is
        // 110, left is 300 - 110 - 20 = 170, and the flexible columns get 56 and 113.
        if (w[c] < 0) w[c] = static_cast<int32_t>(std::max<int64_t>(0, left * -int64_t{w[c]} / weights));
        total += w[c] + pad;
    }
    // The fixed columns are zeroed as well: two of 80 with pad_x 5 need 180 pixels, so in 150 both
    // become 0.
    if (total > g.inner_rect.w) std::fill(w, w + g.columns, 0);
}

void make_cells(Grid& g) {
    const int32_t row_h = grid_row_height(g);
    for (int32_t r = 0; r < g.rows; ++r) {
        // x is where the text starts, pad_x inside its column. With the inner rectangle at 10,
        // pad_x 5 and a first width of 100, the labels start at 15 and 125.
        int32_t x = g.inner_rect.x + g.pad_x;
        const int32_t y = g.inner_rect.y + g.pad_y + r * row_h;
        for (int32_t c = 0; c < g.columns; ++c) {
            GridCell& cell = grid_cell(g, r, c);
            const int32_t width = grid_column_width(g, c);
            cell.normal = TextStyle{};
            cell.normal.font = g.font;
            copy_colour(cell.normal.fg, WHITE);
            copy_colour(cell.normal.bg, g.bg);
            cell.selected = cell.normal;
            copy_colour(cell.selected.fg, g.sel_fg);
            copy_colour(cell.selected.bg, g.sel_bg);
            // Copied from normal, not from selected, so inactive cells keep the ordinary text
            // colour and change only the background.
            cell.inactive = cell.normal;
            copy_colour(cell.inactive.bg, TRANSPARENT);
            label_init(cell.label, x, y, width, current_style(g, cell, r));
            x += width + 2 * g.pad_x;
        }
    }
}

}  // namespace

ErrorCode grid_init(Grid& grid, int32_t columns, Allocator* allocator) {
    grid = Grid{};
    if (columns < 0) columns = 0;
    TRY(grid.column_widths.init(static_cast<uint64_t>(columns), allocator));
    ErrorCode err = grid.column_widths.resize(static_cast<uint64_t>(columns));
    // Positive codes are failures. The cells are set up only if the widths were resized, and
    // either failure ends in the one cleanup below.
    if (err <= 0) err = grid.cells.init(1, allocator);
    if (err > 0) {
        grid.column_widths.free();
        return err;
    }
    std::fill_n(grid.column_widths.begin(), columns, GRID_DEFAULT_COLUMN_WIDTH);
    grid.columns = columns;
    return ERR_OK;
}

void grid_destroy(Grid& grid) {
    grid.cells.free();
    grid.column_widths.free();
    // With the counts at 0, the loops over rows and columns do nothing and grid_set_cell rejects
    // every position.
    grid.rows = 0;
    grid.columns = 0;
}

ErrorCode grid_set_column_widths(Grid& grid, std::span<const int32_t> widths) {
    TRY(grid.column_widths.resize(widths.size()));
    std::copy(widths.begin(), widths.end(), grid.column_widths.begin());
    // The column count changes at once but the cells are resized only in grid_layout, so the
    // layout must run before any cell is accessed: grid_cell computes its index from this count.
    grid.columns = static_cast<int32_t>(widths.size());
    return ERR_OK;
}

void grid_set_rect(Grid& grid, const PixelRect& rect) { grid.rect = rect; }

void grid_set_margin(Grid& grid, int32_t x, int32_t y) {
    grid.margin_x = x;
    grid.margin_y = y;
}

void grid_set_padding(Grid& grid, int32_t x, int32_t y) {
    grid.pad_x = x;
    grid.pad_y = y;
}

void grid_set_font(Grid& grid, const Font* font) { grid.font = font; }

void grid_set_colours(Grid& grid, const float bg[4], const float sel_fg[4], const float sel_bg[4]) {
    copy_colour(grid.bg, bg);
    copy_colour(grid.sel_fg, sel_fg);
    copy_colour(grid.sel_bg, sel_bg);
}

int32_t grid_row_height(const Grid& grid) {
    // Without a font only the padding counts; if that is 0 too, grid_layout shows no rows.
    return 2 * grid.pad_y + (grid.font ? grid.font->line_height : 0);
}

void grid_layout(Grid& grid) {
    grid.inner_rect = {grid.rect.x + grid.margin_x, grid.rect.y + grid.margin_y, grid.rect.w - 2 * grid.margin_x,
                       grid.rect.h - 2 * grid.margin_y};
    const int32_t row_h = grid_row_height(grid);
    // Only whole rows count: an inner height of 100 with rows of 18 gives 5 rows and leaves 10
    // pixels over.
    int32_t rows = row_h > 0 && grid.inner_rect.h > 0 ? grid.inner_rect.h / row_h : 0;
    if (grid.columns == 0) rows = 0;
    if (grid.cells.resize(static_cast<uint64_t>(rows) * static_cast<uint64_t>(grid.columns)) > 0) {
        log_error("failed to set uitable rows");
        // Falls back to the complete rows the array still holds and cuts off a partial one: 14
        // cells in 3 columns make 4 rows and 12 cells.
        rows = grid.columns > 0 ? static_cast<int32_t>(grid.cells.size() / static_cast<uint64_t>(grid.columns)) : 0;
        grid.cells.truncate(static_cast<uint64_t>(rows) * static_cast<uint64_t>(grid.columns));
    }
    grid.rows = rows;
    if (grid.selected >= rows) grid.selected = -1;
    // Widths come before cells, because make_cells places the labels by them and would otherwise
    // read negative weights as widths.
    compute_column_widths(grid);
    make_cells(grid);
    grid_mark_dirty(grid);
}

void grid_set_cell(Grid& grid, int32_t row, int32_t column, const char* text, const TextStyle& style) {
    if (row < 0 || row >= grid.rows || column < 0 || column >= grid.columns) return;
    GridCell& cell = grid_cell(grid, row, column);
    const Font* font = style.font ? style.font : grid.font;
    // All three styles take the font and flags, so a change of selection or activity needs no new
    // grid_set_cell. style.bg is not used; backgrounds stay those of the grid.
    for (TextStyle* s : {&cell.normal, &cell.selected, &cell.inactive}) {
        s->font = font;
        s->flags = style.flags;
    }
    // The selection keeps its own text colour.
    copy_colour(cell.normal.fg, style.fg);
    copy_colour(cell.inactive.fg, style.fg);
    // The style goes first because label_set_text fits the text to the width with the label's
    // font.
    label_set_style(cell.label, current_style(grid, cell, row));
    label_set_text(cell.label, text);
}

int32_t grid_column_at(const Grid& grid, int32_t x) {
    int32_t left = grid.inner_rect.x;
    for (int32_t c = 0; c < grid.columns; ++c) {
        const int32_t width = grid_column_width(grid, c);
        if (x >= left && x < left + width) return c;
        left += width;
    }
    return -1;
}

void grid_select(Grid& grid, int32_t row) {
    if (row < 0 || row >= grid.rows) row = -1;
    if (row == grid.selected) return;
    const int32_t old = grid.selected;
    // Must change before the restyling, which compares each row with it. The bars are left to
    // grid_draw, which finds the old one through selected_drawn.
    grid.selected = row;
    restyle_row(grid, old);
    restyle_row(grid, row);
}

void grid_set_inactive(Grid& grid, bool inactive) {
    if (grid.inactive == inactive) return;
    grid.inactive = inactive;
    for (int32_t r = 0; r < grid.rows; ++r) restyle_row(grid, r);
    // The background itself switches between bg and transparent, so restyling the labels is not
    // enough.
    grid.dirty |= GRID_CLEAR;
}

void grid_mark_dirty(Grid& grid) {
    grid.dirty |= GRID_CLEAR;
    // Whatever bar was on screen counts as gone, so the next draw does not try to erase it.
    grid.selected_drawn = -1;
}

void grid_draw(Grid& grid, const Mat4& projection) {
    const int32_t shown = grid.inactive ? -1 : grid.selected;
    // Compared with what is on screen, not with the last grid_select: moving from row 2 to 5 to 7
    // between two draws erases bar 2, fills bar 7 and never draws 5.
    if (shown != grid.selected_drawn) grid.dirty |= GRID_UNSELECT | GRID_SELECT_BAR;
    if (grid.dirty & GRID_CLEAR) {
        widget_fill(projection, grid.rect, grid.inactive ? TRANSPARENT : grid.bg);
        for (int32_t r = 0; r < grid.rows; ++r) redraw_row_text(grid, r);
        // The fill removed the old bar too, so the erase step below is skipped while the selected
        // bar is still requested.
        grid.selected_drawn = -1;
        grid.dirty |= GRID_SELECT_BAR;
    }
    if ((grid.dirty & GRID_UNSELECT) && grid.selected_drawn >= 0) {
        widget_fill(projection, row_bar(grid, grid.selected_drawn), grid.bg);
        redraw_row_text(grid, grid.selected_drawn);
    }
    // Runs after the old bar is erased. The fill covers the row's texts, so they are marked for
    // drawing again.
    if ((grid.dirty & GRID_SELECT_BAR) && shown >= 0) {
        widget_fill(projection, row_bar(grid, shown), grid.sel_bg);
        redraw_row_text(grid, shown);
    }
    grid.selected_drawn = shown;
    // Labels come last, on top of the fills; those not marked dirty touch no pixel.
    for (GridCell* cell = grid.cells.begin(); cell != grid.cells.end(); ++cell)
        label_draw(cell->label, projection);
    grid.dirty = 0;
}
