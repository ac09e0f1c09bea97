/*
 * Turns the layout cvars and the drawable size into pixel rectangles for seven windows and posts
 * each as a size message followed by a position message. The computation is separate from the
 * posting and touches no queue.
 */
#include "ui/ui_layout.h"

#include <algorithm>

#include "base/ui_queue.h"
#include "console/cvar_table.h"

// With both cvars 0 on a screen 1080 high, s is 1080 and k is 1080 / 700 + 1 = 2, so the height is
// 2 * 60 + 2 * 36 + 3 * 2 = 198.
int ui_timer_height(int timersize, int timerthick, int screen_height) {
    int s = std::max(timersize > 0 ? 30 * timersize : screen_height, 240);
    int k = timerthick > 0 ? timerthick : s / 700 + 1;
    return 2 * (s / 18) + 2 * (s / 30) + 3 * k;
}

void ui_layout_compute(const CvarValues& c, int w, int h, UiWindowPlace (&places)[UI_LAYOUT_WINDOWS]) {
    const int m = c.ui_margin;
    const int t = ui_timer_height(c.timersize, c.timerthick, h);
    const int nav_x = c.navcenter ? w / 2 - c.navwidth / 2 : w - m - c.navwidth;
    // With a margin of 10, a width of 1920 gives 1080, while 1280 would give 440 and is raised to
    // 630.
    const int menus_width = std::max(w - 4 * m - 800, 630);
    places[0] = {0, c.navwidth, c.navheight, nav_x, h - m - c.navheight};
    places[1] = {4, w - 2 * m, c.ftimeheight, m, m};
    // Fills the space between timer and chat; the three margins lie below the timer, above the
    // chat and below it.
    places[2] = {3, c.netwidth, h - 3 * m - t - c.chatheight, m, t + m};
    places[3] = {1, c.chatwidth, c.chatheight, m, h - m - c.chatheight};
    places[4] = {2, menus_width, h - 2 * m - 50, w / 2 - menus_width / 2, m + 25};
    places[5] = {8, 300, 100, w / 2 - 150, h / 2 - 50};
    places[6] = {9, 300, 100, w / 2 - 150, h / 2 - 50};
}

void ui_layout_post(const CvarValues& cvars, int screen_width, int screen_height) {
    UiWindowPlace places[UI_LAYOUT_WINDOWS];
    ui_layout_compute(cvars, screen_width, screen_height, places);
    for (const UiWindowPlace& place : places) {
        UiMessage size = ui_message(UI_ANY, UI_ANY, UI_IN_WINDOW_SIZE);
        ui_payload_set(&size, UiWindowRectPayload{place.window, place.width, place.height});
        ui_post(size);
        UiMessage position = ui_message(UI_ANY, UI_ANY, UI_IN_WINDOW_POS);
        ui_payload_set(&position, UiWindowRectPayload{place.window, place.x, place.y});
        ui_post(position);
    }
    // The notification, status and battle status panels size themselves.
    for (int window = 5; window <= 7; ++window) ui_post_request(window, window + 21, UI_REQ_REFRESH);
}
