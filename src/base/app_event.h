// The application event: the window system's events translated into the
// program's own fixed 36-byte record, so the rest of the program (key maps,
// dispatch, the application event queue) never sees the window system.
#pragma once
#include <cstdint>

enum AppEventKind : int {
    APP_EVENT_KEY_DOWN = 1,  // a: scancode, b: 1 for an auto-repeat
    APP_EVENT_KEY_UP = 2,    // a: scancode, b: repeat flag
    APP_EVENT_TEXT = 3,      // text: UTF-8, NUL-terminated
    APP_EVENT_MOUSE_DOWN = 4,  // a: button, c, d: x, y
    APP_EVENT_MOUSE_UP = 5,    // a: button, c, d: x, y
    APP_EVENT_MOUSE_MOVE = 6,  // a, b: x, y
    APP_EVENT_QUIT = 7,        // the window was closed
    APP_EVENT_RESIZE = 8,      // a, b: new width, height
    APP_EVENT_FOCUS_GAINED = 9,
    APP_EVENT_FOCUS_LOST = 10,
    APP_EVENT_MOUSE_WHEEL = 11,  // a: steps (up positive), c, d: x, y of the pointer
    // Keys read past the window system, where a platform has such a path.
    APP_EVENT_RAW_KEY_DOWN = 1000,
    APP_EVENT_RAW_KEY_UP = 1001,
};

constexpr int APP_EVENT_TEXT_SIZE = 32;

struct AppEventArgs {
    int32_t a;
    int32_t b;
    int32_t c;  // the pointer's position for the mouse events
    int32_t d;
};

struct AppEvent {
    int32_t kind;
    // The text comes first so that an empty initialiser zeroes all 32 bytes.
    union {
        char text[APP_EVENT_TEXT_SIZE];
        AppEventArgs args;
    };
};
static_assert(sizeof(AppEvent) == 36);

inline AppEvent app_event_make(int kind, int a = 0, int b = 0, int c = 0, int d = 0) {
    AppEvent event{};
    event.kind = kind;
    event.args = {a, b, c, d};
    return event;
}
