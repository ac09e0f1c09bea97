// The program's one window as a module: opened at start-up from the display
// cvars (after the command-line overrides), switched between windowed,
// fullscreen and borderless fullscreen by the `reso` command and the
// `fullscreen`/`borderless` cvars, closed first at shut-down.
#pragma once
#include "base/errors.h"
#include "platform/window.h"

struct Console;
struct FrameClock;
struct Csys;
struct CvarHooks;

// The range of the size cvars: a size outside is never stored in them.
// SDL makes no window wider or taller than this.
constexpr int WINDOW_DIMENSION_MAX = 16384;
constexpr bool window_dimensions_valid(int width, int height) {
    return width >= 0 && width <= WINDOW_DIMENSION_MAX && height >= 0 && height <= WINDOW_DIMENSION_MAX;
}
constexpr int WINDOW_FALLBACK_WIDTH = 640;  // windowed with no stored size
constexpr int WINDOW_FALLBACK_HEIGHT = 480;

// Applies -f/-w (or `tm_fullscreen` in test mode) to `fullscreen` and -r to
// the size cvars of that mode, opens the window with the cvars of the current
// mode and stores the drawable size it got back into them. A window that
// cannot be made at that size is made at the desktop's size, then as a
// 640 x 480 window; the size that failed is not kept in the cvars, so it is
// never saved. ERR_SYSTEM when no window can be made at all.
// The overrides are for this run only: window_stop puts the cvars they
// changed back unless the player changed them since.
// Without vertical sync from the driver the clock (may be null) holds the
// display's rate.
[[nodiscard]] ErrorCode window_start(Console* console, FrameClock* clock);
// How the window is opened; tests put one in that refuses some sizes.
using WindowOpenFn = ErrorCode (*)(Window* window, const WindowParams& params);
void window_set_opener(WindowOpenFn open);  // null: window_open
void window_stop();
// The open program window, or null.
Window* window_program();

// Switches the display mode; the cvars `fullscreen` and `borderless` take the
// requested values first and are brought back in line with the window when
// the switch fails (false, with the window system's error logged). A size of
// 0 means the desktop size in fullscreen and 640 x 480 in a window. The new
// size reaches the size cvars through the size-changed event.
bool window_set_mode(bool fullscreen, bool borderless, int width, int height);

// The cvars' mode switches wait until the user interface exists, so the
// startup configuration only stores the values the window opens with.
void window_enable_mode_switching(bool on);

// Change reactions of `fullscreen`/`borderless` and of `vsync`, and a
// helper that puts both into a console's hook table.
void window_cvar_mode_changed(Csys* cs);
void window_cvar_vsync_changed(Csys* cs);
void window_set_cvar_hooks(CvarHooks* hooks);

// The `reso` command.
[[nodiscard]] ErrorCode window_register_commands(Csys* cs);

// The last start-up step. SDL on X11 and Wayland has no modal move/resize
// loop: the main loop keeps polling while the window is dragged or resized,
// and every size change arrives as an ordinary event. So no event filter,
// native timer or window-system message events are needed here, and the
// keyboard has no path around the window system's key events either: the
// `rawinput` setting has nothing to choose between and changes nothing.
[[nodiscard]] ErrorCode window_filter_start();
