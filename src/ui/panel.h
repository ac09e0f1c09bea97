// Panels: the units of content of a window (console, chat, menus, lists,
// dialogs). What a panel shows and how it reacts comes from its family, a
// table of six operations the window manager calls.
#pragma once
#include <cstdint>
#include <new>

#include "base/errors.h"
#include "base/ui_queue.h"
#include "render/mat4.h"
#include "ui/panel_event.h"

struct Panel;
struct ListView;
struct Csys;
struct KeyMaps;
struct MessageLog;
enum MenuId : int;

// What a family's create is handed, by value inside the creation message.
// A family reads only the member its header names; the others stay empty.
struct PanelSetup {
    MenuId menu{};                      // the menu family: which menu
    int level_source = 0;               // the level list family: a LEVEL_SOURCE_*
    KeyMaps* keymaps = nullptr;         // the controls family
    Csys* csys = nullptr;               // the settings family
    const MessageLog* log = nullptr;    // the console and chat families: the log shown
};

struct PanelFamily;

// The payload of a UI_IN_CREATE_PANEL message.
struct UiCreatePanelPayload {
    int window;
    int panel;
    const PanelFamily* family;
    PanelSetup setup;  // handed to the family's create
    char name[UI_NAME_SIZE];
    char title[UI_TITLE_SIZE];
    char short_title[UI_TITLE_SIZE];  // empty: the title
};
static_assert(sizeof(UiCreatePanelPayload) == UI_PAYLOAD_SIZE);

struct PanelFamily {
    // Allocates and fills panel->state; a failure leaves the panel empty.
    ErrorCode (*create)(Panel* panel, const PanelSetup& setup);
    // Frees panel->state.
    void (*destroy)(Panel* panel);
    // Lays the panel out again after its window's size or styles changed
    // (client_size is already the new one).
    void (*rebuild)(Panel* panel);
    // Draws the whole panel area, which the window wants redrawn.
    void (*draw)(Panel* panel, const Mat4& projection);
    // Every drawn frame, after the possible draw.
    void (*frame)(Panel* panel, const Mat4& projection);
    // One UI input message for this panel; the answer says what its window
    // does next.
    PanelAnswer (*event)(Panel* panel, const UiMessage& message);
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
    // The family's list view the mouse works on (hover, click, wheel, the
    // scroll bar), or null.
    ListView* pointer_view = nullptr;
};

// Sends the panel a request (activated, deactivated, window focus state...).
PanelAnswer panel_request(Panel* panel, int code, int argument = 0);

// The one cast from a panel to its family's state record.
template <class State>
State* panel_state(Panel* panel) {
    return static_cast<State*>(panel->state);
}

template <class State>
ErrorCode panel_no_start(Panel*, State&, const PanelSetup&) {
    return ERR_OK;
}
template <class State>
void panel_no_stop(State&) {}

// A family's create and destroy, made from its state record and two steps:
// start runs once the record is made and hung on the panel (so it may lay
// the panel out); when it fails the record is freed and the panel stays
// empty, so start undoes its own partial work. stop runs before the record
// is freed.
template <class State, ErrorCode (*Start)(Panel*, State&, const PanelSetup&) = panel_no_start<State>,
          void (*Stop)(State&) = panel_no_stop<State>>
struct PanelLife {
    static ErrorCode create(Panel* panel, const PanelSetup& setup) {
        auto* state = new (std::nothrow) State;
        if (!state) return ERR_MEMORY;
        panel->state = state;
        ErrorCode err = Start(panel, *state, setup);
        if (err > 0) {
            delete state;
            panel->state = nullptr;
        }
        return err;
    }
    static void destroy(Panel* panel) {
        if (State* state = panel_state<State>(panel)) {
            Stop(*state);
            delete state;
        }
        panel->state = nullptr;
    }
};
