/*
 * Opens an SDL window with an OpenGL core context and turns SDL's events into application events
 * for a single callback. window_open has to succeed before the rest is of use; window_poll then
 * runs once a frame, offering each SDL event to the gamepads first and to window_translate second.
 * The Window struct holds what they share: the SDL handles, the last known size, and the keys,
 * buttons and pointer position that translation records along the way.
 */
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "base/log.h"
#include "base/resolution.h"
#include "platform/gamepad_script.h"
#include "platform/keymap_sdl.h"
#include "platform/leak_check.h"

namespace {

// SDL_GetError gives SDL's latest message, so this has to run before any clean-up that calls SDL
// again. That is why callers keep the code in a variable, clean up, and then return it.
ErrorCode fail(const char* what) {
    log_error("%s: %s", what, SDL_GetError());
    return ERR_SYSTEM;
}

// SDL reads these when the window and context are created, so setting them later has no effect on
// an open window. The sizes are minimums: the driver may give a deeper buffer than the 16 depth
// bits asked for.
void set_gl_attributes(const WindowParams& params) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, params.gl_major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, params.gl_minor);
}

void clear_input(Window* window) {
    std::memset(window->keys_down, 0, sizeof window->keys_down);
    std::memset(window->buttons_down, 0, sizeof window->buttons_down);
    window->mouse_x = 0;
    window->mouse_y = 0;
}

}  // namespace

// Takes the wanted size in width and height and replaces it with the chosen one. On false both are
// left as they were.
bool window_fullscreen_size(int display, int* width, int* height) {
    SDL_DisplayMode current;
    if (SDL_GetDesktopDisplayMode(display, &current) != 0) return false;
    DisplaySize modes[64];
    int count = SDL_GetNumDisplayModes(display);
    // SDL returns a negative count on failure; that becomes an empty list, and a longer list is
    // cut to what the array holds.
    if (count < 0) count = 0;
    if (count > 64) count = 64;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        // Modes that cannot be read are passed over without a gap, so kept may end below count.
        if (SDL_GetDisplayMode(display, i, &mode) == 0) modes[kept++] = {mode.w, mode.h};
    }
    const DisplaySize asked{*width, *height};
    const DisplaySize chosen = fullscreen_size(asked, std::span(modes, size_t(kept)), {current.w, current.h});
    // Logged only when a real size was asked for and another one was chosen.
    if (asked.width > 0 && asked.height > 0 && !(chosen == asked))
        log_info("the display has no %dx%d mode: fullscreen in its current %dx%d", asked.width, asked.height,
                 chosen.width, chosen.height);
    *width = chosen.width;
    *height = chosen.height;
    return true;
}

// Each failure undoes the steps before it in reverse order, and the Window gets its handles only
// once both window and context exist.
ErrorCode window_open(Window* window, const WindowParams& params) {
    // Video only: the program makes no sound. X11 and Wayland never scale
    // the pixels of a window that has not asked for it, so being aware of
    // display scaling comes down to the high-DPI flag below.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("failed to initialise video");
    int width = params.width;
    int height = params.height;
    // One zero is enough to replace both values: 1280x0 on a 1920x1080 desktop opens at 1920x1080.
    if (width == 0 || height == 0) {
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
            ErrorCode code = fail("failed to get the desktop display mode");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return code;
        }
        width = desktop.w;
        height = desktop.h;
    } else if (params.fullscreen && !params.borderless) {
        // The result may be ignored: on failure the asked size stands and SDL_CreateWindow gets it
        // as it is. Borderless fullscreen needs no such choice, since it keeps the desktop's mode.
        window_fullscreen_size(0, &width, &height);
    }
    set_gl_attributes(params);
    // With high DPI allowed the drawable can have more pixels than the window size asked for, so
    // its size is queried separately at the end.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (params.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (params.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (params.fullscreen) flags |= params.borderless ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
    SDL_Window* handle = SDL_CreateWindow(params.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, flags);
    if (!handle) {
        ErrorCode code = fail("failed to create the window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return code;
    }
    // This also makes the context current, which the swap interval calls in window_set_vsync
    // depend on.
    SDL_GLContext context = SDL_GL_CreateContext(handle);
    if (!context) {
        ErrorCode code = fail("failed to create the OpenGL context");
        SDL_DestroyWindow(handle);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return code;
    }
    window->window = handle;
    window->context = context;
    // Without pads the game still runs from the keyboard.
    window->pads_started = gamepads_start(&window->pads) <= 0;
    // Placed after the context and the pads, so that the libraries loaded for them are included.
    leak_check_pin_libraries();
    window_set_vsync(params.vsync, params.vsync_fallback);
    window_show_cursor(params.show_cursor);
    // SDL starts with text input on; text events are only wanted while a
    // window of the user interface has the keyboard focus.
    SDL_StopTextInput();
    clear_input(window);
    // No outputs are wanted here; the call fills in the size kept in the Window.
    window_drawable_size(window, nullptr, nullptr);
    return ERR_OK;
}

// Takes things down in reverse: the pads while SDL still runs, and the context before its window.
// The handles are cleared so that later swaps and size queries skip SDL. SDL_Quit ends every SDL
// subsystem, not just video.
void window_close(Window* window) {
    if (window->pads_started) gamepads_stop(&window->pads);
    window->pads_started = false;
    if (window->context) SDL_GL_DeleteContext(window->context);
    if (window->window) SDL_DestroyWindow(window->window);
    window->context = nullptr;
    window->window = nullptr;
    SDL_Quit();
}

void window_swap(Window* window) {
    if (window->window) SDL_GL_SwapWindow(window->window);
}

// Without an open window the last known size is returned. Either output may be null.
void window_drawable_size(Window* window, int* width, int* height) {
    if (window->window) SDL_GL_GetDrawableSize(window->window, &window->width, &window->height);
    if (width) *width = window->width;
    if (height) *height = window->height;
}

namespace {

// The refresh rate of the display the window is on; 60 when the system
// does not say.
int display_refresh_rate() {
    SDL_DisplayMode mode{};
    // Goes by the window of the current context, as no Window is passed in; with none current, the
    // first display is used.
    SDL_Window* current = SDL_GL_GetCurrentWindow();
    const int display = current ? SDL_GetWindowDisplayIndex(current) : 0;
    // SDL reports a refresh rate of 0 when it is unknown, so success alone is not enough.
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        return mode.refresh_rate;
    }
    return 60;
}

}  // namespace

void window_set_vsync(bool on, int* vsync_fallback) {
    int ignored = 0;
    // Binding to a local when the caller passes null lets the code below write the fallback
    // without checking each time.
    int& fallback = vsync_fallback ? *vsync_fallback : ignored;
    // Contexts start with an interval of 0; asking again for what is already
    // set would only log a failure on drivers that cannot change it.
    int interval = on ? 1 : 0;
    if (SDL_GL_GetSwapInterval() == interval) {
        fallback = 0;
        return;
    }
    if (SDL_GL_SetSwapInterval(interval) == 0) {
        fallback = 0;
        return;
    }
    if (!on) {
        log_error("failed to set the swap interval: %s", SDL_GetError());
        return;
    }
    // Without vertical sync from the driver the frame sleep holds the
    // display's rate instead, so the game still does not draw frames no one
    // sees.
    fallback = display_refresh_rate();
    log_info("no vertical sync from the driver (%s): frames limited to %d per second", SDL_GetError(),
             fallback);
}

void window_show_cursor(bool on) {
    if (SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE) < 0) {
        log_error("failed to %s the cursor: %s", on ? "show" : "hide", SDL_GetError());
    }
}

void window_text_input(bool on) {
    if (on) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

void window_set_callback(Window* window, AppEventFn on_event, void* user) {
    window->on_event = on_event;
    window->user = user;
}

// Empties SDL's queue, stopping at the first positive result from the callback. Events not yet
// read then stay queued for the next poll, but the rest of the current one is dropped.
ErrorCode window_poll(Window* window) {
    // Runs before the queue is read so that a scripted movement can arrive in this same poll. SDL
    // counts in milliseconds: 2500 ticks are passed as 2.5 seconds.
    if (window->pads_started) gamepad_script_step(SDL_GetTicks() / 1000.0);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Counts every SDL event, including those that translate to nothing.
        ++window->events_seen;
        // One SDL event can yield several pad keys, which are sent in order ahead of its own
        // translation.
        AppEvent keys[GAMEPAD_EVENTS_MAX];
        const int pad_keys = window->pads_started ? gamepads_translate(&window->pads, event, keys) : 0;
        for (int i = 0; i < pad_keys && window->on_event; ++i) {
            ErrorCode result = window->on_event(keys[i], window->user);
            if (result > 0) return result;
        }
        AppEvent translated;
        // Translation comes first in the condition because it also records keys, buttons, pointer
        // and size; these stay current even with no callback set.
        if (!window_translate(window, event, &translated) || !window->on_event) continue;
        ErrorCode result = window->on_event(translated, window->user);
        if (result > 0) return result;
    }
    return ERR_OK;
}

uint64_t window_events_seen(const Window* window) { return window->events_seen; }

// Returns false for events the program has no use for, leaving out unwritten; the Window may have
// been updated all the same.
bool window_translate(Window* window, const SDL_Event& event, AppEvent* out) {
    switch (event.type) {
    case SDL_QUIT: *out = app_event_make(APP_EVENT_QUIT); return true;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: *out = app_event_make(APP_EVENT_FOCUS_LOST); return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: *out = app_event_make(APP_EVENT_FOCUS_GAINED); return true;
        // SDL sends this for every change of size, whether made by the user or by the program, so
        // the separate RESIZED event is not needed.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            window->width = event.window.data1;
            window->height = event.window.data2;
            *out = app_event_make(APP_EVENT_RESIZE, event.window.data1, event.window.data2);
            return true;
        default: return false;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool down = event.type == SDL_KEYDOWN;
        int scancode = event.key.keysym.scancode;
        // Indexed by SDL's scancode and recorded before the mapping, so keys that no binding can
        // name are tracked too. The range check keeps the write inside the array.
        if (scancode >= 0 && scancode < WINDOW_KEY_COUNT) window->keys_down[scancode] = down ? 1 : 0;
        int key = key_from_sdl_scancode(scancode);
        if (key == 0) return false;
        *out = app_event_make(down ? APP_EVENT_KEY_DOWN : APP_EVENT_KEY_UP, key, event.key.repeat ? 1 : 0);
        return true;
    }
    case SDL_TEXTINPUT:
        *out = app_event_make(APP_EVENT_TEXT);
        static_assert(sizeof event.text.text == APP_EVENT_TEXT_SIZE);
        std::memcpy(out->text, event.text.text, APP_EVENT_TEXT_SIZE);
        // Guarantees an end to the text even if SDL filled the whole buffer.
        out->text[APP_EVENT_TEXT_SIZE - 1] = '\0';
        return true;
    case SDL_MOUSEMOTION:
        // Kept because the wheel event below takes its position from here.
        window->mouse_x = event.motion.x;
        window->mouse_y = event.motion.y;
        *out = app_event_make(APP_EVENT_MOUSE_MOVE, event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        int button = event.button.button;
        // A button number past the array is not recorded, but its event is still sent.
        if (button < WINDOW_BUTTON_COUNT) window->buttons_down[button] = down ? 1 : 0;
        window->mouse_x = event.button.x;
        window->mouse_y = event.button.y;
        *out = app_event_make(down ? APP_EVENT_MOUSE_DOWN : APP_EVENT_MOUSE_UP, button, 0, event.button.x,
                              event.button.y);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports reversed signs: a y of -1 becomes 1, so up is positive either
        // way.
        const int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        // A purely horizontal scroll has a y of 0 and gives no event.
        if (steps == 0) return false;
        *out = app_event_make(APP_EVENT_MOUSE_WHEEL, steps, 0, window->mouse_x, window->mouse_y);
        return true;
    }
    default: return false;
    }
}
