// The user interface as one module: the window manager, the drain of the UI
// input queue into it once per drawn frame, the screen layout sent to the
// windows, the per-frame input dispatch with the UI output queue, the
// notification channel of the console and the cvar reactions (relayout,
// restyle, show window).
//
// A panel family plugs in by posting, after ui_start, the creation of its
// window (UI_IN_CREATE_WINDOW) and of its panel (UI_IN_CREATE_PANEL with its
// PanelFamily table); everything after that reaches it as messages.
#pragma once
#include "base/errors.h"
#include "render/mat4.h"
#include "ui/window_manager.h"

struct Console;
struct CvarHooks;
struct DispatchHooks;
struct Window;  // the program window (platform)

struct UiStart {
    Console* console = nullptr;
    // Null when there is no window system (nothing is polled or drawn).
    Window* program_window = nullptr;
    // The game's side of the dispatch (mode, run end, replay end) and the
    // viewport resize; the interface adds its own hooks.
    const DispatchHooks* game_hooks = nullptr;
    // Where window pixels live; null: GL textures.
    const WmSurfaces* surfaces = nullptr;
    // Rebuilds the text styles from the cvars (the relayout request) and
    // hands back the tab styles; may be null.
    void (*rebuild_styles)() = nullptr;
    const TextStyle* tab_style = nullptr;
    const TextStyle* active_tab_style = nullptr;
};

[[nodiscard]] ErrorCode ui_start(const UiStart& start);
void ui_stop();
bool ui_started();
WindowManager* ui_window_manager();

// Every waiting UI input message to the window manager, in order (see the
// rules in ui_core.cpp), then the windows drawn over the screen. Run once
// per drawn frame after the scene while `ui_visible` is on.
void ui_drain(const Mat4& screen_projection);
// The messages only (no drawing).
void ui_drain_messages();

// The drawable size changed (also tells the windows).
void ui_screen_resized(int width, int height);
// Posts the layout for the current drawable size.
void ui_layout();

// Installs the relayout, restyle and show-window reactions; they act only
// while the interface is started.
void ui_set_cvar_hooks(CvarHooks* hooks);

// The level editor's screen (ui/editor_screen.h), which sits above this
// module: whether it is editing, and a mouse event for it while no window
// has the keys (true when it took it). Set once; null: no editor.
struct UiEditorHooks {
    bool (*editing)() = nullptr;
    bool (*pointer)(int kind, int value, int x, int y) = nullptr;
};
void ui_set_editor_hooks(const UiEditorHooks& hooks);
bool ui_editor_editing();
