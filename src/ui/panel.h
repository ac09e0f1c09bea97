// Panels: the units of content of a window (console, chat, menus, lists,
// dialogs). What a panel shows and how it reacts comes from its family, a
// table of six operations the window manager calls.
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "base/ui_queue.h"
#include "render/mat4.h"

struct Panel;

// What a panel's event operation answers; the window manager acts on it.
enum : int {
    PANEL_ACTION_NONE = 0,
    PANEL_ACTION_UNFOCUS = 1,        // the window gives up the keyboard focus
    PANEL_ACTION_HIDE = 2,           // the window hides and gives up the focus
    PANEL_ACTION_HIDE_RESTORE = 3,   // the window hides, the previous window gets the focus back
};

struct PanelFamily {
    // Allocates and fills panel->state; a failure leaves the panel empty.
    ErrorCode (*create)(Panel* panel, uint64_t data);
    // Frees panel->state.
    void (*destroy)(Panel* panel);
    // Lays the panel out again after its window's size or styles changed
    // (client_size is already the new one).
    void (*rebuild)(Panel* panel);
    // Draws the whole panel area, which the window wants redrawn.
    void (*draw)(Panel* panel, const Mat4& projection);
    // Every drawn frame, after the possible draw.
    void (*frame)(Panel* panel, const Mat4& projection);
    // One UI input message for this panel; answers a PANEL_ACTION_*.
    int (*event)(Panel* panel, const UiMessage& message);
};

constexpr int PANEL_NAME_SIZE = 32;
constexpr int PANEL_TITLE_SIZE = 128;

struct Panel {
    int id = 0;
    int window_id = 0;  // the window holding it
    const PanelFamily* ops = nullptr;
    void* state = nullptr;  // the family's own
    char name[PANEL_NAME_SIZE] = {};
    char title[PANEL_TITLE_SIZE] = {};
    char short_title[PANEL_TITLE_SIZE] = {};  // the tab label when not empty
    int client_width = 0;   // the window's panel area, refreshed before every rebuild
    int client_height = 0;
    int inactive = 0;       // 1 while its window has no focus (focus-aware windows)
};

// Sends the panel a request (activated, deactivated, window focus state...).
int panel_request(Panel* panel, int code, int argument = 0);
