/*
 * Checks what ui_create leaves on the UI input queue; no window manager acts on it here, so the
 * messages themselves are the result. create() starts the interface in a given mode, and drain()
 * sorts the posted messages into a Posted that the tests compare with literal ids, titles and
 * requests. The queues and the console belong to the fixture and must exist before ui_create and
 * outlast ui_destroy. Since drain() empties the queue, a second call returns only what was posted
 * in between, which the dialog test relies on. The last test starts with a real level and reads
 * the queue itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/ui_queue.h"
#include "console/config.h"
#include "sim/game.h"
#include "ui/panel.h"
#include "ui/panel_ids.h"
#include "ui/ui_create.h"
#include "ui/window_manager.h"

namespace {

// What ui_create put on the UI input queue, by message kind.
struct Posted {
    std::vector<std::pair<int, int>> windows;  // id, style bits
    std::vector<int> panels;                   // ids in creation order
    std::map<int, std::string> names, titles, short_titles;
    std::map<int, int> panel_window;
    // A window that got no show request has no entry, so comparing whole maps tells a hidden
    // window (0) from one that was never mentioned.
    std::map<int, int> shown;  // window: the last show request's argument
    std::vector<std::string> focus_names;
    std::vector<std::string> requests;  // other requests "window:panel:code:argument"
};

// Pops until the queue is empty. Kinds without a branch here are discarded unseen, so a test that
// needs one, such as UI_IN_TITLE, has to pop the queue itself.
Posted drain() {
    Posted p;
    UiMessage m;
    while (ui_input_pop(&m)) {
        if (m.kind == UI_IN_CREATE_WINDOW) {
            auto w = ui_payload_get<UiCreateWindowPayload>(m);
            p.windows.push_back({w.window, w.flags});
        } else if (m.kind == UI_IN_CREATE_PANEL) {
            auto c = ui_payload_get<UiCreatePanelPayload>(m);
            p.panels.push_back(c.panel);
            p.names[c.panel] = c.name;
            p.titles[c.panel] = c.title;
            p.short_titles[c.panel] = c.short_title;
            p.panel_window[c.panel] = c.window;
        } else if (m.kind == UI_IN_FOCUS_NAME) {
            p.focus_names.push_back(reinterpret_cast<const char*>(m.payload));
        } else if (m.kind == UI_IN_REQUEST) {
            auto r = ui_payload_get<UiRequestPayload>(m);
            // Show requests are keyed by window and a later one overwrites an earlier one, so
            // shown holds the final state; other requests keep their order and their duplicates.
            if (r.code == UI_REQ_SHOW_WINDOW)
                p.shown[m.window] = r.argument;
            else
                p.requests.push_back(std::to_string(m.window) + ":" + std::to_string(m.panel) + ":" +
                                     std::to_string(r.code) + ":" + std::to_string(r.argument));
        }
        // The strings were copied into std::string above, so nothing in p points into the message
        // being discarded.
        ui_message_discard(m);
    }
    return p;
}

class UiCreate : public ::testing::Test {
protected:
    void SetUp() override {
        // The queues come first because ui_create posts to them. Any result up to 0 passes; after
        // a fatal failure here GoogleTest skips the test body but still runs TearDown.
        ASSERT_LE(ui_input_start(), 0);
        ASSERT_LE(ui_output_start(), 0);
        ASSERT_LE(console_create(&console_, nullptr), 0);
        context_.console = &console_;
    }
    void TearDown() override {
        // Some tests have already called ui_destroy, so this can be a second call and has to be
        // harmless. It precedes console_destroy because the interface has hooks in the console.
        ui_destroy();
        console_destroy(&console_);
        ui_output_stop();
        ui_input_stop();
    }
    Posted create(int mode) {
        StartSettings start;
        start.start_mode = mode;
        start.start_path = mode == START_MODE_NONE ? nullptr : "x.lev";
        // The windows and panels are posted whatever the answer (x.lev is no
        // file): what was posted is what these tests read.
        (void)ui_create(start, context_);
        return drain();
    }
    Console console_;
    UiCreateContext context_;
};

TEST_F(UiCreate, WindowsAndPanelsInTableOrder) {
    Posted p = create(START_MODE_NONE);
    const std::vector<std::pair<int, int>> windows = {{0, WINDOW_OVER_SCREEN}, {1, 3}, {2, 0}, {3, 11}, {4, 0},
                                                      {5, 0}, {6, 0}, {7, 0}, {8, 4}, {9, 4}};
    EXPECT_EQ(p.windows, windows);
    // The ids 0 to 31 occur once each but not in numeric order; the vector comparison fixes the
    // order of creation, from 2 to 31.
    const std::vector<int> panels = {2, 25, 13, 17, 19, 23, 21, 15, 0, 1, 3, 4, 5, 6, 7, 10,
                                     8, 9, 11, 12, 14, 18, 20, 24, 22, 16, 26, 27, 28, 29, 30, 31};
    EXPECT_EQ(p.panels, panels);
    EXPECT_EQ(p.names[PNL_CONNECT], "connect");
    EXPECT_EQ(p.panel_window[PNL_CONNECT], WND_MENU);
    EXPECT_EQ(p.names[PNL_OFFLINE], "offline");
    EXPECT_EQ(p.titles[PNL_PACKS], "Select LGR");
    EXPECT_EQ(p.short_titles[PNL_BTIMES], "Best");
    EXPECT_EQ(p.short_titles[PNL_CONSOLE], "Console");  // the title when there is no short one
    EXPECT_EQ(p.titles[PNL_PROMPT], "Select dialog");
    EXPECT_EQ(p.titles[PNL_QUESTION], "Input dialog");
    EXPECT_EQ(p.panel_window[PNL_QUEUE2], WND_MENU);
    EXPECT_EQ(p.panel_window[PNL_GFX], WND_GFX);
}

struct StartCase {
    int mode;
    int nav, chat, ftime;  // cvars
    std::map<int, int> shown;
    bool main_menu;
};

// Windows 0, 1 and 4 follow their cvars; window 2 shows in an ordinary start
// only, with the main menu focused on the entry for the last level source.
TEST_F(UiCreate, StartModesDecideTheWindowsShown) {
    const StartCase cases[] = {
        {START_MODE_NONE, 1, 1, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}, true},
        {START_MODE_NONE, 0, 0, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}, true},
        {START_MODE_LEV, 1, 1, 0, {{0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}, false},
        {START_MODE_REC, 0, 1, 1, {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 1}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}, false},
    };
    for (const StartCase& c : cases) {
        // The cvars must be set before create(), which turns them into show requests. In the
        // second case nav 0, chat 0 and ftime 1 give windows 0 and 1 the argument 0 and window 4
        // the argument 1.
        console_.cvars.nav = c.nav;
        console_.cvars.chat = c.chat;
        console_.cvars.ftime = c.ftime;
        Posted p = create(c.mode);
        EXPECT_EQ(p.shown, c.shown) << "mode " << c.mode;
        EXPECT_EQ(p.focus_names, c.main_menu ? std::vector<std::string>{"main"} : std::vector<std::string>{});
        // The chat is made the current panel of its window.
        EXPECT_EQ(p.requests.front(), "1:1:17:0");
        bool row_selected = false;
        // Where this request stands among the others is left open, so the whole list is searched
        // for window 2, panel 3, code 5, argument 0.
        for (const std::string& r : p.requests) row_selected |= r == "2:3:5:0";  // internal levels
        EXPECT_EQ(row_selected, c.main_menu);
        ui_destroy();
    }
}

TEST_F(UiCreate, PromptsAndQuestionsOfTheConsoleOpenTheDialogs) {
    // The result is dropped, but the call also empties the queue, so the next drain() holds only
    // what the prompt posted.
    create(START_MODE_NONE);
    // Fatal checks, because the test goes on to call through both pointers.
    ASSERT_NE(console_.hooks.ask_text, nullptr);
    ASSERT_NE(console_.hooks.ask_choice, nullptr);
    console_.hooks.ask_text(nullptr, "Enter level name:", "", "lev \"%s\"", 16, "abc", false);
    Posted p = drain();
    EXPECT_EQ(p.shown[WND_PROMPT], 1);
    EXPECT_EQ(p.requests, std::vector<std::string>{"8:29:10:0"});
    const ChoiceOption options[] = {{"Yes", "deleterec \"a\" y"}, {"No", nullptr}};
    console_.hooks.ask_choice(nullptr, "Delete replay: a?", options, 2, 1);
    p = drain();
    EXPECT_EQ(p.shown[WND_QUESTION], 1);
    EXPECT_EQ(p.requests, std::vector<std::string>{"9:30:10:0"});
    // The console outlives the interface, so a hook left set would let it call into an interface
    // that is gone.
    ui_destroy();
    EXPECT_EQ(console_.hooks.ask_text, nullptr);
}

// The start level is loaded before the panels exist; the play menu still gets
// its title line, so ending the first run shows the level's name.
TEST_F(UiCreate, PlayMenuTitledWithTheLevelLoadedAtStart) {
    GameSettings settings;
    Game* game = nullptr;
    ASSERT_LE(game_init(&game, &settings), 0);
    // The start level is loaded during ui_create, so the game must be attached before that call.
    console_.game = game;
    StartSettings start;
    start.start_mode = START_MODE_LEV;
    start.start_path = VURIX_SOURCE_DIR "/tests/cli/data/shortflat.lev";
    ASSERT_TRUE(ui_create(start, context_));
    std::vector<std::string> titles;
    UiMessage m;
    while (ui_input_pop(&m)) {
        if (m.kind == UI_IN_TITLE && m.window == WND_MENU && m.panel == PNL_PLAY)
            titles.push_back(reinterpret_cast<const char*>(m.payload));
        ui_message_discard(m);
    }
    // Detached before the game is destroyed, so that TearDown does not meet a console pointing at
    // a freed game. Both steps precede the fatal assertion, which would otherwise return early and
    // skip them.
    console_.game = nullptr;
    game_destroy(game);
    ASSERT_FALSE(titles.empty());
    // The panel may be titled more than once; the last title is the one that stands.
    EXPECT_NE(titles.back().find("shortflat"), std::string::npos) << titles.back();
}

}  // namespace
