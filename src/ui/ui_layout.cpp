#include "ui/ui_layout.h"

#include <algorithm>

#include "base/ui_queue.h"
#include "console/cvar_table.h"
#include "ui/ui_scale.h"

// With both cvars 0 on a screen 1080 high, s is 1080 and k is 1080 / 700 + 1 = 2, so the height is
// 2 * 60 + 2 * 36 + 3 * 2 = 198.
int ui_timer_height(int timersize, int timerthick, int screen_height) {
    int s = std::max(timersize > 0 ? 30 * timersize : screen_height, 240);
    int k = timerthick > 0 ? timerthick : s / 700 + 1;
    return 2 * (s / 18) + 2 * (s / 30) + 3 * k;
}

// The screen has three bands: the timer's at the top (the status line and
// the notification sit in its middle), the navigator's at the bottom (the
// chat and console beside it on the left), and between them the menus,
// centred, with the online window in a column on the left. Every length of
// the cvars is taken at the interface scale and shrinks to what the screen
// leaves, so the windows keep apart at every size.
void ui_layout_compute(const CvarValues& c, int w, int h, UiWindowPlace (&places)[UI_LAYOUT_WINDOWS]) {
    const int32_t pct = ui_scale_percent(c.ui_scale, h);
    const int m = ui_scaled(c.ui_margin, pct);
    const int t = ui_timer_height(c.timersize, c.timerthick, h);
    const int nav_w = std::max(1, std::min(ui_scaled(c.navwidth, pct), w / 3));
    // The bottom band holds the navigator and the chat or console: as tall
    // as the taller of them, at most a quarter of the screen (a fifth below
    // 600 rows, where the main menu needs the middle).
    const int nav_h = std::max(1, ui_scaled(c.navheight, pct));
    const int band = std::max(1, std::min(std::max(nav_h, ui_scaled(c.chatheight, pct)), h >= 600 ? h / 4 : h / 5));
    const int nav_x = c.navcenter ? w / 2 - nav_w / 2 : w - m - nav_w;
    // The chat keeps clear of the navigator, on whichever side it is.
    const int chat_room = c.navcenter ? nav_x - 2 * m : w - nav_w - 3 * m;
    const int chat_w = std::max(1, std::min(ui_scaled(c.chatwidth, pct), chat_room));
    const int chat_h = std::max(1, std::min(ui_scaled(c.chatheight, pct), band));
    const int middle_top = t + m;
    const int middle_h = std::max(1, h - middle_top - band - 2 * m);
    // The online column takes at most a fifth of the width. The menus are
    // centred, clear of it and its mirror where the screen is wide enough
    // for a settings box between them; on a narrower screen the column is
    // drawn under the menus' backdrop while a menu is up.
    const int net_w = std::max(1, std::min(ui_scaled(c.netwidth, pct), w / 5));
    const int between = w - 2 * (net_w + 2 * m);
    const int room = between >= ui_scaled(UI_MENUS_MIN_WIDTH, pct) ? between : w - 2 * m;
    const int menus_w = std::max(1, std::min(room, ui_scaled(UI_MENUS_MAX_WIDTH, pct)));
    const int menus_x = w / 2 - menus_w / 2;
    const int dialog_w = std::min(w - 2 * m, ui_scaled(360, pct));
    const int dialog_h = ui_scaled(110, pct);
    places[0] = {0, nav_w, std::min(nav_h, band), nav_x, h - m - std::min(nav_h, band)};
    places[1] = {4, w - 2 * m, std::min(ui_scaled(c.ftimeheight, pct), h / 4), m, m};
    places[2] = {3, net_w, middle_h, m, middle_top};
    places[3] = {1, chat_w, chat_h, m, h - m - chat_h};
    places[4] = {2, menus_w, middle_h, menus_x, middle_top};
    places[5] = {8, dialog_w, dialog_h, w / 2 - dialog_w / 2, h / 2 - dialog_h / 2};
    places[6] = {9, dialog_w, dialog_h, w / 2 - dialog_w / 2, h / 2 - dialog_h / 2};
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
