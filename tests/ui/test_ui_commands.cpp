// The UI commands (each one's message on the input queue), the screen
// layout, and the drain of the input queue into the windows.
#include "ui/ui_layout.h"
#include "ui/ui_notify.h"
#include "ui_fixture.h"

namespace {

using namespace ui_test;
using Strings = std::vector<std::string>;

// "window,panel kind" and for requests "code/argument"; text kinds add their text.
std::string describe_raw(const UiMessage& m) {
    // The window and panel numbers are those stored in the message, before any routing to the
    // windows has taken place.
    std::string text = std::to_string(m.window) + "," + std::to_string(m.panel) + " ";
    if (m.kind == UI_IN_REQUEST) {
        UiRequestPayload r = ui_payload_get<UiRequestPayload>(m);
        return text + "req" + std::to_string(r.code) + "/" + std::to_string(r.argument);
    }
    if (m.kind == UI_IN_FOCUS_NAME) return text + "name " + reinterpret_cast<const char*>(m.payload);
    if (m.kind == UI_IN_DATA) {
        UiDataPayload data = ui_payload_get<UiDataPayload>(m);
        // The payload holds a pointer to the notification and no text of its own. The cast assumes
        // that data messages in these tests are notifications; another kind of data would be
        // misread here.
        const UiNotification* n = static_cast<const UiNotification*>(data.data);
        return text + (n->error ? "error " : "note ") + n->text;
    }
    return text + "kind" + std::to_string(m.kind);
}

class UiCommands : public UiTest {
protected:
    // Runs one console line and empties the input queue by hand, so the messages are seen in
    // posting order and never reach the windows. The text is copied out before the discard,
    // because a notification is reached through a pointer in the message. Messages left over from
    // earlier commands are returned as well.
    Strings posted(const std::string& line) {
        run(line);
        Strings out;
        UiMessage message;
        while (ui_input_pop(&message)) {
            out.push_back(describe_raw(message));
            ui_message_discard(message);
        }
        return out;
    }
};

TEST_F(UiCommands, EachCommandPostsItsMessage) {
    struct Case {
        const char* line;
        Strings messages;
    };
    // A missing count becomes 1, as in "selectup" against "selectup 5". The page commands reuse
    // the scroll codes 8 and 9 with -1 as the argument. Commands that list two messages depend on
    // their order, since the lists are compared element by element.
    const Case cases[] = {
        {"cancel", {"-1,-1 req1/0"}},
        {"return", {"-1,-1 req2/0"}},
        {"returnalt", {"-1,-1 req3/0"}},
        {"backspace", {"-1,-1 req4/0"}},
        {"selectup", {"-1,-1 req6/1"}},
        {"selectup 5", {"-1,-1 req6/5"}},
        {"selectdn", {"-1,-1 req7/1"}},
        {"selectdn 3", {"-1,-1 req7/3"}},
        {"scrollup", {"-1,-1 req8/1"}},
        {"scrolldn", {"-1,-1 req9/1"}},
        {"pageup", {"-1,-1 req8/-1"}},
        {"pagedn", {"-1,-1 req9/-1"}},
        {"tabnext", {"-1,-1 req12/0"}},
        {"tabprev", {"-1,-1 req13/0"}},
        {"refresh", {"-1,-1 req15/0"}},
        {"delete", {"-1,-1 req19/0"}},
        {"copy", {"-1,-1 req20/0"}},
        {"cut", {"-1,-1 req21/0"}},
        {"paste", {"-1,-1 req22/0"}},
        {"focus sett", {"-1,-1 name sett"}},
        {"focuschat", {"1,-1 req16/1", "1,1 req10/0"}},
        {"focuscon", {"1,-1 req16/1", "1,0 req10/0"}},
        {"notify \"level saved\"", {"5,26 note level saved", "5,-1 req16/1"}},
        {"error oops", {"5,26 error oops", "5,-1 req16/1"}},
        // The online window's commands act only while connected.
        {"togplayers", {}},
        {"focusnet", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(posted(c.line), c.messages) << c.line;

    // The same two commands that posted nothing above now post, with the connection flag as the
    // one thing changed.
    net().connected = true;
    const Case online[] = {
        {"togplayers", {"3,13 req17/0"}}, {"togqueue", {"3,15 req17/0"}},  {"togbtimes", {"3,17 req17/0"}},
        {"togptimes", {"3,19 req17/0"}},  {"togbatimes", {"3,21 req17/0"}}, {"togftimes", {"3,23 req17/0"}},
        {"focusnet", {"3,-1 req16/1", "3,-1 req10/0"}},
    };
    for (const Case& c : online) EXPECT_EQ(posted(c.line), c.messages) << c.line;
}

TEST_F(UiCommands, UsageLinesAndWhatTheCommandsReadFromTheConsole) {
    struct Case {
        const char* line;
        const char* usage;
    };
    // Covers too few and too many arguments: "error a b" has two words and is refused, while the
    // quoted "level saved" of the previous test counts as one. A refused line prints its usage and
    // posts nothing.
    for (const Case& c : {Case{"notify", "error: usage: notify string"}, Case{"error a b", "error: usage: error string"},
                          Case{"focus", "error: usage: focus panel"}}) {
        shown().clear();
        EXPECT_EQ(posted(c.line), Strings{}) << c.line;
        EXPECT_EQ(shown(), Strings{c.usage});
    }
    // focuslast: the list the level came from, or the replay list.
    struct Source {
        const char* lastlevsrc;
        const char* list;
    };
    for (const Source& s : {Source{"0", "ext"}, Source{"1", "int"}, Source{"2", "offline"}}) {
        run(std::string("lastlevsrc ") + s.lastlevsrc);
        EXPECT_EQ(posted("focuslast"), Strings{std::string("-1,-1 name ") + s.list});
    }
    // focuscon turns the console window's cvar on, which shows the windows
    // that follow their cvars.
    run("chat 0");
    // The queue was not emptied after "chat 0", so the list may also hold what that line posted.
    // That is why the test looks for the request on window 1 anywhere in the list and fixes just
    // the focus request as the last one.
    Strings messages = posted("focuscon");
    EXPECT_EQ(console->cvars.chat, 1);
    EXPECT_EQ(messages.back(), "1,0 req10/0");
    EXPECT_NE(std::find(messages.begin(), messages.end(), "1,-1 req16/1"), messages.end());
}

TEST_F(UiCommands, TestModeIgnoresTheInterfaceCommands) {
    app_start.start_mode = START_MODE_LEV;
    // The mask is computed from the start mode, so the mode has to be set first. The two focus
    // commands then post nothing, while cancel still gets through.
    csys_set_disabled_mask(&console->csys, uint16_t(app_disabled_command_mask()));
    EXPECT_EQ(posted("focus main"), Strings{});
    EXPECT_EQ(posted("focuslast"), Strings{});
    EXPECT_EQ(posted("cancel"), Strings{"-1,-1 req1/0"});
}

// The expected places can be checked by hand with margin 5. At 1280x720 window 0 sits at x = 1280
// - 5 - 220 = 1055 and y = 720 - 5 - 120 = 595; with navcenter at 1920 wide, x becomes (1920 -
// 220) / 2 = 850. Window 3 starts below the timer at 5 + 131 = 136 and is 374 high, so it ends at
// 510, one margin above the chat at 515. Windows 8 and 9 are centred: (1280 - 300) / 2 = 490 and
// (720 - 100) / 2 = 310.
TEST(UiLayout, WindowsForTheScreenAndTheCvars) {
    CvarValues cvars{};
    cvars.ui_margin = 5;
    cvars.navwidth = 220;
    cvars.navheight = 120;
    cvars.chatwidth = 400;
    cvars.chatheight = 200;
    cvars.netwidth = 400;
    cvars.ftimeheight = 150;
    cvars.timerthick = 1;
    struct Case {
        int width, height;
        bool navcenter;
        int timersize;
        UiWindowPlace places[UI_LAYOUT_WINDOWS];
    };
    // Timer heights with timerthick 1: 720 high 2*40 + 2*24 + 3 = 131, 1080 high
    // 2*60 + 2*36 + 3 = 195; timersize 1 gives s = 30, raised to 240: 2*13 + 2*8 + 3 = 45.
    const Case cases[] = {
        {1280, 720, false, 0,
         {{0, 220, 120, 1055, 595}, {4, 1270, 150, 5, 5}, {3, 400, 720 - 15 - 131 - 200, 5, 136},
          {1, 400, 200, 5, 515}, {2, 630, 660, 325, 30}, {8, 300, 100, 490, 310}, {9, 300, 100, 490, 310}}},
        {1920, 1080, true, 0,
         {{0, 220, 120, 850, 955}, {4, 1910, 150, 5, 5}, {3, 400, 1080 - 15 - 195 - 200, 5, 200},
          {1, 400, 200, 5, 875}, {2, 1100, 1020, 410, 30}, {8, 300, 100, 810, 490}, {9, 300, 100, 810, 490}}},
        {640, 480, false, 1,
         {{0, 220, 120, 415, 355}, {4, 630, 150, 5, 5}, {3, 400, 480 - 15 - 45 - 200, 5, 50},
          {1, 400, 200, 5, 275}, {2, 630, 420, 5, 30}, {8, 300, 100, 170, 190}, {9, 300, 100, 170, 190}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        cvars.navcenter = c.navcenter;
        cvars.timersize = c.timersize;
        UiWindowPlace places[UI_LAYOUT_WINDOWS];
        ui_layout_compute(cvars, c.width, c.height, places);
        for (int i = 0; i < UI_LAYOUT_WINDOWS; ++i) {
            // Adds the window id to the size trace above, so a failed number names both the screen
            // and the window.
            SCOPED_TRACE(c.places[i].window);
            EXPECT_EQ(places[i].window, c.places[i].window);
            EXPECT_EQ(places[i].width, c.places[i].width);
            EXPECT_EQ(places[i].height, c.places[i].height);
            EXPECT_EQ(places[i].x, c.places[i].x);
            EXPECT_EQ(places[i].y, c.places[i].y);
        }
    }
    // A thickness of 0 is derived from the height, here 1400 / 700 + 1 = 3, and counts three times
    // in the sum.
    EXPECT_EQ(ui_timer_height(0, 0, 1400), 2 * 77 + 2 * 46 + 3 * 3);  // k = 1400 / 700 + 1
    // Size 10 at 30 per step gives 300, which is above the minimum of 240 and stays as it is;
    // thickness 2 adds 3 * 2 = 6.
    EXPECT_EQ(ui_timer_height(10, 2, 480), 2 * 16 + 2 * 10 + 6);    // s = 300
}

UiMessage log_line(int panel, const char* text) {
    UiMessage message = ui_message(MESSAGE_LOG_WINDOW, panel, UI_IN_LOG_LINE);
    ui_payload_set(&message, log_record_make(0, "", text));
    return message;
}

// Once the relayout has been met, the log lines behind it are dropped for the rest of that drain,
// for panel 0 and panel 1 alike. Messages of other kinds still arrive, which the refresh for panel
// 3 at the end of the queue shows.
TEST_F(UiTest, DrainDropsLogLinesAfterARelayoutAndRestylesFirst) {
    ui_post(log_line(0, "before"));
    ui_post_request(UI_ANY, UI_ANY, UI_REQ_RELAYOUT);
    ui_post(log_line(0, "after"));
    ui_post(log_line(1, "after"));
    ui_post_request(2, 3, UI_REQ_REFRESH);
    Strings panels = drain();
    EXPECT_EQ(restyles(), 1);
    EXPECT_EQ(panels.front(), "0:kind1");
    EXPECT_EQ(std::count(panels.begin(), panels.end(), "0:kind1"), 1);
    EXPECT_EQ(std::count(panels.begin(), panels.end(), "1:kind1"), 0);
    EXPECT_EQ(panels.back(), "3:req15/0");
    // A new drain shows log lines again; a window size drops those behind it too.
    // (No tab font here, so the bar takes no height.)
    ui_post(log_line(1, "next"));
    // The new size makes both panels of window 1 rebuild at 300x100, and the log line queued
    // behind it is lost, while the one ahead of it is delivered.
    ui_post(window_rect(UI_IN_WINDOW_SIZE, 1, 300, 100));
    ui_post(log_line(1, "dropped"));
    EXPECT_EQ(drain(), (Strings{"1:kind1", "0:rebuild 300x100", "1:rebuild 300x100"}));
}

TEST_F(UiTest, CvarsShowAndHideTheirWindowsAndRelayout) {
    run("chat 0");
    // Setting the cvar is not enough for the check: the window state is read after a drain has
    // handled the queued messages.
    drain();
    EXPECT_FALSE(wm_find_window(wm(), 1)->state & WINDOW_VISIBLE);
    run("chat 1");
    drain();
    EXPECT_TRUE(wm_find_window(wm(), 1)->state & WINDOW_VISIBLE);
    // Gives the layout a known screen, so the chat's new place can be computed: y = 720 - 5 - 250
    // = 465. Window 2 gets the same 630x660 as in the layout table for this size.
    ui_screen_resized(1280, 720);
    run("chatheight 250");
    drain();
    EXPECT_EQ(wm_find_window(wm(), 1)->height, 250);
    EXPECT_EQ(wm_find_window(wm(), 1)->y, 720 - 5 - 250);
    EXPECT_EQ(wm_find_window(wm(), 2)->width, 630);
    EXPECT_EQ(wm_find_window(wm(), 2)->height, 660);
}

TEST_F(UiTest, BeforeAnyWindowOnlyCreationsAreHandled) {
    // Restarts the interface so that it has no windows, then clears the journal of what the
    // fixture's own start left there.
    ui_stop();
    UiStart start;
    start.console = console.get();
    start.surfaces = &kFakeSurfaces;
    ASSERT_EQ(ui_start(start), 0);
    journal().events.clear();
    // The log line and the cancel request come before the first window and vanish without an
    // error. After the window and its panel exist, a line for the same panel is delivered, all
    // within one drain.
    ui_post(log_line(0, "early"));
    ui_post_request(UI_ANY, UI_ANY, UI_REQ_CANCEL);
    ui_post(create_window(1, 0, 10, 10));
    ui_post(create_panel(1, 0, "con"));
    ui_post(log_line(0, "late"));
    EXPECT_EQ(drain(), (Strings{"0:create0", "0:kind1"}));
    EXPECT_EQ(errors, "");
}

}  // namespace
