// The list: selection and scrolling at the edges (a table of moves from a
// given view), bottom-aligned rows, search, the panel requests it answers,
// and its redraw: the scroll bar's thumb, nothing drawn when nothing
// changed, and only the rows whose cells changed when the selection moves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/widget_list.h"
#include "widget_fixture.h"

namespace {

using widget_test::projection;
using widget_test::Recorder;

ListStyle test_style() {
    ListStyle s;
    s.font = &widget_test::font();
    s.margin_x = 0;
    s.margin_y = 0;
    s.pad_x = 0;
    s.pad_y = 0;
    s.bar_width = 8;
    s.bg[3] = 0.25f;
    s.sel_bg[0] = 0.5f;
    s.bar_fg[1] = 0.75f;
    return s;
}

class ListTest : public ::testing::Test {
protected:
    // `rows` rows "r0".. in one column, a view of `view` rows of 16 pixels.
    void make(int32_t rows, int32_t view, int32_t capacity = 64) {
        ASSERT_EQ(list_init(list, 1), ERR_OK);
        const int32_t widths[] = {100};
        ASSERT_EQ(list_layout(list, test_style(), {0, 0, 108, view * 16}, widths, {}, capacity), ERR_OK);
        ASSERT_EQ(list_visible_rows(list), view);
        for (int32_t r = 0; r < rows; ++r) add(("r" + std::to_string(r)).c_str());
    }
    void add(const char* text) {
        const TextStyle style = widget_test::style();
        list_append(list, &text, &style);
    }
    void TearDown() override { list_destroy(list); }
    // What the grid shows, row by row.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (int32_t r = 0; r < list.grid.rows; ++r) out.push_back(grid_cell(list.grid, r, 0).label.text);
        return out;
    }
    List list;
};

TEST_F(ListTest, MovesAtTheEdgesByTable) {
    struct Case {
        const char* name;
        int32_t first, selected;  // before
        std::function<void(List&)> move;
        int32_t want_first, want_selected;
    } cases[] = {
        {"next from none selects row 0", 0, -1, [](List& l) { list_select_next(l, 1); }, 0, 0},
        {"previous from none selects row 0", 3, -1, [](List& l) { list_select_prev(l, 1); }, 0, 0},
        {"previous from row 0 stays", 0, 0, [](List& l) { list_select_prev(l, 1); }, 0, 0},
        {"next on the last row stays", 15, 19, [](List& l) { list_select_next(l, 1); }, 15, 19},
        {"next by 3 scrolls to show it", 0, 3, [](List& l) { list_select_next(l, 3); }, 2, 6},
        {"next by a page", 0, 0, [](List& l) { list_select_next(l, -1); }, 1, 5},
        {"previous by a page", 5, 7, [](List& l) { list_select_prev(l, -1); }, 2, 2},
        {"scroll down moves the selection too", 0, 2, [](List& l) { list_scroll_down(l, 1); }, 1, 3},
        {"page down without a selection", 0, -1, [](List& l) { list_scroll_down(l, -1); }, 5, -1},
        {"scroll down stops at the end", 14, 19, [](List& l) { list_scroll_down(l, 3); }, 15, 19},
        {"scroll up past the top drops the selection", 2, 2, [](List& l) { list_scroll_up(l, 3); }, 0, -1},
        {"page up", 10, 12, [](List& l) { list_scroll_up(l, -1); }, 5, 7},
        {"scroll up at the top", 0, 0, [](List& l) { list_scroll_up(l, 1); }, 0, 0},
        {"select past the end takes the last row", 0, -1, [](List& l) { list_select(l, 30); }, 15, 19},
        {"select above the view scrolls up", 10, -1, [](List& l) { list_select(l, 2); }, 2, 2},
        {"select none", 4, 6, [](List& l) { list_select(l, -1); }, 4, -1},
        {"first past the end", 0, -1, [](List& l) { list_set_first(l, 100); }, 15, -1},
        {"first keeps the selection in view", 0, 12, [](List& l) { list_set_first(l, 0); }, 8, 12},
        {"to the bottom", 0, 3, [](List& l) { list_to_bottom(l); }, 15, 3},
    };
    make(20, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.rows.first = c.first;
        list.rows.selected = c.selected;
        c.move(list);
        EXPECT_EQ(list.rows.first, c.want_first);
        EXPECT_EQ(list_selected(list), c.want_selected);
        // The grid shows the rows from first, with the selection among them.
        EXPECT_EQ(shown().front(), "r" + std::to_string(c.want_first));
        const bool in_view = c.want_selected >= c.want_first && c.want_selected < c.want_first + 5;
        EXPECT_EQ(list.grid.selected, in_view ? c.want_selected - c.want_first : -1);
        EXPECT_EQ(list.bar.first, c.want_first);
        EXPECT_EQ(list.bar.total, 20);
    }
}

TEST_F(ListTest, FewerRowsThanTheView) {
    make(3, 10);
    list_scroll_down(list, 1);
    EXPECT_EQ(list.rows.first, 0);
    list_to_bottom(list);
    EXPECT_EQ(list.rows.first, 0);
    EXPECT_EQ(shown()[0], "r0");
    EXPECT_EQ(shown()[3], "");

    // Bottom-aligned, the three rows take the last three rows of the view.
    list_set_bottom_aligned(list, true);
    const std::vector<std::string> want = {"", "", "", "", "", "", "", "r0", "r1", "r2"};
    EXPECT_EQ(shown(), want);
    list_select(list, -1);  // none stays none, with first below 0
    EXPECT_EQ(list.grid.selected, -1);
    list_select(list, 0);
    EXPECT_EQ(list.grid.selected, 7);
    list_clear(list);
    EXPECT_EQ(list_selected(list), -1);
    EXPECT_EQ(shown(), std::vector<std::string>(10, ""));
    list_select_next(list, 1);  // nothing to select
    EXPECT_EQ(list_selected(list), -1);
}

TEST_F(ListTest, SearchAndRequests) {
    make(20, 5);
    list_set_search(list, "r7", 0);
    list_search_select(list);
    EXPECT_EQ(list_selected(list), 7);
    list_set_search(list, "zz", 0);
    list_search_select(list);
    EXPECT_EQ(list_selected(list), 0);
    EXPECT_EQ(list_find(list, 0, "r19"), 19);

    struct Case {
        int code, argument;
        int32_t selected;
    } cases[] = {
        {UI_REQ_SELECT_ROW, 9, 9},          {UI_REQ_SELECT_DOWN, 2, 11},
        {UI_REQ_SELECT_UP, 1, 10},          {UI_REQ_SCROLL_DOWN, UI_SCROLL_PAGE, 15},
        {UI_REQ_SCROLL_UP, UI_SCROLL_PAGE, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(list_handle_message(list, ui_request(UI_ANY, UI_ANY, c.code, c.argument)));
        EXPECT_EQ(list_selected(list), c.selected);
    }
    EXPECT_FALSE(list_handle_message(list, ui_request(UI_ANY, UI_ANY, UI_REQ_RETURN)));  // the panel's
    EXPECT_FALSE(list_handle_message(list, ui_message(UI_ANY, UI_ANY, UI_IN_TEXT)));
}

TEST_F(ListTest, RedrawsOnlyWhatChanged) {
    make(20, 5);
    list_select(list, 1);
    Recorder rec;
    list_draw(list, projection());
    // The grid's background and bar, five rows, the scroll bar and its thumb:
    // 25 of 80 pixels, so 14 x 2 is not a concern.
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4"}));
    ASSERT_EQ(rec.fills(), 4u);
    EXPECT_EQ(rec.ops[rec.ops.size() - 2].rect, (PixelRect{100, 0, 8, 80}));
    EXPECT_EQ(rec.ops.back().rect, (PixelRect{102, 2, 4, 20 - 4}));
    rec.take();

    list_draw(list, projection());
    EXPECT_TRUE(rec.take().empty()) << "nothing changed, nothing drawn";

    // A selection move inside the view: two bars and two rows' texts.
    list_select_next(list, 2);
    list_draw(list, projection());
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"r1", "r3"}));
    EXPECT_EQ(rec.fills(), 2u);
    rec.take();

    // A scroll changes every row's text and moves the thumb.
    list_scroll_down(list, 15);
    list_draw(list, projection());
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"r15", "r16", "r17", "r18", "r19"}));
    EXPECT_EQ(rec.ops.back().rect, (PixelRect{102, 80 - 20 + 2, 4, 16}));
    rec.take();

    // Inactive: a transparent grid, no bar, and the scroll bar's place cleared once.
    list_set_inactive(list, true);
    list_draw(list, projection());
    const float clear[4] = {0, 0, 0, 0};
    EXPECT_TRUE(widget_test::same_colour(rec.ops.front().rgba, clear));
    EXPECT_EQ(rec.ops.back().rect, (PixelRect{100, 0, 8, 80}));
    EXPECT_TRUE(widget_test::same_colour(rec.ops.back().rgba, clear));
    rec.take();
    list_draw(list, projection());
    EXPECT_TRUE(rec.ops.empty());
}

TEST_F(ListTest, LayoutKeepsRowsUnlessTheCapacityChanges) {
    make(20, 5);
    const int32_t widths[] = {100};
    ASSERT_EQ(list_layout(list, test_style(), {0, 0, 108, 160}, widths, {}, 64), ERR_OK);
    EXPECT_EQ(list_count(list), 20);
    EXPECT_EQ(list_visible_rows(list), 10);
    ASSERT_EQ(list_layout(list, test_style(), {0, 0, 108, 160}, widths, {}, 32), ERR_OK);
    EXPECT_EQ(list_count(list), 0);
    const int32_t two[] = {50, 50};
    EXPECT_EQ(list_layout(list, test_style(), {0, 0, 108, 160}, two, {}, 32), ERR_NAME);
    List wide;
    EXPECT_EQ(list_init(wide, 9), ERR_NAME);
}

TEST(ScrollBar, ThumbByTable) {
    struct Case {
        int32_t height, total, visible, first;
        PixelRect thumb;
    } cases[] = {
        {100, 20, 5, 0, {12, 2, 4, 21}},     // 25 high, at the top
        {100, 20, 5, 15, {12, 77, 4, 21}},   // at the bottom
        {100, 20, 5, 7, {12, 37, 4, 21}},    // 75 x 7 / 15 = 35
        {100, 1000, 5, 0, {12, 2, 4, 10}},   // never below 14
        {10, 1000, 5, 0, {12, 2, 4, 6}},     // nor above the bar
        {3, 1000, 5, 0, {}},                 // no room inside the margins
        {100, 5, 5, 0, {}},                  // everything in view: no thumb
        {100, 0, 5, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " " + std::to_string(c.total) + " " + std::to_string(c.first));
        ScrollBar bar;
        const float fg[4] = {1, 1, 1, 1}, bg[4] = {0, 0, 0, 1};
        scroll_bar_init(bar, {10, 0, 8, c.height}, fg, bg);
        scroll_bar_set(bar, c.total, c.visible, c.first);
        EXPECT_EQ(scroll_bar_thumb(bar), c.thumb);
        Recorder rec;
        scroll_bar_draw(bar, projection());
        EXPECT_EQ(rec.fills(), pixel_rect_empty(c.thumb) ? 1u : 2u);
        rec.take();
        scroll_bar_set(bar, c.total, c.visible, c.first);
        scroll_bar_draw(bar, projection());
        EXPECT_TRUE(rec.ops.empty());
    }
}

TEST(Rect, FillsOnlyWhenChanged) {
    Recorder rec;
    Rect r;
    const float colour[4] = {0.5f, 0, 0, 1};
    rect_init(r, {1, 2, 3, 4}, colour);
    rect_draw(r, projection());
    rect_draw(r, projection());
    rect_set(r, {1, 2, 3, 4});
    rect_set_colour(r, colour);
    rect_draw(r, projection());
    ASSERT_EQ(rec.fills(), 1u);
    rect_set(r, {1, 2, 3, 0});  // no size: nothing to fill
    rect_draw(r, projection());
    EXPECT_EQ(rec.fills(), 1u);
}

}  // namespace
