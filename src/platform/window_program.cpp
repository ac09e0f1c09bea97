#include "platform/window_program.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>

#include "base/app_state.h"
#include "base/resolution.h"
#include "base/log.h"
#include "console/config.h"

namespace {

struct ProgramWindow {
    Window window;
    Console* console = nullptr;
    bool open = false;
    bool mode_switching = false;
};

ProgramWindow state;

// The size cvars of the mode the window is in (or opens in).
int* mode_width(CvarValues* v) { return v->fullscreen ? &v->width_full : &v->width_win; }
int* mode_height(CvarValues* v) { return v->fullscreen ? &v->height_full : &v->height_win; }

void apply_overrides(CvarValues* v) {
    if (app_start.fullscreen_override != FULLSCREEN_DEFAULT) {
        v->fullscreen = app_start.fullscreen_override == FULLSCREEN_ON;
    } else if (app_test_mode()) {
        v->fullscreen = v->tm_fullscreen;
    }
    int width = app_start.resolution_width;
    int height = app_start.resolution_height;
    if (width == -1 && height == -1) return;
    // The size cvars hold 0..100000; a size outside is not stored behind
    // their back.
    if (!window_dimensions_valid(width, height)) {
        log_error("resolution %dx%d out of range [%d,%d]", width, height, 0, WINDOW_DIMENSION_MAX);
        return;
    }
    *mode_width(v) = width;
    *mode_height(v) = height;
}

bool mode_switch_failed(CvarValues* v) {
    log_error("failed to switch the display mode: %s", SDL_GetError());
    Uint32 flags = SDL_GetWindowFlags(state.window.window);
    v->fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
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
    bool fullscreen = argc == 3 ? std::strtol(argv[2], nullptr, 10) != 0 : v->fullscreen != 0;
    if (!window_dimensions_valid(width, height)) {
        cs->error("dimensions must be in range [%d,%d]", 0, WINDOW_DIMENSION_MAX);
        return;
    }
    if (!window_set_mode(fullscreen, v->borderless != 0, width, height)) cs->error("failed to set resolution");
}

}  // namespace

ErrorCode window_start(Console* console) {
    state.console = console;
    CvarValues* v = &console->cvars;
    apply_overrides(v);
    WindowParams params;
    params.width = *mode_width(v);
    params.height = *mode_height(v);
    params.fullscreen = v->fullscreen != 0;
    params.borderless = v->borderless && v->fullscreen;
    params.vsync = v->vsync != 0;
    std::snprintf(params.title, sizeof params.title, "%s %s", VURIX_NAME, VURIX_VERSION);
    state.window = Window{};
    TRY(window_open(&state.window, params));
    state.open = true;
    window_drawable_size(&state.window, mode_width(v), mode_height(v));
    const GLubyte* version = glGetString(GL_VERSION);
    log_info("window up: %dx%d %s, OpenGL %s", *mode_width(v), *mode_height(v),
             !v->fullscreen ? "windowed" : v->borderless ? "borderless fullscreen" : "fullscreen",
             version ? reinterpret_cast<const char*>(version) : "(unknown)");
    return ERR_OK;
}

void window_stop() {
    if (!state.open) return;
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
        if (width == 0 || height == 0) {
            SDL_DisplayMode desktop;
            int display = SDL_GetWindowDisplayIndex(window);
            if (display < 0 || SDL_GetDesktopDisplayMode(display, &desktop) != 0) return mode_switch_failed(v);
            width = desktop.w;
            height = desktop.h;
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
    window_set_mode(v->fullscreen != 0, v->borderless != 0, *mode_width(v), *mode_height(v));
}

void window_cvar_vsync_changed(Csys* cs) {
    if (state.open) window_set_vsync(console_of(cs)->cvars.vsync != 0);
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
