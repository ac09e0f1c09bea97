// The battle status panel.
#include "ui/panel_battle.h"


#include "base/ui_queue.h"
#include "console/cvar_table.h"
#include "render/font.h"
#include "render/renderer.h"
#include "ui/panel_event.h"
#include "ui/panel_glue.h"
#include "ui/panel_ids.h"
#include "ui/widget_label.h"

namespace {

// Plain pixels, not scaled by ui_px. The label positions and battle_status_rect share it, so the
// text sits inside the window size computed for it.
constexpr int32_t PADDING = 10;

BattleStatusSource g_source = nullptr;

// Besides the labels it remembers what the last refresh showed. battle_frame compares the source's
// new answer with seconds_left and shown to decide whether to refresh.
struct BattlePanel {
    Label lines[2];
    int64_t seconds_left = -1;
    bool shown = false;
};

BattlePanel* state_of(Panel* panel) { return panel_state<BattlePanel>(panel); }
int32_t line_height(const TextStyle& style) { return style.font ? style.font->line_height : 16; }
int32_t width_of(const char* text, const TextStyle& style) { return style.font ? text_width(text, *style.font) : 0; }

// Size and position use the same payload: a and b are width and height for UI_IN_WINDOW_SIZE, x
// and y for UI_IN_WINDOW_POS.
void post_rect(int kind, int32_t a, int32_t b) {
    UiMessage m = ui_message(WND_BATTLE, UI_ANY, kind);
    ui_payload_set(&m, UiWindowRectPayload{WND_BATTLE, a, b});
    ui_post(m);
}

void refresh(Panel* panel) {
    BattlePanel& p = *state_of(panel);
    // The defaults stand for no battle, so with no source set the lines are emptied and the window
    // is asked to hide.
    BattleStatusLines in;
    if (g_source) g_source(&in);
    p.seconds_left = in.seconds_left;
    const TextStyle& style = ui_styles.menu;
    // The styles are set again here because battle_rebuild does nothing: a relayout reaches the
    // labels through this function.
    for (Label& l : p.lines) label_set_style(l, style);
    label_set_text(p.lines[0], in.shown ? in.line1 : "");
    label_set_text(p.lines[1], in.shown ? in.line2 : "");
    if (in.shown) {
        const CvarValues* cv = panels_cvars();
        const int32_t h = line_height(style);
        label_set_pos(p.lines[0], PADDING, PADDING);
        label_set_pos(p.lines[1], PADDING, PADDING + h);
        const BattleStatusRect r =
            battle_status_rect(width_of(in.line1, style), width_of(in.line2, style), h, renderer.width,
                               renderer.height, cv && cv->navcenter, cv ? cv->navheight : 120);
        post_rect(UI_IN_WINDOW_SIZE, r.width, r.height);
        post_rect(UI_IN_WINDOW_POS, r.x, r.y);
    }
    ui_post_request(WND_BATTLE, UI_ANY, UI_REQ_SHOW_WINDOW, in.shown ? 1 : 0);
    p.shown = in.shown;
}

ErrorCode battle_start(Panel*, BattlePanel& p, const PanelSetup&) {
    for (int i = 0; i < 2; ++i) label_init(p.lines[i], PADDING, PADDING, -1, ui_styles.menu);
    return ERR_OK;
}

void battle_rebuild(Panel*) {}

void battle_draw(Panel* panel, const Mat4& projection) {
    BattlePanel& p = *state_of(panel);
    panel_fill_background(projection, panel->client_width, panel->client_height, ui_styles.menu.bg);
    for (Label& l : p.lines) {
        // The background fill has just painted over the text, so both labels are marked for
        // drawing even if their text is unchanged.
        l.dirty = LABEL_DIRTY;
        label_draw(l, projection);
    }
}

// The time left reads in whole seconds: a new second, a new line.
void battle_frame(Panel* panel, const Mat4& projection) {
    BattlePanel& p = *state_of(panel);
    if (g_source) {
        BattleStatusLines in;
        g_source(&in);
        // While hidden, a change of the seconds alone is ignored. refresh asks the source again,
        // so the source is called twice in a frame that refreshes.
        if (in.shown != p.shown || (in.shown && in.seconds_left != p.seconds_left)) refresh(panel);
    }
    for (Label& l : p.lines) label_draw(l, projection);
}

PanelAnswer battle_event(Panel* panel, const UiMessage& message) {
    if (message.kind == UI_IN_DATA) {
        ui_message_discard(message);
        return PANEL_STAY;
    }
    int argument = 0;
    const int ev = panel_message_event(message, &argument);
    if (ev == PANEL_EV_REFRESH || ev == PANEL_EV_RELAYOUT) refresh(panel);
    return PANEL_STAY;
}

using Life = PanelLife<BattlePanel, battle_start>;
const PanelFamily kBattleFamily = {Life::create, Life::destroy, battle_rebuild, battle_draw, battle_frame, battle_event};

}  // namespace

void panel_battle_status_set_source(BattleStatusSource source) { g_source = source; }

const PanelFamily* panel_battle_status_family() { return &kBattleFamily; }

BattleStatusRect battle_status_rect(int32_t line1_width, int32_t line2_width, int32_t line_height,
                                    int32_t screen_width, int32_t screen_height, bool navcenter, int32_t navheight) {
    // Example: widths 200 and 150, line height 16, a 1920 by 1080 screen, no navcenter: width 220,
    // height 52, x 850, y 1080 - 60 - 52 = 968. With navcenter and navheight 120, y is 1080 - 130
    // - 52 = 898.
    BattleStatusRect r;
    r.width = (line1_width > line2_width ? line1_width : line2_width) + 2 * PADDING;
    r.height = 2 * line_height + 2 * PADDING;
    r.x = (screen_width - r.width) / 2;
    r.y = screen_height - (navcenter ? navheight + 10 : 60) - r.height;
    return r;
}
