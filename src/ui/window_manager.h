// The window manager: every on-screen window of the user interface. A window
// is a rectangle of the screen with its own texture, an optional tab bar, a
// visibility flag and keyboard focus; it holds panels, one of which is
// current and shown. The manager takes the UI input messages one at a time
// (wm_handle), routes them to the focused window or the one named in the
// message, switches focus and tabs, lays windows out again when sizes or
// styles change, and each drawn frame redraws what changed into the windows'
// textures and draws the visible windows over the scene (wm_draw).
//
// A window of the interface is a UiWindow, apart from the program's own
// window (platform/window.h).
//
// Where window pixels live is a table of three operations (WmSurfaces): the
// program uses GL textures with render targets; the tests of the focus and
// routing rules use a table that needs no GL.
#pragma once
#include <cstdint>

#include "base/array.h"
#include "base/errors.h"
#include "base/ui_queue.h"
#include "render/gl_target.h"
#include "render/gl_texture.h"
#include "render/mat4.h"
#include "ui/panel.h"

struct TextStyle;

// Creation style bits of a window.
enum : uint8_t {
    WINDOW_TABBED = 0x01,         // a tab bar on top; next and previous tab requests
    WINDOW_FOCUS_AWARE = 0x02,    // tracks focus and tells its panels
    WINDOW_HOLDS_FOCUS = 0x04,    // while focused, focus requests for others are refused
    WINDOW_TITLE_INACTIVE = 0x08, // unfocused, its bar shows the current panel's title
    // No texture of its own: every drawn frame its current panel's frame op
    // draws it straight onto the screen at its place (viewport and scissor
    // box on it, the panel's projection as for its texture), for a panel that
    // redraws all of itself each frame anyway (the navigator). Keeping the
    // frame in one framebuffer spares the renderer a flush of everything
    // drawn before it. Not for tabbed windows.
    WINDOW_OVER_SCREEN = 0x10,
};

// State bits of a window.
enum : uint8_t {
    WINDOW_DIRTY_CLIENT = 0x01,  // the panel area must be redrawn
    WINDOW_CLEAR_BAR = 0x02,     // the tab bar must be cleared
    WINDOW_DRAW_BAR = 0x04,      // the tab bar must be redrawn
    WINDOW_VISIBLE = 0x08,
    WINDOW_INACTIVE = 0x10,      // no focus (focus-aware windows only)
};

struct WmRect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct UiWindow {
    int id = 0;
    Texture texture;
    RenderTarget target;
    uint8_t style_bits = 0;
    Array<Panel*> panels{};  // in creation (tab) order
    int current = 0;
    int x = 0, y = 0;           // top-left corner on the screen
    int width = 0, height = 0;  // the whole window (texture size)
    const TextStyle* tab_style = nullptr;
    const TextStyle* active_tab_style = nullptr;
    WmRect client_rect;
    Mat4 client_projection{};
    WmRect bar_rect;  // tabbed windows
    Mat4 bar_projection{};
    uint8_t state = 0;
};

struct WindowManager;

// Where a window's pixels live. create makes them at the window's size (false
// when that cannot be done: the window is not created), resize gives them
// the window's new size, destroy releases them.
struct WmSurfaces {
    void* user;
    bool (*create)(void* user, UiWindow* window);
    void (*resize)(void* user, UiWindow* window);
    void (*destroy)(void* user, UiWindow* window);
};

// The GL textures and render targets of the program.
const WmSurfaces* wm_gl_surfaces();

struct WindowManager {
    Array<UiWindow*> windows{};  // creation order = drawing order
    int focused = -1;    // index into windows; -1 none
    int previous = -1;   // the window focused before
    const TextStyle* tab_style = nullptr;         // tabs and titles
    const TextStyle* active_tab_style = nullptr;  // the current tab
    const WmSurfaces* surfaces = nullptr;
    int screen_width = 0;
    int screen_height = 0;
};

// surfaces null: the GL ones.
[[nodiscard]] ErrorCode wm_init(WindowManager* wm, const WmSurfaces* surfaces = nullptr);
void wm_set_tab_styles(WindowManager* wm, const TextStyle* tab_style, const TextStyle* active_tab_style);
// Every panel's destroy, then the windows' surfaces and the records.
void wm_destroy(WindowManager* wm);

// One UI input message. The answer is ERR_OK, or the code of a window or
// panel creation that failed (ERR_GENERAL a window's surface, ERR_MEMORY, or
// what the panel family's create answered; such a panel stays, empty);
// anything else about a message (a missing window or panel) is logged and
// the message dropped.
[[nodiscard]] ErrorCode wm_handle(WindowManager* wm, const UiMessage& message);
void wm_mark_all_dirty(WindowManager* wm);
// Redraws what changed into the windows, then draws the visible ones over
// the screen in creation order.
void wm_draw(WindowManager* wm, const Mat4& screen_projection);
// The focused window's index, -1 for none.
int wm_focused_window(const WindowManager& wm);

int wm_window_count(const WindowManager& wm);
[[nodiscard]] UiWindow* wm_window_at(const WindowManager& wm, int index);
// The window with that id, or null (nothing logged).
[[nodiscard]] UiWindow* wm_find_window(const WindowManager& wm, int id);
int window_panel_count(const UiWindow& window);
[[nodiscard]] Panel* window_panel_at(const UiWindow& window, int index);
[[nodiscard]] Panel* window_current_panel(const UiWindow& window);

// Lays a window out for a requested size: the tab bar's height from the tab
// style's font, the panel area, the projections and the size.
void window_layout(UiWindow* window, int width, int height);
// The height of a tabbed window's bar: the line height of the tab style's
// font (0 without one).
int window_bar_height(const UiWindow& window);
