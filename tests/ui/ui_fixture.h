// The whole user interface without GL: a console with the UI commands and a
// few recording commands, both queues, and the windows of the program made
// of recording panels (wm_fixture.h), so a test sees which bindings ran and
// what each panel received once the input queue is drained.
#pragma once
#include <memory>

#include "base/app_state.h"
#include "base/console_out.h"
#include "base/message_log.h"
#include "console/cmd_config.h"
#include "console/config.h"
#include "platform/input_dispatch.h"
#include "sim/game.h"
#include "ui/ui_commands.h"
#include "ui/ui_core.h"
#include "ui/ui_dispatch.h"
#include "ui/ui_net.h"
#include "wm_fixture.h"

namespace ui_test {

using namespace wm_test;

// The list is a function-local static because record is a plain function with no test object to
// write to. It outlives a single test, so SetUp clears it.
inline std::vector<std::string>& ran() {
    static std::vector<std::string> seen;
    return seen;
}
inline std::vector<std::string>& shown() {  // console lines; "!" marks a notify channel
    static std::vector<std::string> lines;
    return lines;
}
// The sign comes from cs->pressed and not from the typed name: "+throttle" run while pressed is
// false is stored as "-throttle". A name without a sign, such as "spynext", is stored as it is.
inline void record(Csys* cs, int, const char* const* argv) {
    std::string name = argv[0];
    if (name[0] == '+' || name[0] == '-') name = (cs->pressed ? "+" : "-") + name.substr(1);
    ran().push_back(name);
}
inline void show_info(void*, const char* text, bool notify) { shown().push_back((notify ? "!" : "") + std::string(text)); }
// "bad key" is stored as "!error: bad key" with notify set and as "error: bad key" without it, so
// a test can tell errors from plain lines.
inline void show_error(void*, const char* text, bool notify) {
    shown().push_back((notify ? "!error: " : "error: ") + std::string(text));
}
inline const ConsoleOutput kShown = {nullptr, show_info, show_error};

// SetUp hands this to console_create. throttle is a hold command and spynext a plain one; both end
// in record, so ran() shows which of them a binding reached.
inline ErrorCode register_commands(Csys* cs) {
    TRY(console_register_headless_commands(cs));
    TRY(ui_register_commands(cs));
    TRY(csys_add_command(cs, "throttle", record, CMD_HOLD));
    return csys_add_command(cs, "spynext", record, 0);
}

// What the game tells the dispatch.
struct Game {
    int mode = GAME_MODE_PLAY;
    int run_end = RUN_END_NONE;
};
inline Game& game() {
    static Game g;
    return g;
}

// said holds the channel, a space and the text: "hi" sent to "#main" becomes "#main hi".
struct Net {
    bool connected = false;
    std::vector<std::string> said;
};
inline Net& net() {
    static Net n;
    return n;
}
inline int& restyles() {
    static int count = 0;
    return count;
}

class UiTest : public ::testing::Test {
protected:
    std::unique_ptr<Console> console = std::make_unique<Console>();
    AppState app;  // the start settings and run flags the console reads and sets
    std::string errors;

    // The resets come first because these statics are shared by the tests of one process, and the
    // steps further down already add to the journal.
    void SetUp() override {
        journal() = Journal{};
        game() = Game{};
        net() = Net{};
        restyles() = 0;
        ran().clear();
        shown().clear();
        ASSERT_EQ(log_init(), 0);
        log_add_callback(LOG_ERROR, collect_log, &errors);
        ASSERT_EQ(ui_input_start(), 0);
        ASSERT_EQ(ui_output_start(), 0);
        console_output_set(&kShown);
        // Static because the console is given its address. The copy from cvar_hooks_pending is
        // made once per process, while ui_set_cvar_hooks runs again for each test.
        static CvarHooks hooks = *cvar_hooks_pending();
        ui_set_cvar_hooks(&hooks);
        console->hooks.cvar_hooks = &hooks;
        console->app = &app;
        ASSERT_EQ(console_create(console.get(), register_commands), 0);
        console->ui_focus = true;  // as the console start-up leaves it

        // The lambdas capture nothing and ignore their user pointer; they go through game(), so a
        // test changes what the dispatch sees by assigning to game().
        static DispatchHooks game_hooks;
        game_hooks.game_mode = [](void*) { return game().mode; };
        game_hooks.run_end_state = [](void*) { return game().run_end; };
        game_hooks.set_run_end_state = [](void*, int state) { game().run_end = state; };
        game_hooks.run_end_ack = [](void*) { game().run_end = RUN_END_NONE; };
        UiStart start;
        start.console = console.get();
        start.game_hooks = &game_hooks;
        start.surfaces = &kFakeSurfaces;
        start.rebuild_styles = [] { ++restyles(); };
        ASSERT_EQ(ui_start(start), 0);
        static const UiNetHooks net_hooks = {
            nullptr, [](void*) { return net().connected; },
            [](void*, const char* text, const char* channel) { net().said.push_back(std::string(channel) + " " + text); }};
        ui_set_net_hooks(&net_hooks);

        // The windows of the program that the tests need.
        ui_post(create_window(1, WINDOW_TABBED | WINDOW_FOCUS_AWARE, 400, 200));
        // A panel names its window by id, so the window's message is queued ahead of it.
        ui_post(create_panel(1, 0, "con", "Console"));
        ui_post(create_panel(1, 1, "chat", "#main"));
        ui_post(create_window(2, 0, 630, 660));
        ui_post(create_panel(2, 3, "main", "Main menu"));
        ui_post(create_panel(2, 6, "ctrl", "Controls"));
        ui_post(create_window(3, WINDOW_TABBED | WINDOW_FOCUS_AWARE | WINDOW_TITLE_INACTIVE, 400, 300));
        ui_post(create_panel(3, 13, "kuski", "Players online", "Players"));
        ui_post(create_window(5, 0, 1, 1));
        ui_post(create_panel(5, 26, "", "Notification"));
        // Takes the events of the set-up out of the journal, so that a test's first drain shows
        // what the test itself caused.
        drain();
        app.run.running = true;
    }
    void TearDown() override {
        // The interface stops before the console it was given is destroyed, and the log goes last,
        // while errors is still alive to collect into.
        ui_set_net_hooks(nullptr);
        ui_stop();
        console_destroy(console.get());
        console_output_set(nullptr);
        ui_input_stop();
        ui_output_stop();
        log_free();
    }
    WindowManager& wm() { return *ui_window_manager(); }
    // The panels' view: what they received in this drain.
    std::vector<std::string> drain() {
        // The swap empties the journal, so two drains in a row never return the same event twice.
        ui_drain_messages();
        std::vector<std::string> events;
        events.swap(journal().events);
        return events;
    }
    void run(const std::string& line) { csys_execute(&console->csys, line.c_str(), true, CSYS_SOURCE_NORMAL); }
    std::vector<std::string> take_ran() {
        std::vector<std::string> out;
        out.swap(ran());
        return out;
    }
    int focused_id() {
        // wm_focused_window gives an index, not an id, and a negative one when no window has the
        // focus.
        int index = wm_focused_window(wm());
        return index < 0 ? -1 : wm_window_at(wm(), index)->id;
    }
    // ASSERT_EQ returns from the function it stands in, so a failure here ends frame and marks the
    // test failed, but the caller goes on.
    void frame(const AppEvent* event = nullptr, float seconds = 0.01f) {
        ASSERT_EQ(ui_dispatch(false, event, seconds), 0);
    }
};

}  // namespace ui_test
