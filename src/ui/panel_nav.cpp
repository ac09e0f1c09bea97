/*
 * Three panel families are built here, each a table of create, destroy, rebuild, draw, frame and
 * event functions reached through the getters at the end. A panel's own data hangs on panel->state
 * from its create function to its destroy function. The map is redrawn whole each frame, while the
 * graph paints its scale in the full draw and then adds one column per frame. That full draw has
 * to come first, because it works out the margin the columns start from. The empty table shows one
 * fixed row and picks its look and keys by window.
 */
#include "ui/panel_nav.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "base/clock.h"
#include "console/cvar_table.h"
#include "render/font.h"
#include "render/nav.h"
#include "render/scene.h"
#include "sim/game.h"
#include "ui/panel_glue.h"
#include "ui/panel_ids.h"

namespace {

// ---- navigator

struct NavPanel {
    NavView view;
};

ErrorCode nav_create(Panel* panel, uint64_t) {
    auto* p = new (std::nothrow) NavPanel;
    if (!p) return ERR_MEMORY;
    panel->state = p;
    nav_view_resize(p->view, panel->client_width, panel->client_height);
    return ERR_OK;
}

void nav_destroy(Panel* panel) {
    delete static_cast<NavPanel*>(panel->state);
    panel->state = nullptr;
}

void nav_rebuild(Panel* panel) {
    auto* p = static_cast<NavPanel*>(panel->state);
    nav_view_resize(p->view, panel->client_width, panel->client_height);
}

// The map follows the bike every frame.
void nav_frame(Panel* panel, const Mat4&) {
    auto* p = static_cast<NavPanel*>(panel->state);
    // Level, meshes and marks are read below, so nothing is drawn until the game has started, a
    // level is loaded and the scene is running.
    if (!game_started() || !game_state().level_loaded || !scene.started) return;
    // With no bike singled out by the scene, the map follows the live one.
    const BikeState* followed = scene.followed ? scene.followed : &game_state().live;
    const CvarValues* cvars = panels_cvars();
    nav_view_update(p->view, {followed->body.x, followed->body.y}, cvars ? cvars->navzoom : 1.0f);
    nav_draw(game_level(), scene.meshes, followed, p->view, true, scene.second_apples, scene.marks.positions,
             scene.marks.count, cvars);
}

void nav_draw_op(Panel* panel, const Mat4& projection) { nav_frame(panel, projection); }

// The map takes no data, so a data message is discarded. Cancel or return gives the focus back.
int nav_event(Panel*, const UiMessage& message) {
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    if (message.kind == UI_IN_DATA) ui_message_discard(message);
    return ev == PANEL_EV_CANCEL || ev == PANEL_EV_RETURN ? PANEL_RELEASE_FOCUS : PANEL_STAY;
}

const PanelFamily kNavFamily = {nav_create, nav_destroy, nav_rebuild, nav_draw_op, nav_frame, nav_event};

// ---- graphics statistics: one pixel column per frame

struct GraphPanel {
    int32_t column = 0;
    int32_t left = 0;  // the labels' margin
};

constexpr float ORANGE[4] = {1.0f, 0.55f, 0.0f, 1.0f};
constexpr float WHITE[4] = {1, 1, 1, 1};

// At the fallback scale of 15 a millisecond is about 6.7 pixels, so a 16.7 ms frame stands about
// 111 pixels high. The lower limit of 1 keeps a zero or negative cvar from dividing by zero or
// turning the bars over.
float ms_pixels(const Panel* panel) {
    const CvarValues* cvars = panels_cvars();
    int scale = cvars ? cvars->ftimescale : 15;
    // frame time x 100000 / ftimescale pixels: one millisecond is 100 / scale.
    (void)panel;
    return 100.0f / float(std::max(1, scale));
}

ErrorCode graph_create(Panel* panel, uint64_t) {
    auto* p = new (std::nothrow) GraphPanel;
    if (!p) return ERR_MEMORY;
    panel->state = p;
    return ERR_OK;
}

void graph_destroy(Panel* panel) {
    delete static_cast<GraphPanel*>(panel->state);
    panel->state = nullptr;
}

// A new width could leave the old column beyond the right edge, so the sweep starts again from the
// left.
void graph_rebuild(Panel* panel) { static_cast<GraphPanel*>(panel->state)->column = 0; }

void graph_draw(Panel* panel, const Mat4& projection) {
    auto& p = *static_cast<GraphPanel*>(panel->state);
    int32_t w = panel->client_width, h = panel->client_height;
    panel_fill_background(projection, w, h, ui_styles.base.bg);
    const TextStyle& style = ui_styles.base;
    // graph_frame reads this margin to place its columns. Without a font it is 30 + 12 = 42
    // pixels.
    p.left = (style.font ? text_width("99 ms", *style.font) : 30) + 12;
    float per_ms = ms_pixels(panel);
    int32_t line = style.font ? style.font->line_height : 16;
    // Starting one line below the panel lets the 0 ms label pass the spacing test. Later labels
    // need a full line of distance from the last one drawn: at 1 pixel per millisecond and a line
    // of 16, the labels at 5, 10 and 15 ms are skipped and 20 ms is drawn.
    int32_t last_label = h + line;
    for (int ms = 0; float(ms) * per_ms <= float(h); ++ms) {
        int32_t y = h - 1 - int32_t(float(ms) * per_ms);
        bool long_tick = ms % 10 == 0, medium = ms % 5 == 0;
        int32_t length = long_tick ? 8 : medium ? 5 : 3;
        widget_fill(projection, {p.left - length - 2, y, length, 1}, long_tick ? style.fg : ui_styles.grey.fg);
        if ((long_tick || medium) && last_label - y >= line) {
            char label[16];
            std::snprintf(label, sizeof label, "%d ms", ms);
            widget_text(projection, 2, std::max(0, y - line / 2), label, style);
            last_label = y;
        }
    }
    // The background fill above wiped the old bars, so the sweep begins again.
    p.column = 0;
}

// Paints only the current column and the cursor after it, relying on earlier columns staying on
// screen. A width of 1 would put the cursor on the bar itself, and 0 would break the remainder
// below.
void graph_frame(Panel* panel, const Mat4& projection) {
    auto& p = *static_cast<GraphPanel*>(panel->state);
    int32_t width = panel->client_width - p.left;
    int32_t h = panel->client_height;
    if (width <= 1 || h <= 0) return;
    int32_t x = p.left + p.column;
    // Erases the cursor line the previous frame left here, along with the bar from the last sweep.
    widget_fill(projection, {x, 0, 1, h}, ui_styles.base.bg);
    widget_fill(projection, {p.left + (p.column + 1) % width, 0, 1, h}, WHITE);
    // Capped as a float before the conversion, so a very long frame fills the column and no more.
    float bar = std::min(float(h), frame_clock.frame_time * 1000.0f * ms_pixels(panel));
    int32_t bar_height = int32_t(bar);
    if (bar_height > 0) widget_fill(projection, {x, h - bar_height, 1, bar_height}, ORANGE);
    p.column = (p.column + 1) % width;
}

int graph_event(Panel*, const UiMessage& message) {
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    if (message.kind == UI_IN_DATA) ui_message_discard(message);
    return ev == PANEL_EV_RETURN || ev == PANEL_EV_DEACTIVATED ? PANEL_RELEASE_FOCUS : PANEL_STAY;
}

const PanelFamily kGraphFamily = {graph_create, graph_destroy, graph_rebuild, graph_draw, graph_frame, graph_event};

// ---- online tables before the online client

struct EmptyPanel {
    ListView view;
};

// Clearing before adding keeps repeated rebuilds at one row. Only the menu window gets a heading
// style.
void empty_rebuild(Panel* panel) {
    auto& p = *static_cast<EmptyPanel*>(panel->state);
    static const int32_t widths[] = {-1};
    ListViewLayout layout;
    layout.style = panel->window_id == WND_MENU ? &ui_styles.list_menu_inset : &ui_styles.list_net;
    layout.heading_style = panel->window_id == WND_MENU ? &ui_styles.title : nullptr;
    layout.widths = widths;
    layout.capacity = 1;
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    list_clear(p.view.list);
    list_view_add_row(p.view, {"Not connected"}, {&ui_styles.grey});
}

ErrorCode empty_create(Panel* panel, uint64_t) {
    auto* p = new (std::nothrow) EmptyPanel;
    if (!p) return ERR_MEMORY;
    // A positive result means failure. The panel is freed before panel->state is set, so no
    // dangling pointer is left behind.
    if (list_view_init(p->view, 1) > 0) {
        delete p;
        return ERR_MEMORY;
    }
    // empty_rebuild reads the state from the panel, so it must be set first.
    panel->state = p;
    empty_rebuild(panel);
    return ERR_OK;
}

void empty_destroy(Panel* panel) {
    if (auto* p = static_cast<EmptyPanel*>(panel->state)) {
        list_view_destroy(p->view);
        delete p;
    }
    panel->state = nullptr;
}

// The heading is set from the panel's title every frame, so a changed title shows without a
// rebuild.
void empty_frame(Panel* panel, const Mat4& projection) {
    auto& p = *static_cast<EmptyPanel*>(panel->state);
    label_set_text(p.view.heading, panel->title);
    list_view_draw_changes(p.view, projection);
}

void empty_draw(Panel* panel, const Mat4& projection) {
    empty_frame(panel, projection);
    list_view_draw_all(static_cast<EmptyPanel*>(panel->state)->view, projection);
}

// In the menu window return does nothing and cancel moves to the main panel; elsewhere both
// release the focus.
int empty_event(Panel* panel, const UiMessage& message) {
    if (message.kind == UI_IN_DATA) ui_message_discard(message);
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    bool menu_window = panel->window_id == WND_MENU;
    switch (ev) {
        case PANEL_EV_RELAYOUT: empty_rebuild(panel); return PANEL_STAY;
        case PANEL_EV_RETURN:
        case PANEL_EV_RETURNALT: return menu_window ? PANEL_STAY : PANEL_RELEASE_FOCUS;
        case PANEL_EV_CANCEL:
            if (!menu_window) return PANEL_RELEASE_FOCUS;
            panel_focus(panel_program_out(), "main");
            return PANEL_STAY;
        default: return PANEL_STAY;
    }
}

const PanelFamily kEmptyFamily = {empty_create, empty_destroy, empty_rebuild, empty_draw, empty_frame, empty_event};

}  // namespace

const PanelFamily* panel_nav_family() { return &kNavFamily; }
const PanelFamily* panel_graph_family() { return &kGraphFamily; }
const PanelFamily* panel_online_empty_family() { return &kEmptyFamily; }
