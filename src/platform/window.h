// The program's window and its OpenGL context, opened through SDL, and the
// translation of the window system's events into application events, which
// are handed one by one to the window's event callback.
#pragma once
#include <cstdint>

#include "base/app_event.h"
#include "base/errors.h"
#include "platform/gamepad.h"

struct SDL_Window;
union SDL_Event;

constexpr int WINDOW_KEY_COUNT = 512;    // SDL scancodes
constexpr int WINDOW_BUTTON_COUNT = 16;  // mouse buttons
constexpr int WINDOW_TITLE_SIZE = 256;

// Receives every translated event; a result above 0 stops the poll.
using AppEventFn = ErrorCode (*)(const AppEvent& event, void* user);

struct Window {
    SDL_Window* window = nullptr;
    void* context = nullptr;  // SDL_GLContext
    int width = 0;            // drawable size in pixels
    int height = 0;
    AppEventFn on_event = nullptr;
    void* user = nullptr;
    uint8_t keys_down[WINDOW_KEY_COUNT] = {};  // by SDL scancode, window key events only
    uint8_t buttons_down[WINDOW_BUTTON_COUNT] = {};
    int mouse_x = 0;
    int mouse_y = 0;
    Gamepads pads;
    bool pads_started = false;
    uint64_t events_seen = 0;  // window_events_seen
};

struct WindowParams {
    // Core profile 3.3: the first core version whose shading language the
    // renderer writes; core profiles do not exist below 3.2.
    int gl_major = 3;
    int gl_minor = 3;
    int width = 0;  // 0 (either): the desktop display mode's size
    int height = 0;
    bool fullscreen = false;
    bool borderless = false;  // with fullscreen: the desktop's mode, no mode switch
    bool vsync = false;
    int* vsync_fallback = nullptr;  // see window_set_vsync
    bool resizable = true;
    bool show_cursor = false;
    bool hidden = false;  // for tests: a context without showing anything
    char title[WINDOW_TITLE_SIZE] = {};
};

// Starts the window system's video, creates the window centred on the screen
// and its context. ERR_SYSTEM on failure, with the window system's error text logged
// and nothing left open.
[[nodiscard]] ErrorCode window_open(Window* window, const WindowParams& params);
// The size an exclusive fullscreen on the display takes for the asked size:
// that size when the display has such a mode, else its current one
// (base/resolution.h). False when the display cannot be asked.
bool window_fullscreen_size(int display, int* width, int* height);
// Deletes the context, destroys the window and shuts the window system down.
void window_close(Window* window);
void window_swap(Window* window);
// Asks the window system for the drawable size and stores it in the record.
void window_drawable_size(Window* window, int* width, int* height);
// Failures are logged. When the driver cannot do vertical sync the display's
// refresh rate goes to *vsync_fallback (0 once it can, or when it is off;
// null: nowhere), the rate the frame sleep holds instead.
void window_set_vsync(bool on, int* vsync_fallback);
void window_show_cursor(bool on);
// Starts or stops the window system's text input (which makes text events).
void window_text_input(bool on);
void window_set_callback(Window* window, AppEventFn on_event, void* user);
// Drains the window system's event queue, translating every event and
// handing each translated one to on_event; stops at the first result above
// 0 and returns it.
[[nodiscard]] ErrorCode window_poll(Window* window);
// How many window-system events window_poll has taken so far: a frame
// without new ones (and nothing else new) has nothing new to draw.
uint64_t window_events_seen(const Window* window);

// One window-system event into an application event, keeping the record's
// key and button tables, mouse position and size up to date. False for
// events the program does not use (and keys no binding can name).
bool window_translate(Window* window, const SDL_Event& event, AppEvent* out);
