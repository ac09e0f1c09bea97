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

// The height the run timer takes at the top of the screen.
int ui_timer_height(int timersize, int timerthick, int screen_height);
// The places of windows 0, 4, 3, 1, 2, 8 and 9, in that order.
void ui_layout_compute(const CvarValues& cvars, int screen_width, int screen_height,
                       UiWindowPlace (&places)[UI_LAYOUT_WINDOWS]);
// Posts the places, then refresh requests for the notification, status and
// battle status panels, which size themselves.
void ui_layout_post(const CvarValues& cvars, int screen_width, int screen_height);
