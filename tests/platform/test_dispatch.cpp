// The per-frame input dispatch on a whole console without a window: keys to
// the key maps, the key map for the game mode and the UI focus, quit, resize
// and focus events, typed text, the post-run key lock, the replay-end rule and
// the console's application event queue.
#include <gtest/gtest.h>

#include <string>

#include "platform/input_dispatch.h"
#include "platform_fixture.h"
#include "sim/game.h"

namespace {

using platform_test::ConsoleFixture;

// What the game and the user interface tell the dispatch, set by each test.
struct World {
    bool focus = false;
    int mode = GAME_MODE_PLAY;
    int run_end = RUN_END_NONE;
    int acks = 0;
    bool replay_finished = false;
    std::string texts;
    std::string resized;
    std::string captured;
    int layouts = 0;
    std::string pointer;
};

World& world(void* user) { return *static_cast<World*>(user); }

DispatchHooks hooks_for(World* w) {
    DispatchHooks h;
    h.user = w;
    h.window_has_focus = [](void* u) { return world(u).focus; };
    h.game_mode = [](void* u) { return world(u).mode; };
    h.run_end_state = [](void* u) { return world(u).run_end; };
    h.set_run_end_state = [](void* u, int s) { world(u).run_end = s; };
    h.run_end_ack = [](void* u) {
        world(u).run_end = RUN_END_NONE;
        world(u).acks++;
    };
    h.replay_finished = [](void* u) { return world(u).replay_finished; };
    h.viewport_resized = [](void* u, int width, int height) {
        world(u).resized += std::to_string(width) + "x" + std::to_string(height) + " ";
    };
    h.layout = [](void* u) { world(u).layouts++; };
    h.post_text = [](void* u, const char* text) { world(u).texts += text; };
    h.pointer = [](void* u, int kind, int value, int x, int y) {
        world(u).pointer += std::to_string(kind) + ":" + std::to_string(value) + "@" + std::to_string(x) + "," +
                            std::to_string(y) + " ";
    };
    h.post_captured_key = [](void* u, int scancode, int modifiers, int pressed) {
        world(u).captured += std::to_string(scancode) + "/" + std::to_string(modifiers) + "/" +
                             std::to_string(pressed) + " ";
    };
    return h;
}

class Dispatch : public ConsoleFixture {
protected:
    World w;

    void SetUp() override {
        ConsoleFixture::SetUp();
        DispatchHooks h = hooks_for(&w);
        dispatch_start(console.get(), nullptr, &h);
        run("bind p up +throttle");
        run("bind r up +fast16");
        run("bind f up +spyup");
        run("bind u up +cancel");
        run("bind prfu f2 spynext");
        app.run.running = true;
    }
    void TearDown() override {
        dispatch_stop();
        ConsoleFixture::TearDown();
    }
    void frame(const AppEvent* event = nullptr, float seconds = 0.01f) {
        ASSERT_EQ(dispatch_frame(true, event, seconds), 0);
    }
    void send(int kind, int a = 0, int b = 0) {
        AppEvent e = app_event_make(kind, a, b);
        frame(&e);
    }
    char current_map() const { return console->keymaps.current->id; }
};

TEST_F(Dispatch, KeysReachTheCurrentMapWithPressRepeatAndRelease) {
    frame();
    EXPECT_EQ(current_map(), 'p');
    send(APP_EVENT_KEY_DOWN, KEY_UP);
    send(APP_EVENT_KEY_DOWN, KEY_UP, 1);
    send(APP_EVENT_KEY_UP, KEY_UP);
    EXPECT_EQ(take_ran(), "+throttle -throttle");
    // A plain command runs on the press only.
    send(APP_EVENT_KEY_DOWN, KEY_F2);
    send(APP_EVENT_KEY_DOWN, KEY_F2, 1);
    send(APP_EVENT_KEY_UP, KEY_F2);
    EXPECT_EQ(take_ran(), "spynext");
    // There is no raw keyboard path here: `rawinput` leaves the window keys on
    // and raw events are not taken.
    run("rawinput 1");
    send(APP_EVENT_KEY_DOWN, KEY_UP);
    send(APP_EVENT_RAW_KEY_UP, KEY_UP);
    send(APP_EVENT_KEY_UP, KEY_UP);
    EXPECT_EQ(take_ran(), "+throttle -throttle");
}

TEST_F(Dispatch, KeyMapFollowsTheGameModeAndTheUiFocus) {
    struct Step {
        int mode;
        bool focus;
        char map;
    };
    const Step steps[] = {
        {GAME_MODE_PLAY, false, 'p'},   {GAME_MODE_REPLAY, false, 'r'}, {GAME_MODE_MERGE, false, 'r'},
        {GAME_MODE_FREE_CAMERA, false, 'f'}, {GAME_MODE_GHOST, false, 'p'}, {GAME_MODE_REPLAY, true, 'u'},
        {GAME_MODE_PLAY, true, 'u'},    {GAME_MODE_PLAY, false, 'p'},
    };
    for (const Step& step : steps) {
        w.mode = step.mode;
        w.focus = step.focus;
        frame();
        EXPECT_EQ(current_map(), step.map) << step.mode << " " << step.focus;
        EXPECT_EQ(console->ui_focus, step.focus);
    }
    // Holding Up while a window takes the focus releases the throttle; losing
    // the focus presses it again.
    send(APP_EVENT_KEY_DOWN, KEY_UP);
    w.focus = true;
    frame();
    w.focus = false;
    frame();
    EXPECT_EQ(take_ran(), "+throttle -throttle +cancel -cancel +throttle");
}

TEST_F(Dispatch, QuitResizeAndFocusEvents) {
    bool disconnected = false;
    console->online = &disconnected;  // what the disconnect hook is handed
    console->hooks.disconnect = [](void* online) { *static_cast<bool*>(online) = true; };
    send(APP_EVENT_FOCUS_LOST);
    EXPECT_FALSE(app.run.window_focused);
    send(APP_EVENT_FOCUS_GAINED);
    EXPECT_TRUE(app.run.window_focused);

    cvars->fullscreen = 0;
    send(APP_EVENT_RESIZE, 800, 600);
    EXPECT_EQ(cvars->width_win, 800);
    EXPECT_EQ(cvars->height_win, 600);
    cvars->fullscreen = 1;
    send(APP_EVENT_RESIZE, 1920, 1080);
    EXPECT_EQ(cvars->width_full, 1920);
    EXPECT_EQ(cvars->height_full, 1080);
    EXPECT_EQ(cvars->width_win, 800);
    send(APP_EVENT_RESIZE, -5, 200000);  // outside the cvars' range: not stored
    EXPECT_EQ(cvars->width_full, 1920);
    EXPECT_EQ(w.resized, "800x600 1920x1080 -5x200000 ");
    EXPECT_EQ(w.layouts, 3);

    send(APP_EVENT_MOUSE_DOWN, 1);
    EXPECT_TRUE(app.run.running);
    send(APP_EVENT_QUIT);
    EXPECT_FALSE(app.run.running);
    EXPECT_TRUE(disconnected);
    console->hooks = ConsoleHooks{};
}

TEST_F(Dispatch, TextReachesAFocusedWindowInTheProgramCharacterSet) {
    AppEvent text = app_event_make(APP_EVENT_TEXT);
    std::snprintf(text.text, sizeof text.text, "%s", "\xE2\x82\xAC\xC3\xA9\xE6\x97\xA5");
    frame(&text);
    EXPECT_EQ(w.texts, "");  // no window has the focus
    w.focus = true;
    frame(&text);
    EXPECT_EQ(w.texts, "\x80\xE9?");
    keymaps_set_enabled(&console->keymaps, 0);  // e.g. the post-run lock
    frame(&text);
    EXPECT_EQ(w.texts, "\x80\xE9?");
}

TEST_F(Dispatch, PostRunLockHoldsBindingsForTheDeathDelay) {
    run("deathdelay 0.5");
    send(APP_EVENT_KEY_DOWN, KEY_UP);
    EXPECT_EQ(take_ran(), "+throttle");
    w.run_end = RUN_END_JUST_ENDED;
    frame(nullptr, 0.2f);
    EXPECT_EQ(take_ran(), "-throttle");
    EXPECT_EQ(w.run_end, RUN_END_LOCK_WAITING);
    EXPECT_EQ(dispatch_state().key_lock, KEY_LOCK_RUN_END);
    frame(nullptr, 0.2f);
    EXPECT_EQ(keymaps_enabled(&console->keymaps), 0);
    frame(nullptr, 0.2f);  // 0.6 s: the lock ends, the run end is acknowledged
    EXPECT_EQ(keymaps_enabled(&console->keymaps), 1);
    EXPECT_EQ(w.acks, 1);
    EXPECT_EQ(dispatch_state().key_lock, KEY_LOCK_NONE);
    EXPECT_EQ(take_ran(), "+throttle");  // still held: pressed again

    // A run end acknowledged elsewhere (a new run) ends the lock at once.
    w.run_end = RUN_END_JUST_ENDED;
    frame(nullptr, 0.01f);
    w.run_end = RUN_END_NONE;
    frame(nullptr, 0.01f);
    EXPECT_EQ(keymaps_enabled(&console->keymaps), 1);
    EXPECT_EQ(w.acks, 1);
    EXPECT_EQ(take_ran(), "-throttle +throttle");
}

TEST_F(Dispatch, KeyCaptureTakesKeysFromTheBindingsAndSkipsThePostRunLock) {
    send(APP_EVENT_KEY_DOWN, KEY_UP);
    dispatch_set_key_capture(true);
    EXPECT_EQ(take_ran(), "+throttle -throttle");
    send(APP_EVENT_KEY_DOWN, KEY_LSHIFT);
    send(APP_EVENT_KEY_DOWN, KEY_F2);
    send(APP_EVENT_KEY_DOWN, KEY_F2, 1);  // repeats are not keys of their own
    send(APP_EVENT_KEY_UP, KEY_F2);
    EXPECT_EQ(w.captured, "225/2/1 59/2/1 59/2/0 ");  // the key state already counts the shift
    EXPECT_EQ(take_ran(), "");
    // A run that ends during the capture is acknowledged at once.
    w.run_end = RUN_END_JUST_ENDED;
    frame();
    EXPECT_EQ(w.acks, 1);
    EXPECT_EQ(dispatch_state().key_lock, KEY_LOCK_CAPTURE);
    send(APP_EVENT_KEY_UP, KEY_LSHIFT);
    dispatch_set_key_capture(false);
    EXPECT_EQ(take_ran(), "+throttle");  // Up is still held
    send(APP_EVENT_KEY_DOWN, KEY_F2);
    EXPECT_EQ(w.captured, "225/2/1 59/2/1 59/2/0 225/0/0 ");
    EXPECT_EQ(take_ran(), "spynext");
}

TEST_F(Dispatch, ReplayEndStopsTheProgramOnlyInRecModeWithExitOption) {
    w.replay_finished = true;
    frame();
    EXPECT_TRUE(app.run.running);
    app.start.start_mode = START_MODE_REC;
    frame();
    EXPECT_TRUE(app.run.running);
    app.start.exit_after_replay = true;
    w.replay_finished = false;
    frame();
    EXPECT_TRUE(app.run.running);
    w.replay_finished = true;
    frame();
    EXPECT_FALSE(app.run.running);
}

TEST_F(Dispatch, MouseEventsReachThePointerHook) {
    AppEvent move = app_event_make(APP_EVENT_MOUSE_MOVE, 10, 20);
    AppEvent down = app_event_make(APP_EVENT_MOUSE_DOWN, 1, 0, 11, 21);
    AppEvent up = app_event_make(APP_EVENT_MOUSE_UP, 3, 0, 12, 22);
    AppEvent wheel = app_event_make(APP_EVENT_MOUSE_WHEEL, -1, 0, 13, 23);
    for (const AppEvent* e : {&move, &down, &up, &wheel}) frame(e);
    EXPECT_EQ(w.pointer, "6:0@10,20 4:1@11,21 5:3@12,22 11:-1@13,23 ");
}

TEST_F(Dispatch, QueuedApplicationEventsAreHandledInOrder) {
    AppEvent down = app_event_make(APP_EVENT_KEY_DOWN, KEY_UP);
    AppEvent up = app_event_make(APP_EVENT_KEY_UP, KEY_UP);
    ASSERT_EQ(console->app_events.push(down), 0);
    ASSERT_EQ(console->app_events.push(up), 0);
    frame();
    EXPECT_EQ(take_ran(), "+throttle -throttle");
    EXPECT_TRUE(console->app_events.empty());
}

}  // namespace
