// The mouse over the interface. Hovering a row of the focused window selects
// it, a left click runs it (as Return, or as the request of a list's button
// column when it lands there), a right click or the mouse's back button
// cancels (as Escape), the wheel scrolls the list under the pointer, dragging
// a scroll bar's thumb scrolls, and clicking a tab makes its panel current. Everything but the drag becomes the same requests the keys post,
// so the panels act as they do for the keyboard.
#pragma once

struct WindowManager;

struct UiPointer {
    int x = -1, y = -1;       // last position, window pixels
    int drag_window = -1;     // the window whose scroll bar is dragged, -1 none
    int drag_grab = 0;        // where in the thumb it was taken, pixels from its top
};

// Rows a wheel step scrolls.
constexpr int UI_POINTER_WHEEL_ROWS = 3;

// kind is an APP_EVENT_MOUSE_* kind, value the button or wheel steps.
void ui_pointer_event(UiPointer* pointer, WindowManager* wm, int kind, int value, int x, int y);
