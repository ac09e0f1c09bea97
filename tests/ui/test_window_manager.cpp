// The window manager's rules: focus requests against the style bits, tabs,
// what a panel's answer does to its window, toggles, lookups that fail, and
// the layout of tabbed windows.
#include "wm_fixture.h"

namespace {

using namespace wm_test;
using Events = std::vector<std::string>;

// Windows as the program makes them: the console pair (tabbed, focus-aware),
// the menus (plain), the online panels (tabbed, focus-aware, title while
// unfocused) and a dialog that holds the focus.
class Desk : public WmTest {
protected:
    // Panel ids are not indices: window 2 holds ids 3, 4 and 5 at indices 0, 1 and 2. The events
    // of all these creations are dropped at the end, so a test sees only what it causes itself,
    // and any creation error stops the setup.
    void SetUp() override {
        WmTest::SetUp();
        handle(create_window(1, WINDOW_TABBED | WINDOW_FOCUS_AWARE, 300, 100));
        handle(create_panel(1, 0, "con", "Console"));
        handle(create_panel(1, 1, "chat", "#main"));
        handle(create_window(2, 0, 400, 300));
        handle(create_panel(2, 3, "main", "Main menu"));
        handle(create_panel(2, 4, "menu", "Play"));
        handle(create_panel(2, 5, "battle", "Battle"));
        handle(create_window(3, WINDOW_TABBED | WINDOW_FOCUS_AWARE | WINDOW_TITLE_INACTIVE, 200, 200));
        handle(create_panel(3, 13, "kuski", "Players online", "Players"));
        handle(create_window(8, WINDOW_HOLDS_FOCUS, 300, 100));
        handle(create_panel(8, 29, "", "Select dialog"));
        take_events();
        ASSERT_EQ(take_errors(), "");
    }
    void focus(int window, int panel = UI_ANY) { handle(ui_request(window, panel, UI_REQ_FOCUS)); }
};

TEST_F(Desk, CreationCallsCreateWithTheDataAndSetsTheStartState) {
    PanelSetup setup;
    setup.level_source = 77;
    handle(create_panel(2, 6, "ctrl", "Controls", "", setup));
    EXPECT_EQ(take_events(), Events{"6:create77"});
    const UiWindow* console = window(1);
    EXPECT_EQ(console->state, WINDOW_DIRTY_CLIENT | WINDOW_VISIBLE | WINDOW_CLEAR_BAR | WINDOW_DRAW_BAR | WINDOW_INACTIVE);
    EXPECT_EQ(window_panel_at(*console, 0)->inactive, 1);
    EXPECT_EQ(window_panel_at(*window(2), 0)->inactive, 0);
    EXPECT_EQ(window(2)->state, WINDOW_DIRTY_CLIENT | WINDOW_VISIBLE);
    EXPECT_EQ(wm_focused_window(wm), -1);
    // Names and titles are cut to fit their fields.
    handle(create_panel(2, 7, std::string(40, 'n').c_str(), std::string(200, 't').c_str()));
    const Panel* long_one = window_panel_at(*window(2), 4);
    EXPECT_EQ(std::string(long_one->name), std::string(31, 'n'));
    EXPECT_EQ(std::string(long_one->title), std::string(127, 't'));
}

// Each case starts from no focus, runs its focus requests (window ids) and
// ends with the focused and previous windows and what the panels heard.
TEST_F(Desk, FocusRequestsAgainstTheStyleBits) {
    struct Case {
        const char* name;
        std::vector<int> requests;
        int focused;
        int previous;
        Events events;  // of the last request
        const char* error;
    };
    const Case cases[] = {
        {"focus-aware window tells each panel, current one activated", {1}, 1, -1,
         {"0:req18/0", "1:req18/0", "0:req10/0"}, ""},
        {"plain window: only its current panel hears", {2}, 2, -1, {"3:req10/0"}, ""},
        {"leaving a focus-aware window deactivates it", {1, 2}, 2, 1, {"0:req18/1", "1:req18/1", "3:req10/0"}, ""},
        {"a dialog holding the focus refuses the request", {8, 1}, 8, -1, {}, ""},
        {"an unknown id takes the focus away", {2, 42}, -1, 2, {}, "getindex_id(): wnd_id 42 doesn't exist"},
        {"-1 with nothing focused", {-1}, -1, -1, {}, "getindex_id(): wnd_id -1 requested, no window in focus"},
        {"-1 keeps the focused one", {3, -1}, 3, 3, {"13:req18/1", "13:req18/0", "13:req10/0"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wm_destroy(&wm);
        SetUp();
        for (int id : c.requests) {
            take_events();
            focus(id);
        }
        EXPECT_EQ(focused_id(), c.focused);
        EXPECT_EQ(previous_id(), c.previous);
        EXPECT_EQ(take_events(), c.events);
        std::string reported = take_errors();
        if (*c.error) {
            EXPECT_NE(reported.find(c.error), std::string::npos) << reported;
        } else {
            EXPECT_EQ(reported, "");
        }
    }
}

TEST_F(Desk, FocusRequestNamingAPanelMakesItCurrent) {
    // Both panels first hear that the window is awake, while panel 0 is still current. Only then
    // does the switch happen: 0 gets code 11 and 1 gets code 10.
    focus(1, 1);
    EXPECT_EQ(current_id(1), 1);
    EXPECT_EQ(take_events(), (Events{"0:req18/0", "1:req18/0", "0:req11/0", "1:req10/0"}));
    // Refused while a dialog holds the focus: the window and its panel stay.
    focus(8);
    focus(1, 0);
    EXPECT_EQ(focused_id(), 8);
    EXPECT_EQ(current_id(1), 1);
}

TEST_F(Desk, FocusByNameFindsTheWindowAndShowsThePanel) {
    // With all state bits cleared, the bits checked below can only come from the focus request,
    // including the one that makes the window visible again.
    window(2)->state = 0;
    handle(text_message(UI_ANY, UI_ANY, UI_IN_FOCUS_NAME, "battle"));
    EXPECT_EQ(focused_id(), 2);
    EXPECT_EQ(current_id(2), 5);
    EXPECT_EQ(window(2)->state, WINDOW_DIRTY_CLIENT | WINDOW_VISIBLE | WINDOW_CLEAR_BAR);
    EXPECT_EQ(take_events(), (Events{"3:req11/0", "5:req10/0"}));
    // Names are exact; an unknown one changes nothing.
    handle(text_message(UI_ANY, UI_ANY, UI_IN_FOCUS_NAME, "Battle"));
    EXPECT_EQ(take_events(), Events{});
    EXPECT_EQ(current_id(2), 5);
}

TEST_F(Desk, TabsCycleInTabbedWindowsOnly) {
    struct Case {
        int window;
        int code;
        int start;  // index of the current panel before
        int end;
    };
    // Two more panels give window 3 the indices 0 to 2, so next wraps from 2 to 0 and previous
    // from 0 to 2. Window 2 also has three panels, so in its row only the missing tabbed style can
    // keep the current one in place.
    handle(create_panel(3, 17, "btimes", "Best times", "Best"));
    handle(create_panel(3, 19, "ptimes", "Personal times", "Personal"));
    const Case cases[] = {
        {3, UI_REQ_TAB_NEXT, 0, 1}, {3, UI_REQ_TAB_NEXT, 2, 0}, {3, UI_REQ_TAB_PREV, 0, 2},
        {3, UI_REQ_TAB_PREV, 1, 0}, {2, UI_REQ_TAB_NEXT, 0, 0},  // not tabbed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " code " << c.code << " from " << c.start);
        // The index is set directly so that every row has its own starting point, whatever the row
        // before left behind.
        window(c.window)->current = c.start;
        handle(ui_request(c.window, UI_ANY, c.code));
        EXPECT_EQ(window(c.window)->current, c.end);
    }
    // One panel: nothing happens, nobody hears anything.
    handle(create_window(4, WINDOW_TABBED, 10, 10));
    handle(create_panel(4, 25, "gfx"));
    take_events();
    // Only the visible bit is set, so a redraw bit added by a switch from the single panel to
    // itself would show in the last check.
    window(4)->state = WINDOW_VISIBLE;
    handle(ui_request(4, UI_ANY, UI_REQ_TAB_NEXT));
    handle(ui_request(4, UI_ANY, UI_REQ_TAB_PREV));
    EXPECT_EQ(take_events(), Events{});
    EXPECT_EQ(window(4)->state, WINDOW_VISIBLE);
}

TEST_F(Desk, PanelAnswersDriveTheFocus) {
    struct Case {
        PanelAnswer answer;
        bool visible;
        int focused;
        int previous;
    };
    // Menus focused after the console; the menu panel answers.
    const Case cases[] = {
        {PANEL_STAY, true, 2, 1},
        {PANEL_RELEASE_FOCUS, true, -1, 2},
        {PANEL_HIDE, false, -1, 2},
        {PANEL_HIDE_BACK, false, 1, 2},  // the console gets the focus back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        wm_destroy(&wm);
        SetUp();
        focus(1);
        focus(2);
        take_events();
        journal().answer = c.answer;
        handle(ui_request(UI_ANY, UI_ANY, UI_REQ_RETURN));
        EXPECT_EQ(take_events().front(), "3:req2/0");
        EXPECT_EQ(bool(window(2)->state & WINDOW_VISIBLE), c.visible);
        EXPECT_EQ(focused_id(), c.focused);
        EXPECT_EQ(previous_id(), c.previous);
    }
    // The console woke up again on PANEL_HIDE_BACK.
    EXPECT_FALSE(window(1)->state & WINDOW_INACTIVE);
}

TEST_F(Desk, MessagesGoToTheNamedOrFocusedPanel) {
    focus(1);
    take_events();
    handle(ui_message(1, 1, UI_IN_LOG_LINE));
    handle(ui_message(UI_ANY, UI_ANY, UI_IN_TEXT));
    handle(ui_request(2, 4, UI_REQ_REFRESH));
    EXPECT_EQ(take_events(), (Events{"1:kind1", "0:kind2", "4:req15/0"}));

    handle(ui_message(2, 9, UI_IN_LOG_LINE));
    EXPECT_NE(take_errors().find("panel 9 doesnt exist in wnd 2"), std::string::npos);
    handle(ui_request(42, UI_ANY, UI_REQ_REFRESH));
    EXPECT_NE(take_errors().find("getwnd_id(): wnd_id 42 doesn't exist"), std::string::npos);
    EXPECT_EQ(take_events(), Events{});

    // Nothing focused: a message for the focused window is dropped quietly.
    journal().answer = PANEL_RELEASE_FOCUS;
    handle(ui_request(UI_ANY, UI_ANY, UI_REQ_CANCEL));
    take_events();
    handle(ui_request(UI_ANY, UI_ANY, UI_REQ_CANCEL));
    EXPECT_EQ(take_events(), Events{});
    EXPECT_EQ(take_errors(), "");
}

int g_released = 0;
// Runs in place of a receiving panel: whoever drops the message has to call it exactly once, as a
// second call would delete the same int twice.
void release_int(void* data) {
    ++g_released;
    delete static_cast<int*>(data);
}

TEST_F(Desk, DataThatReachesNoPanelIsReleased) {
    g_released = 0;
    UiMessage message = ui_message(2, 9, UI_IN_DATA);
    ui_payload_set(&message, UiDataPayload{new int(1), release_int});
    handle(message);
    message.window = 42;
    // The first int is already freed by now, so the reused message needs a new one before it is
    // sent to the window that does not exist.
    ui_payload_set(&message, UiDataPayload{new int(2), release_int});
    handle(message);
    EXPECT_EQ(g_released, 2);
}

TEST_F(Desk, TogglingPanelsOfAWindow) {
    struct Case {
        bool visible;
        int current;  // panel id
        int toggled;
        bool visible_after;
        int current_after;
    };
    const Case cases[] = {
        {true, 3, 3, false, 3},  // the current panel of a visible window: hidden
        {true, 3, 5, true, 5},   // another panel: a tab switch
        {false, 3, 5, true, 5},  // hidden: shown with that panel
        {false, 3, 3, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visible << " " << c.current << " " << c.toggled);
        UiWindow* menus = window(2);
        // Panel ids 3 to 5 sit at indices 0 to 2, so subtracting 3 turns an id into its index: 5
        // becomes 2.
        menus->current = c.current - 3;
        menus->state = c.visible ? WINDOW_VISIBLE : 0;
        handle(ui_request(2, c.toggled, UI_REQ_TOGGLE_PANEL));
        EXPECT_EQ(bool(menus->state & WINDOW_VISIBLE), c.visible_after);
        EXPECT_EQ(current_id(2), c.current_after);
    }
}

TEST_F(Desk, ShowHideAndTitles) {
    UiWindow* console = window(1);
    // Starting from no bits shows exactly which ones each request sets. Hiding takes away only the
    // visible bit; the redraw bits stay for the next time the window is shown.
    console->state = 0;
    handle(ui_request(1, UI_ANY, UI_REQ_SHOW_WINDOW, 1));
    EXPECT_EQ(console->state, WINDOW_VISIBLE | WINDOW_DIRTY_CLIENT | WINDOW_CLEAR_BAR);
    handle(ui_request(1, UI_ANY, UI_REQ_SHOW_WINDOW, 0));
    EXPECT_EQ(console->state, WINDOW_DIRTY_CLIENT | WINDOW_CLEAR_BAR);
    console->state = 0;
    handle(text_message(1, 1, UI_IN_TITLE, "#team"));
    // Panel 1 is not the current one, yet its tab shows the title, so the bar is redrawn while the
    // panel area is left alone.
    EXPECT_STREQ(window_panel_at(*console, 1)->title, "#team");
    EXPECT_EQ(console->state, WINDOW_CLEAR_BAR | WINDOW_DRAW_BAR);
    EXPECT_EQ(take_events(), Events{});
}

TEST_F(WmTest, LayoutOfTabbedAndPlainWindows) {
    // The bar is as high as the tab font's line, 12 here, so the 5 asked for is raised to 12. The
    // plain window has no bar, and its 0 by -4 becomes 1 by 1.
    handle(create_window(1, WINDOW_TABBED, 300, 5));
    handle(create_window(2, 0, 0, -4));
    handle(create_panel(1, 0, "con"));
    UiWindow* tabbed = window(1);
    // Asked for less than its bar: exactly the bar, an empty panel area.
    EXPECT_EQ(tabbed->height, 12);
    EXPECT_EQ(tabbed->bar_rect.h, 12);
    EXPECT_EQ(tabbed->client_rect.y, 12);
    EXPECT_EQ(tabbed->client_rect.h, 0);
    EXPECT_EQ(window(2)->width, 1);
    EXPECT_EQ(window(2)->height, 1);

    take_events();
    tabbed->state = 0;
    // The bar takes 12 of the 112, which leaves 100 for the panel. The panel is told the size of
    // its own area, not that of the window.
    handle(window_rect(UI_IN_WINDOW_SIZE, 1, 320, 112));
    EXPECT_EQ(tabbed->client_rect.w, 320);
    EXPECT_EQ(tabbed->client_rect.h, 100);
    EXPECT_EQ(tabbed->state, WINDOW_DIRTY_CLIENT | WINDOW_CLEAR_BAR);
    EXPECT_EQ(take_events(), Events{"0:rebuild 320x100"});
    handle(window_rect(UI_IN_WINDOW_POS, 1, 10, 20));
    EXPECT_EQ(tabbed->x, 10);
    EXPECT_EQ(tabbed->y, 20);

    // A relayout after the tab font grew: every window again, then its panels.
    font.line_height = 20;
    // The window keeps its height of 112, so a bar of 20 leaves 92. The panel is rebuilt at the
    // new size before it hears the relayout request itself, code 14.
    handle(ui_request(UI_ANY, UI_ANY, UI_REQ_RELAYOUT));
    EXPECT_EQ(tabbed->client_rect.h, 92);
    EXPECT_EQ(take_events(), (Events{"0:rebuild 320x92", "0:req14/0"}));
}

TEST_F(WmTest, FailuresOfAnEmptyManagerAndOfASurface) {
    handle(ui_request(1, UI_ANY, UI_REQ_FOCUS));
    EXPECT_NE(take_errors().find("getindex_id(): no windows in manager"), std::string::npos);
    handle(text_message(UI_ANY, UI_ANY, UI_IN_FOCUS_NAME, "con"));
    EXPECT_NE(take_errors().find("getindex_name(): no windows in manager"), std::string::npos);
    journal().refuse_surface = true;
    // wm_handle is called directly because its result matters here: a refused surface gives 1, and
    // no half-made window stays in the count.
    EXPECT_EQ(wm_handle(&wm, create_window(1, 0, 10, 10)), 1);
    EXPECT_EQ(wm_window_count(wm), 0);
}

TEST_F(Desk, DestroyCallsEveryPanelsDestroy) {
    wm_destroy(&wm);
    Events events = take_events();
    // Two panels in window 1, three in window 2 and one each in windows 3 and 8 make seven.
    EXPECT_EQ(events.size(), 7u);
    EXPECT_EQ(events.front(), "0:destroy");
    EXPECT_EQ(wm_window_count(wm), 0);
    // The manager is set up again so that the fixture does not end with a destroyed one.
    ASSERT_EQ(wm_init(&wm, &kFakeSurfaces), 0);
}

}  // namespace

namespace {

std::vector<int>& played() {
    static std::vector<int> sounds;
    return sounds;
}
void record_sound(void*, UiSound sound) { played().push_back(int(sound)); }

}  // namespace

// Requests to the menus and lists make their sound before the panel hears
// them; the console and chat, where up and down walk the history, are
// quiet, and so is everything that is not a move or a choice.
TEST_F(Desk, MenuMovesAndChoicesMakeTheirSounds) {
    const UiSoundPlayer player = {nullptr, record_sound};
    ui_sounds_set_player(&player);
    struct Case {
        int window, panel, request;
        std::vector<int> sounds;
    } cases[] = {
        {2, 3, UI_REQ_SELECT_DOWN, {UI_SOUND_MOVE}},
        {2, 3, UI_REQ_SELECT_UP, {UI_SOUND_MOVE}},
        {2, 4, UI_REQ_SCROLL_DOWN, {UI_SOUND_MOVE}},
        {2, 3, UI_REQ_RETURN, {UI_SOUND_ACCEPT}},
        {2, 5, UI_REQ_RETURNALT, {UI_SOUND_ACCEPT}},
        {2, 3, UI_REQ_CANCEL, {UI_SOUND_MOVE}},
        {2, 3, UI_REQ_REFRESH, {}},
        {2, 3, UI_REQ_BACKSPACE, {}},
        {1, 0, UI_REQ_SELECT_UP, {}},
        {1, 1, UI_REQ_RETURN, {}},
        {3, 13, UI_REQ_SELECT_DOWN, {UI_SOUND_MOVE}},
    };
    for (const Case& c : cases) {
        played().clear();
        handle(ui_request(c.window, c.panel, c.request));
        EXPECT_EQ(played(), c.sounds) << "window " << c.window << " panel " << c.panel << " request " << c.request;
        const Events heard = take_events();
        EXPECT_EQ(heard.size(), 1u) << "the panel hears the request too";
    }
    ui_sounds_set_player(nullptr);
    played().clear();
    handle(ui_request(2, 3, UI_REQ_SELECT_DOWN));
    EXPECT_TRUE(played().empty());
}
