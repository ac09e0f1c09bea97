// The per-frame input dispatch: application events (from the window, from
// the caller, from the console's application event queue) go to the key maps
// and the program's flags; the current key map follows the game mode and the
// keyboard focus of the user interface; key bindings pause for `deathdelay`
// seconds after a run ends; a replay that has ended stops the program with -o.
//
// The user interface and the game reach it through hooks, so it runs (and is
// tested) with or without them: with no focus hook no window ever has the
// focus, with no game hooks the game is taken to be playing a level.
#pragma once
#include "base/app_event.h"
#include "base/errors.h"

struct Console;
struct Window;

struct DispatchHooks {
    void* user = nullptr;
    // A user-interface window has the keyboard focus.
    bool (*window_has_focus)(void* user) = nullptr;
    // The game: its mode (0..4), the run-end state and its acknowledgement,
    // and whether every replay shown has stopped.
    int (*game_mode)(void* user) = nullptr;
    int (*run_end_state)(void* user) = nullptr;
    void (*set_run_end_state)(void* user, int state) = nullptr;
    void (*run_end_ack)(void* user) = nullptr;
    bool (*replay_finished)(void* user) = nullptr;
    // The drawable size changed: the renderer's viewport, then the layout.
    void (*viewport_resized)(void* user, int width, int height) = nullptr;
    void (*layout)(void* user) = nullptr;
    // Typed text, already in the program's character set, for the focused
    // window.
    void (*post_text)(void* user, const char* text) = nullptr;
    // A key while the key capture is on (the controls panel waiting for a
    // key): pressed 1 or released 0, with the modifiers held then.
    void (*post_captured_key)(void* user, int scancode, int modifiers, int pressed) = nullptr;
    // The mouse: an APP_EVENT_MOUSE_* kind, its button (down, up) or wheel
    // steps (up positive), and the pointer's position in window pixels.
    void (*pointer)(void* user, int kind, int value, int x, int y) = nullptr;
    // The level editor is on screen: with no window focused its key map
    // ('e') is current and the pointer shows.
    bool (*editing)(void* user) = nullptr;
};

enum : int { KEY_LOCK_NONE = 0, KEY_LOCK_RUN_END = 1, KEY_LOCK_CAPTURE = 2 };

struct DispatchState {
    Console* console = nullptr;
    Window* window = nullptr;  // may be null (no window system: nothing to poll)
    DispatchHooks hooks;
    int keymap_source = -1;  // the game mode the current key map was chosen for
    int key_lock = KEY_LOCK_NONE;
    float lock_timer = 0;  // seconds left of the post-run lock
    int cursor_shown = -1;  // the pointer is shown (1), hidden (0), not set yet (-1)
    // The last key pressed ran a binding of the current map: the text the
    // window system makes of that same press is not typed (the console key
    // opens the console from a menu without a "`" in its line).
    bool key_was_bound = false;
};

// Takes the console and window (which becomes the sender of the events:
// its callback is set to dispatch_app_event). hooks may be null.
void dispatch_start(Console* console, Window* window, const DispatchHooks* hooks);
void dispatch_stop();
const DispatchState& dispatch_state();

// One frame's dispatch: the replay-end rule, the post-run lock (frame_time
// seconds pass), the key map, then `event` if given, the window's events when
// poll_events is set, and the console's application event queue.
[[nodiscard]] ErrorCode dispatch_frame(bool poll_events, const AppEvent* event, float frame_time);
// Handles one application event; always ERR_OK (the type fits the window's
// event callback).
ErrorCode dispatch_app_event(const AppEvent& event, void* user);

// The key capture of the controls panel: while on, key bindings are off and
// every key press (not its repeats) and release goes to post_captured_key.
void dispatch_set_key_capture(bool on);
