// The UI commands (each one's message on the input queue), the screen
// layout, and the drain of the input queue into the windows.
#include "ui/ui_layout.h"
#include "ui/ui_scale.h"
#include "render/scene_settings.h"
#include "console/cvar_table.h"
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
    app.start.start_mode = START_MODE_LEV;
    csys_set_disabled_mask(&console->csys, uint16_t(app_disabled_command_mask(app.start)));
    EXPECT_EQ(posted("focus main"), Strings{});
    EXPECT_EQ(posted("focuslast"), Strings{});
    EXPECT_EQ(posted("cancel"), Strings{"-1,-1 req1/0"});
}

TEST(UiLayout, WindowsForTheScreenAndTheCvars) {
    CvarValues cvars{};
    cvars.ui_margin = 5;
    cvars.ui_scale = 1.0f;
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
    // 1080 rows are drawn at 150 %: margins 8, the navigator 330 x 180.
    const Case cases[] = {
        {1280, 720, false, 0,
         {{0, 220, 120, 1055, 595}, {4, 1270, 150, 5, 5}, {3, 256, 394, 5, 136},
          {1, 400, 180, 5, 535}, {2, 748, 394, 266, 136}, {8, 360, 110, 460, 305}, {9, 360, 110, 460, 305}}},
        {1920, 1080, true, 0,
         {{0, 330, 180, 795, 892}, {4, 1904, 225, 8, 8}, {3, 384, 591, 8, 203},
          {1, 600, 270, 8, 802}, {2, 1120, 591, 400, 203}, {8, 540, 165, 690, 458}, {9, 540, 165, 690, 458}}},
        // Too narrow for a settings box beside the online column: the
        // menus take the width (the column goes under their backdrop).
        {640, 480, false, 1,
         {{0, 213, 96, 422, 379}, {4, 630, 120, 5, 5}, {3, 128, 324, 5, 50},
          {1, 400, 96, 5, 379}, {2, 630, 324, 5, 50}, {8, 360, 110, 140, 185}, {9, 360, 110, 140, 185}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        cvars.navcenter = c.navcenter;
        cvars.timersize = c.timersize;
        UiWindowPlace places[UI_LAYOUT_WINDOWS];
        ui_layout_compute(cvars, c.width, c.height, places);
        for (int i = 0; i < UI_LAYOUT_WINDOWS; ++i) {
            SCOPED_TRACE(c.places[i].window);
            EXPECT_EQ(places[i].window, c.places[i].window);
            EXPECT_EQ(places[i].width, c.places[i].width);
            EXPECT_EQ(places[i].height, c.places[i].height);
            EXPECT_EQ(places[i].x, c.places[i].x);
            EXPECT_EQ(places[i].y, c.places[i].y);
        }
    }
    EXPECT_EQ(ui_timer_height(0, 0, 1400), 2 * 77 + 2 * 46 + 3 * 3);  // k = 1400 / 700 + 1
    EXPECT_EQ(ui_timer_height(10, 2, 480), 2 * 16 + 2 * 10 + 6);    // s = 300
}

// At every common size and scale the navigator, the chat and console, the
// online column and the menus each have their own part of the screen, the
// menus below the timer, all on the screen. Only where no settings box fits
// beside the online column do the menus take the width over it (it is then
// drawn under their backdrop).
TEST(UiLayout, NoWindowCoversAnotherAtAnySize) {
    const int sizes[][2] = {{640, 480}, {800, 600}, {1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    for (float scale : {1.0f, 0.5f, 2.0f}) {
        for (bool navcenter : {false, true}) {
            for (const auto& size : sizes) {
                const int w = size[0], h = size[1];
                SCOPED_TRACE(testing::Message() << w << "x" << h << " ui_scale " << scale << " navcenter " << navcenter);
                CvarValues cvars = cvar_defaults();
                cvars.ui_scale = scale;
                cvars.navcenter = navcenter;
                UiWindowPlace p[UI_LAYOUT_WINDOWS];
                ui_layout_compute(cvars, w, h, p);
                // nav, online column, chat, menus
                const UiWindowPlace* kept[] = {&p[0], &p[2], &p[3], &p[4]};
                for (const UiWindowPlace* a : kept) {
                    EXPECT_GE(a->x, 0);
                    EXPECT_GE(a->y, 0);
                    EXPECT_LE(a->x + a->width, w) << "window " << a->window;
                    EXPECT_LE(a->y + a->height, h) << "window " << a->window;
                    for (const UiWindowPlace* b : kept) {
                        if (a == b) continue;
                        const bool narrow = w - 2 * (p[2].width + 2 * ui_scaled(cvars.ui_margin, ui_scale_percent(scale, h))) <
                                            ui_scaled(UI_MENUS_MIN_WIDTH, ui_scale_percent(scale, h));
                        if (narrow && a->window + b->window == 5 && (a->window == 2 || b->window == 2)) continue;
                        const bool apart = a->x + a->width <= b->x || b->x + b->width <= a->x ||
                                           a->y + a->height <= b->y || b->y + b->height <= a->y;
                        EXPECT_TRUE(apart) << "windows " << a->window << " and " << b->window;
                    }
                }
                EXPECT_GE(p[4].y, ui_timer_height(cvars.timersize, cvars.timerthick, h));
                // At the scale of the window's height, the main menu fits: at
                // 100 % its title takes 3 + 6 + 28 + 6 rows, its ten unspaced
                // rows of 21 and their margins 220, the gap under them 6.
                if (scale == 1.0f) {
                    EXPECT_GE(p[4].height, 269 * ui_scale_percent(scale, h) / 100) << "menus " << p[4].height;
                }
            }
        }
    }
}

TEST(UiScale, FollowsTheWindowHeightAndTheSetting) {
    struct Case {
        float ui_scale;
        int height;
        int percent;
    } cases[] = {
        {1.0f, 0, 100},    {1.0f, 480, 100},  {1.0f, 720, 100},  {1.0f, 900, 125},  {1.0f, 1080, 150},
        {1.0f, 1440, 200}, {1.0f, 2160, 300}, {0.5f, 2160, 150}, {2.0f, 1080, 300}, {4.0f, 2160, 400},
        {0.5f, 480, 100},  {1.2f, 720, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ui_scale << " at " << c.height);
        EXPECT_EQ(ui_scale_percent(c.ui_scale, c.height), c.percent);
    }
    EXPECT_EQ(ui_scaled(5, 150), 8);
    EXPECT_EQ(ui_scaled(1, 100), 1);
    EXPECT_EQ(ui_scaled(1, 125), 1);
    EXPECT_EQ(ui_scaled(0, 400), 0);
    EXPECT_EQ(ui_scaled(220, 300), 660);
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
    drain();
    EXPECT_FALSE(wm_find_window(wm(), 1)->state & WINDOW_VISIBLE);
    run("chat 1");
    drain();
    EXPECT_TRUE(wm_find_window(wm(), 1)->state & WINDOW_VISIBLE);
    ui_screen_resized(1280, 720);
    run("chatheight 100");
    drain();
    EXPECT_EQ(wm_find_window(wm(), 1)->height, 100);
    EXPECT_EQ(wm_find_window(wm(), 1)->y, 720 - 5 - 100);
    // The menus: centred clear of the online column (a fifth of the width),
    // between the timer (131 high) and the navigator's band (120).
    EXPECT_EQ(wm_find_window(wm(), 2)->width, 1280 - 2 * (256 + 10));
    EXPECT_EQ(wm_find_window(wm(), 2)->height, 720 - 136 - 120 - 10);
    // ui_scale is a style: the windows follow it too (150 % on 720 rows,
    // where a settings box no longer fits beside the online column: the
    // menus take the width).
    run("ui_scale 1.5");
    drain();
    EXPECT_EQ(wm_find_window(wm(), 2)->width, 1280 - 2 * 8);
    EXPECT_EQ(wm_find_window(wm(), 1)->height, 150);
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
