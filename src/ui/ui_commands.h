// The user interface's console commands: requests to the focused window and
// panel (cancel, return, selection, scrolling, tabs, clipboard), the focus
// commands, notifications and the toggles of the online panels. They only
// post messages to the UI input queue; the windows act when the queue is
// drained.
#pragma once
#include "base/errors.h"

struct Csys;

// Window and panel ids the commands name.
enum : int {
    UI_WINDOW_CONSOLE = 1,  // console and chat
    UI_WINDOW_MENUS = 2,
    UI_WINDOW_ONLINE = 3,
    UI_PANEL_CONSOLE = 0,
    UI_PANEL_CHAT = 1,
    UI_PANEL_CONTROLS = 6,  // takes the keys while it captures one
};

[[nodiscard]] ErrorCode ui_register_commands(Csys* cs);
