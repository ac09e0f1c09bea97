/*
 * Routes application events to the key maps, the program's flags and the hooks, and keeps the
 * choice of key map, the key lock and the cursor in step with the game. Everything works on one
 * file-level state, which dispatch_start fills and dispatch_stop clears; without a console the
 * calls do nothing. In a frame the lock and the key map are settled first and events come after,
 * so each event meets the map that fits the present mode and focus. Window events come back
 * through dispatch_app_event, the callback that window_poll calls.
 */
#include "platform/input_dispatch.h"

#include <cstring>

#include "base/app_state.h"
#include "base/charset.h"
#include "console/config.h"
#include "platform/window.h"
#include "platform/window_program.h"
#include "sim/game.h"

namespace {

DispatchState state;

int game_mode() { return state.hooks.game_mode ? state.hooks.game_mode(state.hooks.user) : GAME_MODE_PLAY; }

int run_end_state() {
    return state.hooks.run_end_state ? state.hooks.run_end_state(state.hooks.user) : RUN_END_NONE;
}

void run_end_ack() {
    if (state.hooks.run_end_ack) state.hooks.run_end_ack(state.hooks.user);
}

void text_input(bool on) {
    if (state.window) window_text_input(on);
}

// The program's state comes with the console; without one there is no
// replay to end the program on and no flags to set.
AppState* app() { return state.console ? state.console->app : nullptr; }

// The hook comes last in the condition, so it is asked only in a replay start with
// exit_after_replay set.
void end_replay_rule() {
    const AppState* a = app();
    if (a && a->start.start_mode == START_MODE_REC && a->start.exit_after_replay && state.hooks.replay_finished &&
        state.hooks.replay_finished(state.hooks.user)) {
        console_stop_running(state.console);
    }
}

// Holds the key bindings off after a run. The frame that starts the lock already counts against
// it: with deathdelay 0.5 and frames of 0.2 s the timer goes to 0.3, 0.1 and -0.1, and the keys
// return in the third frame.
void run_end_lock(float frame_time) {
    KeyMaps* maps = &state.console->keymaps;
    if (run_end_state() == RUN_END_JUST_ENDED) {
        if (state.key_lock == KEY_LOCK_NONE) {
            keymaps_set_enabled(maps, 0);
            state.key_lock = KEY_LOCK_RUN_END;
            state.lock_timer = state.console->cvars.deathdelay;
            if (state.hooks.set_run_end_state) state.hooks.set_run_end_state(state.hooks.user, RUN_END_LOCK_WAITING);
        } else {
            run_end_ack();  // a key capture holds the lock: no pause
        }
    }
    // A key capture has no timer; only dispatch_set_key_capture ends it.
    if (state.key_lock != KEY_LOCK_RUN_END) return;
    state.lock_timer -= frame_time;
    // Read again, since the hook above may have just changed it. RUN_END_NONE here means the game
    // has left the run end by itself, which ends the lock early and needs no acknowledgement.
    int pending = run_end_state();
    if (state.lock_timer > 0 && pending != RUN_END_NONE) return;
    state.key_lock = KEY_LOCK_NONE;
    if (pending == RUN_END_LOCK_WAITING) run_end_ack();
    keymaps_set_enabled(maps, 1);
}

char game_map(int mode) {
    switch (mode) {
    case GAME_MODE_REPLAY:
    case GAME_MODE_MERGE: return 'r';
    case GAME_MODE_FREE_CAMERA: return 'f';
    default: return 'p';
    }
}

// The key map's source past the game modes: the level editor.
constexpr int EDITOR_SOURCE = 100;

bool editing() { return state.hooks.editing && state.hooks.editing(state.hooks.user); }

// The editor wins over the game mode. Its number lies outside the modes 0..4, so entering or
// leaving the editor always counts as a change of source.
int map_source() { return editing() ? EDITOR_SOURCE : game_mode(); }

void select_game_map() {
    int source = map_source();
    keymaps_select(&state.console->keymaps, source == EDITOR_SOURCE ? 'e' : game_map(source));
    state.keymap_source = source;
}

// Acts only on changes of focus or source. While the interface has the focus, mode changes are not
// followed; losing the focus selects the map for whatever mode holds by then.
void select_key_map() {
    Console* console = state.console;
    bool focus = state.hooks.window_has_focus && state.hooks.window_has_focus(state.hooks.user);
    if (focus != console->ui_focus) {
        text_input(focus);
        if (focus) {
            keymaps_select(&console->keymaps, 'u');
        } else {
            state.keymap_source = -1;
            select_game_map();
        }
        console->ui_focus = focus;
    } else if (!focus && map_source() != state.keymap_source) {
        select_game_map();
    }
    // The pointer is there for the menus and the editor: hidden while
    // riding or watching, back as soon as a window of the interface has the
    // keys.
    const bool pointer = focus || editing();
    // cursor_shown starts at -1, which equals neither 0 nor 1, so the first frame with a window
    // always sets the cursor.
    if (state.window && int(pointer) != state.cursor_shown) {
        window_show_cursor(pointer);
        state.cursor_shown = pointer;
    }
}

void store_size(CvarValues* v, int width, int height) {
    // An invalid size leaves the last good one in the settings. Windowed and fullscreen sizes are
    // kept apart, so a resize in one does not change the other.
    if (!window_dimensions_valid(width, height)) return;
    (v->fullscreen ? v->width_full : v->width_win) = width;
    (v->fullscreen ? v->height_full : v->height_win) = height;
}

void capture_key(int scancode, int pressed) {
    if (state.key_lock != KEY_LOCK_CAPTURE || !state.hooks.post_captured_key) return;
    state.hooks.post_captured_key(state.hooks.user, scancode, keymaps_modifiers(&state.console->keymaps), pressed);
}

}  // namespace

void dispatch_start(Console* console, Window* window, const DispatchHooks* hooks) {
    // Starting afresh drops any lock, timer or map choice of an earlier session. The hooks are
    // copied, so the caller's struct may go, but what its user pointer refers to must last until
    // dispatch_stop.
    state = DispatchState{};
    state.console = console;
    state.window = window;
    if (hooks) state.hooks = *hooks;
    if (window) window_set_callback(window, dispatch_app_event, nullptr);
}

void dispatch_stop() {
    // Must come before the state is cleared, which forgets the window. The window has to exist
    // still, as its callback fields are written here.
    if (state.window) window_set_callback(state.window, nullptr, nullptr);
    state = DispatchState{};
}

const DispatchState& dispatch_state() { return state; }

void dispatch_set_key_capture(bool on) {
    if (!state.console) return;
    state.key_lock = on ? KEY_LOCK_CAPTURE : KEY_LOCK_NONE;
    keymaps_set_enabled(&state.console->keymaps, on ? 0 : 1);
}

ErrorCode dispatch_frame(bool poll_events, const AppEvent* event, float frame_time) {
    if (!state.console) return ERR_OK;
    end_replay_rule();
    run_end_lock(frame_time);
    // Must precede the events below: it also sets ui_focus, which decides whether typed text is
    // passed on.
    select_key_map();
    if (event) dispatch_app_event(*event, nullptr);
    if (poll_events && state.window) TRY(window_poll(state.window));
    AppEvent queued;
    while (state.console->app_events.pop(&queued)) dispatch_app_event(queued, nullptr);
    return ERR_OK;
}

ErrorCode dispatch_app_event(const AppEvent& event, void*) {
    Console* console = state.console;
    if (!console) return ERR_OK;
    switch (event.kind) {
    // Window key events always drive the key maps: there is no raw keyboard
    // path on this platform, so `rawinput` does not switch them off, and raw
    // key events never come.
    case APP_EVENT_KEY_DOWN: {
        // Looked up before the key maps get the event, because the binding it runs may switch the
        // current map or turn the maps off.
        const KeyMaps& maps = console->keymaps;
        const int modifiers = keymaps_modifiers(&maps);
        // A binding without modifiers counts as well, so a plain key's binding is found even while
        // Shift is held.
        state.key_was_bound = maps.current && keymaps_enabled(&maps) &&
                              (keymaps_get_binding(&maps, maps.current->id, event.args.a, modifiers) ||
                               keymaps_get_binding(&maps, maps.current->id, event.args.a, 0));
        keymaps_key_event(&console->keymaps, event.args.a, event.args.b ? KEY_STATE_REPEAT : KEY_STATE_DOWN);
        if (!event.args.b) capture_key(event.args.a, 1);
        break;
    }
    case APP_EVENT_KEY_UP:
        state.key_was_bound = false;  // a press's text comes before its release
        keymaps_key_event(&console->keymaps, event.args.a, KEY_STATE_UP);
        capture_key(event.args.a, 0);
        break;
    case APP_EVENT_TEXT:
        if (state.key_was_bound) {
            state.key_was_bound = false;
            break;
        }
        if (console->ui_focus && keymaps_enabled(&console->keymaps) && state.hooks.post_text) {
            char text[APP_EVENT_TEXT_SIZE + 1] = {};
            std::memcpy(text, event.text, APP_EVENT_TEXT_SIZE);  // terminated whatever the sender did
            // Converts in place. The result is never longer than its source: "é" is two bytes in
            // UTF-8 (C3 A9) and one in cp1252 (E9).
            cp1252_from_utf8(text, sizeof text, text);
            state.hooks.post_text(state.hooks.user, text);
        }
        break;
    case APP_EVENT_QUIT:
        console_stop_running(console);
        if (console->hooks.disconnect) console->hooks.disconnect(console->online);
        break;
    case APP_EVENT_RESIZE:
        // The size is stored before the hooks run, and the viewport changes before the layout.
        store_size(&console->cvars, event.args.a, event.args.b);
        if (state.hooks.viewport_resized) state.hooks.viewport_resized(state.hooks.user, event.args.a, event.args.b);
        if (state.hooks.layout) state.hooks.layout(state.hooks.user);
        break;
    case APP_EVENT_FOCUS_GAINED:
    case APP_EVENT_FOCUS_LOST:
        if (AppState* a = app()) a->run.window_focused = event.kind == APP_EVENT_FOCUS_GAINED;
        break;
    case APP_EVENT_MOUSE_MOVE:
        // A move has no button or wheel value, so its position sits in a and b; the other mouse
        // events carry the value in a and the position in c and d.
        if (state.hooks.pointer) state.hooks.pointer(state.hooks.user, event.kind, 0, event.args.a, event.args.b);
        break;
    case APP_EVENT_MOUSE_DOWN:
    case APP_EVENT_MOUSE_UP:
    case APP_EVENT_MOUSE_WHEEL:
        if (state.hooks.pointer) {
            state.hooks.pointer(state.hooks.user, event.kind, event.args.a, event.args.c, event.args.d);
        }
        break;
    default: break;  // raw keys
    }
    return ERR_OK;
}
