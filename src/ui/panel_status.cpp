#include "ui/panel_status.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "console/cvar_table.h"
#include "render/font.h"
#include "render/renderer.h"
#include "ui/panel_box.h"
#include "ui/panel_glue.h"
#include "ui/panel_ids.h"
#include "ui/replay_state.h"
#include "ui/ui_net.h"
#include "ui/ui_layout.h"
#include "ui/widget_paint.h"

namespace {

StatusSource g_status_source = nullptr;
bool g_status_allowed = true;

// The status panel: one line at the top of the screen, or, while a replay
// plays, the replay's box above the bottom band (title, state, time, a thin
// progress bar and at the end what the keys do), drawn again whenever what
// it says changes.
struct StatusPanel {
    LineBox line;
    bool replay = false;  // the replay box is on show
    ReplayState shown;    // what it drew last
    char title[STATUS_TEXT_SIZE] = {};
    int32_t drawn_fill = -1;  // progress bar pixels drawn
    PixelRect place;          // where the box was put
};

static_assert(offsetof(StatusPanel, line) == 0, "line_box_draw reads the panel's state as its LineBox");

ErrorCode status_start(Panel* panel, StatusPanel& p, const PanelSetup& setup) {
    return line_box_start(panel, p.line, setup);
}
void status_stop(StatusPanel& p) { line_box_stop(p.line); }

StatusInput poll() {
    StatusInput input;
    if (g_status_source) g_status_source(&input);
    return input;
}

bool replay_box_wanted(const StatusInput& input) {
    return g_status_allowed && input.replay.replaying && !input.menu_open;
}

// Sizes of the box, at the interface scale.
struct BoxMetrics {
    int32_t pad, accent, gap, bar, pill;
    int32_t title_h, small_h;
};

BoxMetrics metrics() {
    return {box_padding(), ui_px(3), ui_px(6), std::max(2, ui_px(4)), ui_px(6),
            box_line_height(ui_styles.menu), box_line_height(ui_styles.base)};
}

int32_t box_height(const BoxMetrics& m, bool ended) {
    int32_t h = m.accent + m.pad + m.title_h + m.gap + m.small_h + m.gap + m.bar + m.pad;
    return ended ? h + m.gap + m.small_h : h;
}

// The box's place: centred, clear of the online column, its bottom a
// margin above the band of the chat and the navigator.
PixelRect box_rect(const StatusPanel& p) {
    const CvarValues* cvars = panels_cvars();
    const BoxMetrics m = metrics();
    const int32_t w = renderer.width, h = renderer.height;
    const int32_t margin = box_margin();
    int32_t band_top = h - margin, room = w - 2 * margin;
    if (cvars) {
        UiWindowPlace places[UI_LAYOUT_WINDOWS];
        ui_layout_compute(*cvars, w, h, places);
        band_top = std::min(places[0].y, places[3].y);
        // The online column is there only while connected.
        const int32_t beside = w - 2 * (places[2].x + places[2].width + margin);
        if (ui_net_connected() && beside >= ui_px(300)) room = beside;
    }
    const int32_t state_w = box_text_width(p.shown.state, ui_styles.menu) + 2 * m.pill;
    int32_t content = std::max({ui_px(360), box_text_width(p.title, ui_styles.menu) + m.gap * 3 + state_w,
                                box_text_width(p.shown.time, ui_styles.base),
                                box_text_width(p.shown.keys, ui_styles.grey)});
    const int32_t bw = std::min(room, content + 2 * m.pad);
    const int32_t bh = box_height(m, p.shown.ended);
    return {w / 2 - bw / 2, band_top - margin - bh, bw, bh};
}

void place_box(StatusPanel& p) {
    PixelRect r = box_rect(p);
    if (r == p.place) return;
    p.place = r;
    UiMessage size = ui_message(WND_STATUS, UI_ANY, UI_IN_WINDOW_SIZE);
    ui_payload_set(&size, UiWindowRectPayload{WND_STATUS, r.w, r.h});
    ui_post(size);
    UiMessage pos = ui_message(WND_STATUS, UI_ANY, UI_IN_WINDOW_POS);
    ui_payload_set(&pos, UiWindowRectPayload{WND_STATUS, r.x, r.y});
    ui_post(pos);
}

void draw_replay(Panel* panel, StatusPanel& p, const Mat4& projection) {
    const BoxMetrics m = metrics();
    const int32_t w = panel->client_width;
    panel_fill_background(projection, w, panel->client_height, ui_styles.menu.bg);
    // The menus' accent along the top.
    widget_fill(projection, {0, 0, w, m.accent}, ui_styles.list_menu.sel_bg);
    const int32_t inner = w - 2 * m.pad;
    int32_t y = m.accent + m.pad;
    // The state in a pill at the right, like a selected row.
    const int32_t state_w = box_text_width(p.shown.state, ui_styles.menu) + 2 * m.pill;
    widget_fill(projection, {w - m.pad - state_w, y, state_w, m.title_h}, ui_styles.list_menu.sel_bg);
    TextStyle state = ui_styles.menu;
    std::memcpy(state.fg, ui_styles.list_menu.sel_fg, sizeof state.fg);
    widget_text(projection, w - m.pad - state_w + m.pill, y, p.shown.state, state);
    char title[STATUS_TEXT_SIZE];
    const int32_t title_room = inner - state_w - m.gap;
    if (ui_styles.menu.font)
        text_fit_ellipsis(title, sizeof title, p.title, title_room, *ui_styles.menu.font);
    else
        std::memcpy(title, p.title, sizeof title);
    widget_text(projection, m.pad, y, title, ui_styles.menu);
    y += m.title_h + m.gap;
    widget_text(projection, m.pad, y, p.shown.time, ui_styles.base);
    y += m.small_h + m.gap;
    // The progress bar: the scroll bar's colour as its track, the accent as
    // the part played.
    const float* track = ui_styles.list_menu.bar_fg;
    float dim[4] = {track[0], track[1], track[2], track[3] * 0.5f};
    widget_fill(projection, {m.pad, y, inner, m.bar}, dim);
    p.drawn_fill = int32_t(float(inner) * p.shown.progress + 0.5f);
    widget_fill(projection, {m.pad, y, p.drawn_fill, m.bar}, ui_styles.list_menu.sel_bg);
    y += m.bar;
    if (p.shown.ended) {
        char keys[REPLAY_TEXT_SIZE];
        if (ui_styles.grey.font)
            text_fit_ellipsis(keys, sizeof keys, p.shown.keys, inner, *ui_styles.grey.font);
        else
            std::memcpy(keys, p.shown.keys, sizeof keys);
        widget_text(projection, m.pad, y + m.gap, keys, ui_styles.grey);
    }
}

// The line at the top (spying, the first ride's keys), as before.
void line_refresh(StatusPanel& p, const StatusInput& input) {
    status_text(p.line.text, input);
    label_set_text(p.line.line, p.line.text);
    bool shown = g_status_allowed && p.line.text[0] != '\0';
    if (shown) box_place(WND_STATUS, p.line.text, ui_styles.menu, box_margin());
    p.place = {};
    ui_post_request(WND_STATUS, UI_ANY, UI_REQ_SHOW_WINDOW, shown ? 1 : 0);
}

// The replay box: its texts for now; true when they differ from those drawn.
bool replay_update(StatusPanel& p, const StatusInput& input) {
    ReplayState now = replay_state(input.replay);
    char title[STATUS_TEXT_SIZE];
    status_text(title, input);
    const int32_t inner = p.place.w - 2 * box_padding();
    const bool changed = std::strcmp(now.state, p.shown.state) != 0 || std::strcmp(now.time, p.shown.time) != 0 ||
                         std::strcmp(now.keys, p.shown.keys) != 0 || now.ended != p.shown.ended ||
                         std::strcmp(title, p.title) != 0 ||
                         int32_t(float(inner) * now.progress + 0.5f) != p.drawn_fill;
    p.shown = now;
    std::memcpy(p.title, title, sizeof title);
    return changed;
}

void status_refresh(Panel* panel) {
    StatusPanel& p = *panel_state<StatusPanel>(panel);
    StatusInput input = poll();
    p.replay = replay_box_wanted(input);
    if (!p.replay) {
        line_refresh(p, input);
        return;
    }
    replay_update(p, input);
    place_box(p);
    ui_post_request(WND_STATUS, UI_ANY, UI_REQ_SHOW_WINDOW, 1);
}

void status_draw(Panel* panel, const Mat4& projection) {
    StatusPanel& p = *panel_state<StatusPanel>(panel);
    if (p.replay)
        draw_replay(panel, p, projection);
    else
        line_box_draw(panel, projection);
}

void status_frame(Panel* panel, const Mat4& projection) {
    StatusPanel& p = *panel_state<StatusPanel>(panel);
    if (!p.replay) {
        label_draw(p.line.line, projection);
        return;
    }
    StatusInput input = poll();
    if (!replay_box_wanted(input)) {
        status_refresh(panel);
        return;
    }
    if (!replay_update(p, input)) return;
    PixelRect before = p.place;
    place_box(p);
    // A new size arrives with the next messages, and the whole panel is
    // drawn then; drawn now, the box would be cut to the old size.
    if (!(p.place == before)) return;
    draw_replay(panel, p, projection);
}

PanelAnswer status_event(Panel* panel, const UiMessage& message) {
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    if (ev == PANEL_EV_REFRESH || ev == PANEL_EV_RELAYOUT) status_refresh(panel);
    return PANEL_STAY;
}

void status_rebuild(Panel*) {}

using StatusLife = PanelLife<StatusPanel, status_start, status_stop>;
const PanelFamily kStatusFamily = {StatusLife::create, StatusLife::destroy, status_rebuild,
                                   status_draw,        status_frame,        status_event};

}  // namespace

const PanelFamily* panel_status_family() { return &kStatusFamily; }

void panel_status_set_source(StatusSource source) { g_status_source = source; }
void panel_status_set_shown(bool allowed) { g_status_allowed = allowed; }
