#include "platform/window_program.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/app_state.h"
#include "base/clock.h"
#include "base/resolution.h"
#include "base/log.h"
#include "console/config.h"

namespace {

struct ProgramWindow {
    Window window;
    Console* console = nullptr;
    FrameClock* clock = nullptr;  // paces at the display's rate without vertical sync
    bool open = false;
    bool mode_switching = false;
};

ProgramWindow state;
WindowOpenFn g_open = nullptr;

// The cvars as they were before the command line changed them, and as the
// command line left them, so window_stop can undo what was for one run only.
struct Overrides {
    bool active = false;
    int before[5];  // fullscreen, width_win, height_win, width_full, height_full
    int after[5];
};
Overrides overrides;

void read_mode_cvars(const CvarValues* v, int (&out)[5]) {
    out[0] = v->fullscreen;
    out[1] = v->width_win;
    out[2] = v->height_win;
    out[3] = v->width_full;
    out[4] = v->height_full;
}

// The size cvars of the mode the window is in (or opens in).
int* mode_width(CvarValues* v) { return v->fullscreen ? &v->width_full : &v->width_win; }
int* mode_height(CvarValues* v) { return v->fullscreen ? &v->height_full : &v->height_win; }

// The command line's settings come with the console (an ordinary start
// without one).
void apply_overrides(CvarValues* v, const AppState* app) {
    const StartSettings start = app ? app->start : StartSettings{};
    overrides.active = false;
    read_mode_cvars(v, overrides.before);
    const bool command_line = start.fullscreen_override != FULLSCREEN_DEFAULT ||
                              start.resolution_width != -1 || start.resolution_height != -1;
    overrides.active = command_line;
    if (start.fullscreen_override != FULLSCREEN_DEFAULT) {
        v->fullscreen = start.fullscreen_override == FULLSCREEN_ON;
    } else if (app_test_mode(start)) {
        v->fullscreen = v->tm_fullscreen;
    }
    int width = start.resolution_width;
    int height = start.resolution_height;
    if (width == -1 && height == -1) return;
    // The size cvars hold 0..16384; a size outside is not stored behind
    // their back.
    if (!window_dimensions_valid(width, height)) {
        log_error("resolution %dx%d out of range [%d,%d]", width, height, 0, WINDOW_DIMENSION_MAX);
        return;
    }
    *mode_width(v) = width;
    *mode_height(v) = height;
}

bool mode_switch_failed(CvarValues* v) {
    // Logged first, before another SDL call can replace the error text.
    log_error("failed to switch the display mode: %s", SDL_GetError());
    Uint32 flags = SDL_GetWindowFlags(state.window.window);
    v->fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    // The desktop flag contains the plain fullscreen bit, so it must be compared whole; a nonzero
    // test would take exclusive fullscreen for borderless.
    v->borderless = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    return false;
}

void cmd_reso(Csys* cs, int argc, const char* const* argv) {
    CvarValues* v = &console_of(cs)->cvars;
    if (argc == 1) {
        const char* mode = !v->fullscreen ? "windowed" : v->borderless ? "fullscreen, borderless" : "fullscreen";
        cs->print("current resolution: %dx%d, %s", *mode_width(v), *mode_height(v), mode);
        return;
    }
    if (argc > 3) {
        cs->error("usage: reso [resolution [fullscreen]]");
        return;
    }
    int width = 0;
    int height = 0;
    if (!parse_resolution(argv[1], &width, &height)) {
        cs->error("failed to parse resolution");
        return;
    }
    // The mode argument is read as a number: 1 asks for fullscreen, 0 for a window, and a word
    // without digits also reads as 0.
    bool fullscreen = argc == 3 ? std::strtol(argv[2], nullptr, 10) != 0 : v->fullscreen != 0;
    // window_set_mode has no range check of its own, so it happens here. 0 passes and gets its
    // replacement there.
    if (!window_dimensions_valid(width, height)) {
        cs->error("dimensions must be in range [%d,%d]", 0, WINDOW_DIMENSION_MAX);
        return;
    }
    if (!window_set_mode(fullscreen, v->borderless != 0, width, height)) cs->error("failed to set resolution");
}

// Opens the window, falling back to sizes that work. The cvars of a size
// that failed go back to 0 (the desktop's size), and a failed fullscreen
// leaves `fullscreen` off, so the next start does not fail the same way.
ErrorCode open_with_fallbacks(CvarValues* v, WindowParams params, bool* fell_back) {
    const WindowOpenFn open = g_open ? g_open : window_open;
    state.window = Window{};
    ErrorCode e = open(&state.window, params);
    if (e <= 0) return e;
    *fell_back = true;
    if (params.width != 0 || params.height != 0) {
        log_error("cannot make a %dx%d %s; trying the desktop's size", params.width, params.height,
                  params.fullscreen ? "fullscreen" : "window");
        *mode_width(v) = 0;
        *mode_height(v) = 0;
        params.width = 0;
        params.height = 0;
        state.window = Window{};
        e = open(&state.window, params);
        if (e <= 0) return e;
    }
    log_error("cannot make the window at the desktop's size; trying a %dx%d window", WINDOW_FALLBACK_WIDTH,
              WINDOW_FALLBACK_HEIGHT);
    v->fullscreen = 0;
    v->borderless = 0;
    params.fullscreen = false;
    params.borderless = false;
    params.width = WINDOW_FALLBACK_WIDTH;
    params.height = WINDOW_FALLBACK_HEIGHT;
    state.window = Window{};
    return open(&state.window, params);
}

}  // namespace

void window_set_opener(WindowOpenFn open) { g_open = open; }

ErrorCode window_start(Console* console, FrameClock* clock) {
    state.console = console;
    state.clock = clock;
    CvarValues* v = &console->cvars;
    apply_overrides(v, console->app);
    WindowParams params;
    params.width = *mode_width(v);
    params.height = *mode_height(v);
    params.fullscreen = v->fullscreen != 0;
    params.borderless = v->borderless && v->fullscreen;
    params.vsync = v->vsync != 0;
    params.vsync_fallback = clock ? &clock->vsync_fallback : nullptr;
    std::snprintf(params.title, sizeof params.title, "%s %s", VURIX_NAME, VURIX_VERSION);
    bool fell_back = false;
    TRY(open_with_fallbacks(v, params, &fell_back));
    // After a fallback the cvars hold what works, which is what is saved,
    // rather than anything from before that may fail the same way.
    if (fell_back) overrides.active = false;
    state.open = true;
    window_drawable_size(&state.window, mode_width(v), mode_height(v));
    const GLubyte* version = glGetString(GL_VERSION);
    log_info("window up: %dx%d %s, OpenGL %s", *mode_width(v), *mode_height(v),
             !v->fullscreen ? "windowed" : v->borderless ? "borderless fullscreen" : "fullscreen",
             version ? reinterpret_cast<const char*>(version) : "(unknown)");
    read_mode_cvars(v, overrides.after);
    return ERR_OK;
}

void window_stop() {
    if (!state.open) return;
    // -r, -f and -w were for this run: unless the player changed the mode
    // since, the settings saved at exit are those from before them.
    if (overrides.active && state.console) {
        CvarValues* v = &state.console->cvars;
        int now[5];
        read_mode_cvars(v, now);
        if (std::equal(now, now + 5, overrides.after)) {
            v->fullscreen = overrides.before[0];
            v->width_win = overrides.before[1];
            v->height_win = overrides.before[2];
            v->width_full = overrides.before[3];
            v->height_full = overrides.before[4];
        }
        overrides.active = false;
    }
    window_close(&state.window);
    state.open = false;
    state.mode_switching = false;
}

Window* window_program() { return state.open ? &state.window : nullptr; }

bool window_set_mode(bool fullscreen, bool borderless, int width, int height) {
    if (!state.open) {
        log_error("failed to switch the display mode: no window");
        return false;
    }
    CvarValues* v = &state.console->cvars;
    v->fullscreen = fullscreen;
    v->borderless = borderless;
    SDL_Window* window = state.window.window;
    if (fullscreen) {
        // Borderless takes the desktop as it is; exclusive fullscreen only
        // a size the display has (else its current mode).
        const int display = SDL_GetWindowDisplayIndex(window);
        if (width == 0 || height == 0) {
            SDL_DisplayMode desktop;
            if (display < 0 || SDL_GetDesktopDisplayMode(display, &desktop) != 0) return mode_switch_failed(v);
            width = desktop.w;
            height = desktop.h;
        } else if (!borderless && (display < 0 || !window_fullscreen_size(display, &width, &height))) {
            return mode_switch_failed(v);
        }
        SDL_SetWindowSize(window, width, height);
        if (!borderless) {
            // Exclusive fullscreen takes the display mode closest to the size.
            SDL_DisplayMode mode{};
            mode.w = width;
            mode.h = height;
            if (SDL_SetWindowDisplayMode(window, &mode) != 0) return mode_switch_failed(v);
        }
        Uint32 flag = borderless ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
        if (SDL_SetWindowFullscreen(window, flag) != 0) return mode_switch_failed(v);
        // On X11 the window manager has the last word: SDL reports success
        // and then finds the window still windowed when none honours the
        // request. The cvars must not claim a mode the window is not in.
        if ((SDL_GetWindowFlags(window) & flag) != flag) {
            SDL_SetError("the window manager kept the window out of fullscreen");
            return mode_switch_failed(v);
        }
        return true;
    }
    if (SDL_SetWindowFullscreen(window, 0) != 0) return mode_switch_failed(v);
    if (width == 0 || height == 0) {
        width = WINDOW_FALLBACK_WIDTH;
        height = WINDOW_FALLBACK_HEIGHT;
    }
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_SetWindowBordered(window, SDL_TRUE);
    return true;
}

void window_enable_mode_switching(bool on) { state.mode_switching = on; }

void window_cvar_mode_changed(Csys* cs) {
    if (!state.open || !state.mode_switching) return;
    CvarValues* v = &console_of(cs)->cvars;
    // The result can be ignored: on failure window_set_mode has already logged the error and
    // corrected the cvars.
    window_set_mode(v->fullscreen != 0, v->borderless != 0, *mode_width(v), *mode_height(v));
}

void window_cvar_vsync_changed(Csys* cs) {
    if (state.open) window_set_vsync(console_of(cs)->cvars.vsync != 0, state.clock ? &state.clock->vsync_fallback : nullptr);
}

void window_set_cvar_hooks(CvarHooks* hooks) {
    hooks->on_change[CVAR_HOOK_WINDOW_MODE] = window_cvar_mode_changed;
    hooks->on_change[CVAR_HOOK_SWAP_INTERVAL] = window_cvar_vsync_changed;
}

ErrorCode window_register_commands(Csys* cs) {
    static constexpr CsysCommandRow rows[] = {
        {"reso", cmd_reso, 0, "[WIDTHxHEIGHT [1|0]]", "shows or changes the size; 1 for fullscreen, 0 for a window"},
    };
    return csys_add_commands(cs, rows);
}

ErrorCode window_filter_start() { return ERR_OK; }
