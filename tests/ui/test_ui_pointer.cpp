// The mouse over the windows: what each pointer event posts (the requests
// the keys post, to the window and panel under it), and the scroll bar drag,
// which scrolls the list itself.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/app_event.h"
#include "ui/panel_glue.h"
#include "ui/ui_pointer.h"
#include "widget_fixture.h"
#include "wm_fixture.h"

namespace {

using namespace wm_test;

constexpr int LIST_X = 100, LIST_Y = 50, LIST_W = 300, LIST_H = 400;
constexpr int ROWS = 30;
// Rows of the fixture font are 16 high, under a margin of 1.
int row_y(int row) { return LIST_Y + 1 + 16 * row + 8; }

class Pointer : public WmTest {
protected:
    ListView view;
    UiPointer pointer;
    ListStyle list_style;

    void SetUp() override {
        WmTest::SetUp();
        ASSERT_LE(ui_input_start(), 0);
        ASSERT_LE(list_view_init(view, 1), 0);
        list_style.font = &widget_test::font();
        static const int32_t widths[] = {-1};
        ListViewLayout layout;
        layout.style = &list_style;
        layout.widths = widths;
        layout.capacity = ROWS;
        list_view_layout(view, LIST_W, LIST_H, layout);
        const TextStyle style = widget_test::style();
        for (int i = 0; i < ROWS; ++i) list_view_add_row(view, {"row"}, {&style});

        handle(create_window(2, 0, LIST_W, LIST_H));
        handle(window_rect(UI_IN_WINDOW_POS, 2, LIST_X, LIST_Y));
        handle(create_panel(2, 3, "main"));
        window_current_panel(*wm_find_window(wm, 2))->pointer_view = &view;
        // A tabbed window of two panels under it, and a dialog.
        handle(create_window(1, WINDOW_TABBED | WINDOW_FOCUS_AWARE, 200, 100));
        handle(window_rect(UI_IN_WINDOW_POS, 1, 0, 500));
        handle(create_panel(1, 0, "con"));
        handle(create_panel(1, 1, "chat"));
        handle(create_window(9, WINDOW_HOLDS_FOCUS, 100, 50));
        handle(window_rect(UI_IN_WINDOW_POS, 9, 600, 600));
        handle(create_panel(9, 30, ""));
        handle(ui_request(2, UI_ANY, UI_REQ_FOCUS));
        take_events();
    }
    void TearDown() override {
        list_view_destroy(view);
        ui_input_stop();
        WmTest::TearDown();
    }
    // What the events posted, as "window,panel code/argument".
    std::vector<std::string> posted(std::initializer_list<std::array<int, 4>> events) {
        for (const auto& e : events) ui_pointer_event(&pointer, &wm, e[0], e[1], e[2], e[3]);
        std::vector<std::string> out;
        UiMessage m;
        while (ui_input_pop(&m)) {
            const UiRequestPayload r = ui_payload_get<UiRequestPayload>(m);
            out.push_back(std::to_string(m.window) + "," + std::to_string(m.panel) + " " + std::to_string(r.code) +
                          "/" + std::to_string(r.argument));
        }
        return out;
    }
};

using Strings = std::vector<std::string>;

TEST_F(Pointer, EventsPostTheRequestsOfTheKeys) {
    const int x = LIST_X + 50;
    struct Case {
        const char* what;
        std::initializer_list<std::array<int, 4>> events;
        Strings posted;
    } cases[] = {
        {"hover selects the row", {{APP_EVENT_MOUSE_MOVE, 0, x, row_y(3)}}, {"2,3 5/3"}},
        {"hover on the scroll bar selects nothing", {{APP_EVENT_MOUSE_MOVE, 0, LIST_X + LIST_W - 4, row_y(3)}}, {}},
        {"hover below the last visible row does nothing", {{APP_EVENT_MOUSE_MOVE, 0, x, LIST_Y + LIST_H - 1}}, {}},
        {"a click selects and returns", {{APP_EVENT_MOUSE_DOWN, 1, x, row_y(5)}}, {"2,3 5/5", "2,3 2/0"}},
        {"the release does nothing", {{APP_EVENT_MOUSE_UP, 1, x, row_y(5)}}, {}},
        {"a right click cancels", {{APP_EVENT_MOUSE_DOWN, 3, 5, 5}}, {"2,3 1/0"}},
        {"the back button cancels", {{APP_EVENT_MOUSE_DOWN, 4, x, row_y(1)}}, {"2,3 1/0"}},
        {"the wheel down scrolls down", {{APP_EVENT_MOUSE_WHEEL, -2, x, row_y(1)}}, {"2,3 9/6"}},
        {"the wheel up scrolls up", {{APP_EVENT_MOUSE_WHEEL, 1, x, row_y(1)}}, {"2,3 8/3"}},
        {"the wheel elsewhere scrolls the focused list", {{APP_EVENT_MOUSE_WHEEL, 1, 700, 10}}, {"2,3 8/3"}},
        // Tabs of the test font: no glyphs, so each is 2 x 3 wide, 2 apart.
        {"a click on a tab focuses its window and panel",
         {{APP_EVENT_MOUSE_DOWN, 1, 10, 502}},
         {"1,-1 10/0", "1,1 10/0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(posted(c.events), c.posted);
    }
}

// A list with a button column (the replay list's "+ ghost"): a click there
// posts the column's request for the row, elsewhere on the row it returns.
TEST_F(Pointer, AClickOnAButtonColumnPostsItsRequest) {
    list_view_destroy(view);
    ASSERT_LE(list_view_init(view, 2), 0);
    static const int32_t widths[] = {-1, 60};
    ListViewLayout layout;
    layout.style = &list_style;
    layout.widths = widths;
    layout.capacity = ROWS;
    list_view_layout(view, LIST_W, LIST_H, layout);
    const TextStyle style = widget_test::style();
    for (int i = 0; i < ROWS; ++i) list_view_add_row(view, {"row", ""}, {&style, &style});
    view.button_column = 1;
    view.button_request = UI_REQ_GHOST;
    // The bar takes the last pixels of the list; the button column ends
    // beside it.
    const int button_x = LIST_X + view.list.grid.inner_rect.x + view.list.grid.inner_rect.w - 30;
    EXPECT_EQ(posted({{APP_EVENT_MOUSE_DOWN, 1, button_x, row_y(4)}}), (Strings{"2,3 5/4", "2,3 24/0"}));
    EXPECT_EQ(posted({{APP_EVENT_MOUSE_DOWN, 1, LIST_X + 20, row_y(2)}}), (Strings{"2,3 5/2", "2,3 2/0"}));
}

TEST_F(Pointer, ADialogKeepsTheMouseToItself) {
    handle(ui_request(9, UI_ANY, UI_REQ_FOCUS));
    EXPECT_EQ(posted({{APP_EVENT_MOUSE_MOVE, 0, LIST_X + 50, row_y(2)}}), Strings{});
    EXPECT_EQ(posted({{APP_EVENT_MOUSE_DOWN, 1, LIST_X + 50, row_y(2)}}), Strings{});
    EXPECT_EQ(posted({{APP_EVENT_MOUSE_DOWN, 3, LIST_X + 50, row_y(2)}}), Strings{"9,30 1/0"});
}

TEST_F(Pointer, DraggingTheThumbScrollsTheList) {
    // 24 of 30 rows in view: the thumb is 320 of the bar's 400 pixels, so
    // the 6 rows the list can scroll take 80 pixels of travel.
    const int bar_x = LIST_X + LIST_W - 4;
    ASSERT_EQ(list_visible_rows(view.list), 24);
    EXPECT_EQ(posted({{APP_EVENT_MOUSE_DOWN, 1, bar_x, LIST_Y + 100}}), Strings{});
    EXPECT_EQ(view.list.rows.first, 0);  // taken on the thumb: it stays
    posted({{APP_EVENT_MOUSE_MOVE, 0, bar_x, LIST_Y + 140}});
    EXPECT_EQ(view.list.rows.first, 3);
    posted({{APP_EVENT_MOUSE_MOVE, 0, LIST_X + 50, LIST_Y + 300}});  // off the bar, still held
    EXPECT_EQ(view.list.rows.first, 6);
    posted({{APP_EVENT_MOUSE_UP, 1, LIST_X + 50, LIST_Y + 300}});
    EXPECT_EQ(posted({{APP_EVENT_MOUSE_MOVE, 0, bar_x, LIST_Y + 100}}), Strings{});
    EXPECT_EQ(view.list.rows.first, 6);
    // Below the thumb the bar takes the thumb's middle there.
    posted({{APP_EVENT_MOUSE_DOWN, 1, bar_x, LIST_Y + 10}, {APP_EVENT_MOUSE_UP, 1, bar_x, LIST_Y + 10}});
    EXPECT_EQ(view.list.rows.first, 0);
}

}  // namespace
