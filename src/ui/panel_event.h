// What a panel family's logic hears and says. The window manager decodes a
// UI input message into one of these events (the request codes of the UI
// input queue, kind 0) and hands it to the family; the family answers with
// what its window should do and acts on the program only through PanelOut:
// console lines to run, focus requests and the key capture switch, which the
// panel glue turns into UI output messages. Keeping the logic behind this
// narrow edge lets it be tested without a window, a font or a queue.
#pragma once
#include <cstdarg>
#include <cstdio>

#include "base/ui_queue.h"

// The request codes of the UI input queue's kind 0 messages as a panel
// receives them; a focus request reaches the panel as "activated".
enum PanelEvent : int {
    PANEL_EV_NONE = 0,
    PANEL_EV_CANCEL = UI_REQ_CANCEL,
    PANEL_EV_RETURN = UI_REQ_RETURN,
    PANEL_EV_RETURNALT = UI_REQ_RETURNALT,
    PANEL_EV_BACKSPACE = UI_REQ_BACKSPACE,
    PANEL_EV_SELECT = UI_REQ_SELECT_ROW,       // argument: the row
    PANEL_EV_SELECTUP = UI_REQ_SELECT_UP,      // argument: count
    PANEL_EV_SELECTDN = UI_REQ_SELECT_DOWN,    // argument: count
    PANEL_EV_SCROLLUP = UI_REQ_SCROLL_UP,      // argument: count, -1 a page
    PANEL_EV_SCROLLDN = UI_REQ_SCROLL_DOWN,    // argument: count, -1 a page
    PANEL_EV_ACTIVATED = UI_REQ_FOCUS,
    PANEL_EV_DEACTIVATED = UI_REQ_DEACTIVATED,
    PANEL_EV_RELAYOUT = UI_REQ_RELAYOUT,
    PANEL_EV_REFRESH = UI_REQ_REFRESH,
    PANEL_EV_WINDOW_FOCUS = UI_REQ_WINDOW_FOCUS,  // argument: 1 inactive, 0 active
    PANEL_EV_DELETE = UI_REQ_DELETE,
    PANEL_EV_COPY = UI_REQ_COPY,
    PANEL_EV_CUT = UI_REQ_CUT,
    PANEL_EV_PASTE = UI_REQ_PASTE,
    PANEL_EV_GHOST = UI_REQ_GHOST,
    PANEL_EV_COMPLETE = UI_REQ_COMPLETE,
};

// A panel's answer to an event: what its window does next.
enum PanelAnswer : int {
    PANEL_STAY = 0,
    PANEL_RELEASE_FOCUS = 1,  // the game gets the keys again
    PANEL_HIDE = 2,           // the window hides and gives up the focus
    PANEL_HIDE_BACK = 3,      // hides; the window focused before gets the focus back
};

// Everything a panel's logic may ask of the program. Each pointer may be null.
struct PanelOut {
    void* user = nullptr;
    // A console line to execute (quiet off).
    void (*run)(void* user, const char* line) = nullptr;
    // Focus the panel with this name (the `focus` command's request).
    void (*focus)(void* user, const char* panel_name) = nullptr;
    // A line typed in the chat panel (said on "#main", or run after a "/").
    void (*chat_line)(void* user, const char* line) = nullptr;
    // Key capture for the controls panel: the game's key maps stop acting.
    void (*key_capture)(void* user, bool on) = nullptr;
    // The clipboard: the text (null when none, released by the caller with
    // clipboard_release_text) and storing a text.
    char* (*clipboard_get)(void* user) = nullptr;
    void (*clipboard_release)(void* user, char* text) = nullptr;
    void (*clipboard_set)(void* user, const char* text) = nullptr;
};

inline void panel_run(const PanelOut& out, const char* line) {
    if (out.run) out.run(out.user, line);
}

// A console line built with a format; the program's own templates only (a
// name from a list goes in through "%s", never as the format).
inline void panel_runf(const PanelOut& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline void panel_runf(const PanelOut& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // A line cut short would run something else than was meant.
    if (n < 0 || n >= int(sizeof line)) return;
    panel_run(out, line);
}

inline void panel_focus(const PanelOut& out, const char* panel_name) {
    if (out.focus) out.focus(out.user, panel_name);
}
