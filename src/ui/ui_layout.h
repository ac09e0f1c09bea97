// The screen layout: where the windows of the user interface sit for a
// drawable size and the layout cvars, sent to the windows as size and
// position messages.
#pragma once

struct CvarValues;

struct UiWindowPlace {
    int window;
    int width, height;
    int x, y;
};

constexpr int UI_LAYOUT_WINDOWS = 7;
// The widest the menus' window gets at 100 % (a panel in it is narrower
// unless its content needs the room).
constexpr int UI_MENUS_MAX_WIDTH = 900;
// The menus are centred on the screen when this much room (at 100 %) is
// left between the online column and its mirror.
constexpr int UI_MENUS_MIN_WIDTH = 640;

// The height the run timer takes at the top of the screen.
int ui_timer_height(int timersize, int timerthick, int screen_height);
// The places of windows 0, 4, 3, 1, 2, 8 and 9, in that order.
void ui_layout_compute(const CvarValues& cvars, int screen_width, int screen_height,
                       UiWindowPlace (&places)[UI_LAYOUT_WINDOWS]);
// Posts the places, then refresh requests for the notification, status and
// battle status panels, which size themselves.
void ui_layout_post(const CvarValues& cvars, int screen_width, int screen_height);
