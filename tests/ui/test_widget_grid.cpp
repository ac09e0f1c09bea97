// The cell grid: column widths (fixed and flexible), rows and cell positions
// from the layout, and the redraw: the selection bar moves with two fills and
// the texts of the two rows, an unchanged grid draws nothing, and an inactive
// one draws on a transparent background without a bar.
#include <gtest/gtest.h>

#include <vector>

#include "ui/widget_grid.h"
#include "widget_fixture.h"

namespace {

using widget_test::projection;
using widget_test::Recorder;

constexpr float BG[4] = {0.1f, 0.1f, 0.1f, 0.5f};
constexpr float SEL_FG[4] = {1, 1, 0, 1};
constexpr float SEL_BG[4] = {0.4f, 0.4f, 0, 0.4f};

struct GridFixture : ::testing::Test {
    void make(std::vector<int32_t> widths, PixelRect rect, int32_t pad_x = 0, int32_t pad_y = 0, int32_t margin_x = 0,
              int32_t margin_y = 0) {
        ASSERT_EQ(grid_init(grid, static_cast<int32_t>(widths.size())), ERR_OK);
        ASSERT_EQ(grid_set_column_widths(grid, widths), ERR_OK);
        grid_set_rect(grid, rect);
        grid_set_margin(grid, margin_x, margin_y);
        grid_set_padding(grid, pad_x, pad_y);
        grid_set_font(grid, &widget_test::font());
        grid_set_colours(grid, BG, SEL_FG, SEL_BG);
        grid_layout(grid);
    }
    void TearDown() override { grid_destroy(grid); }
    std::vector<int32_t> widths() const {
        return std::vector<int32_t>(grid.column_widths.begin(), grid.column_widths.end());
    }
    Grid grid;
};

TEST_F(GridFixture, ColumnWidthsByTable) {
    struct Case {
        const char* name;
        std::vector<int32_t> widths;
        int32_t inner_width, pad_x;
        std::vector<int32_t> computed;
    } cases[] = {
        {"weights share the width", {-1, -3}, 400, 0, {100, 300}},
        {"less their padding", {-1, -3}, 400, 2, {98, 294}},
        {"fixed first", {100, -1}, 300, 0, {100, 200}},
        {"fixed with padding", {100, -1, -1}, 300, 5, {100, 85, 85}},
        {"rounding down", {-1, -1, -1}, 100, 0, {33, 33, 33}},
        {"no room left", {300, -1}, 300, 0, {300, 0}},
        {"too wide: all zero", {300, 200}, 400, 0, {0, 0}},
        {"padding too wide", {-1}, 8, 5, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.widths, {0, 0, c.inner_width, 100}, c.pad_x);
        EXPECT_EQ(widths(), c.computed);
        // The computed widths replace the weights: a second layout keeps them.
        grid_layout(grid);
        EXPECT_EQ(widths(), c.computed);
        grid_destroy(grid);
    }
}

TEST_F(GridFixture, LayoutPlacesRowsAndCells) {
    // Inner rect (13, 22, 194, 98): rows of 16 + 2 x 1, so 5 of them.
    make({50, -1}, {10, 20, 200, 102}, 4, 1, 3, 2);
    EXPECT_EQ(grid.inner_rect, (PixelRect{13, 22, 194, 98}));
    EXPECT_EQ(grid.rows, 5);
    EXPECT_EQ(grid.cells.size(), 10u);
    EXPECT_EQ(widths(), (std::vector<int32_t>{50, 194 - 58 - 8}));
    const Label& l = grid_cell(grid, 2, 1).label;
    EXPECT_EQ(l.x, 13 + 4 + 50 + 8);
    EXPECT_EQ(l.y, 22 + 1 + 2 * 18);
    EXPECT_EQ(l.width, 128);

    // Too small for a row, or rows of no height: no rows.
    grid_set_rect(grid, {0, 0, 100, 10});
    grid_layout(grid);
    EXPECT_EQ(grid.rows, 0);
    grid_set_rect(grid, {0, 0, 100, 100});
    grid_set_font(grid, nullptr);
    grid_set_padding(grid, 4, 0);
    grid_layout(grid);
    EXPECT_EQ(grid.rows, 0);
}

TEST_F(GridFixture, SelectionRedrawsOnlyTheTwoRows) {
    make({40, 40}, {0, 0, 80, 64});  // 4 rows of 16
    for (int32_t r = 0; r < grid.rows; ++r) {
        grid_set_cell(grid, r, 0, ("a" + std::to_string(r)).c_str(), widget_test::style());
        grid_set_cell(grid, r, 1, ("b" + std::to_string(r)).c_str(), widget_test::style());
    }
    grid_select(grid, 1);
    Recorder rec;
    grid_draw(grid, projection());
    // The background, the bar of row 1, then every cell.
    ASSERT_GE(rec.ops.size(), 2u);
    EXPECT_EQ(rec.ops[0].rect, (PixelRect{0, 0, 80, 64}));
    EXPECT_TRUE(widget_test::same_colour(rec.ops[0].rgba, BG));
    EXPECT_EQ(rec.ops[1].rect, (PixelRect{0, 16, 80, 16}));
    EXPECT_TRUE(widget_test::same_colour(rec.ops[1].rgba, SEL_BG));
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2", "b2", "a3", "b3"}));
    EXPECT_TRUE(widget_test::same_colour(rec.ops[4].rgba, SEL_FG));  // "a1" in the selection colour
    rec.take();

    grid_draw(grid, projection());
    EXPECT_TRUE(rec.ops.empty()) << "an unchanged grid draws nothing";

    grid_select(grid, 3);
    grid_draw(grid, projection());
    std::vector<widget_test::Op> ops = rec.take();
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[0].rect, (PixelRect{0, 16, 80, 16}));  // the old bar erased
    EXPECT_TRUE(widget_test::same_colour(ops[0].rgba, BG));
    EXPECT_EQ(ops[1].rect, (PixelRect{0, 48, 80, 16}));  // the new one
    EXPECT_TRUE(widget_test::same_colour(ops[1].rgba, SEL_BG));
    std::vector<std::string> texts;
    for (const auto& op : ops)
        if (!op.fill) texts.push_back(op.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a1", "b1", "a3", "b3"}));

    // A changed cell redraws alone.
    grid_set_cell(grid, 0, 1, "new", widget_test::style());
    grid_draw(grid, projection());
    ops = rec.take();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_TRUE(ops[0].fill);
    EXPECT_EQ(ops[1].text, "new");

    // A selection outside the grid is none.
    grid_select(grid, 9);
    EXPECT_EQ(grid.selected, -1);
}

TEST_F(GridFixture, InactiveGridIsTransparentWithoutABar) {
    make({80}, {0, 0, 80, 32});
    grid_set_cell(grid, 0, 0, "x", widget_test::style());
    grid_select(grid, 0);
    grid_set_inactive(grid, true);
    Recorder rec;
    grid_draw(grid, projection());
    ASSERT_EQ(rec.fills(), 1u);
    const float transparent[4] = {0, 0, 0, 0};
    EXPECT_TRUE(widget_test::same_colour(rec.ops[0].rgba, transparent));
    ASSERT_EQ(rec.texts(), std::vector<std::string>{"x"});
    EXPECT_TRUE(widget_test::same_colour(rec.ops[1].rgba, widget_test::style().fg));  // not the selection colour
    rec.take();

    grid_set_inactive(grid, false);
    grid_draw(grid, projection());
    ASSERT_GE(rec.fills(), 2u);
    EXPECT_TRUE(widget_test::same_colour(rec.ops[0].rgba, BG));
    EXPECT_TRUE(widget_test::same_colour(rec.ops[1].rgba, SEL_BG));
}

TEST_F(GridFixture, CellsThatCannotBeHadKeepTheRowsThereAre) {
    widget_test::ErrorLog log;
    widget_test::TightHeap heap(next_pow2(4 * sizeof(GridCell)));
    ASSERT_EQ(grid_init(grid, 1, heap.get()), ERR_OK);
    grid_set_rect(grid, {0, 0, 80, 64});
    grid_set_font(grid, &widget_test::font());
    grid_layout(grid);
    EXPECT_EQ(grid.rows, 4);
    grid_set_rect(grid, {0, 0, 80, 160});  // ten rows would need more
    grid_layout(grid);
    EXPECT_EQ(grid.rows, 4);
    EXPECT_NE(log.text.find("failed to set uitable rows"), std::string::npos);
    grid_set_cell(grid, 3, 0, "still", widget_test::style());
    Recorder rec;
    grid_draw(grid, projection());
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"still"});
    grid_destroy(grid);  // before its heap goes
}

}  // namespace
