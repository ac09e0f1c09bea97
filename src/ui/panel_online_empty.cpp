/*
 * Shows two fixed grey lines in place of an online table. The window the panel stands in decides
 * everything that varies: style, heading, width and what the keys do. The rows never change, so
 * they are written only by empty_rebuild, at the start and after each relayout, and frames just
 * update the heading and draw what changed.
 */
#include "ui/panel_online_empty.h"

#include "ui/panel_glue.h"
#include "ui/panel_ids.h"

namespace {

struct EmptyPanel {
    ListView view;
};

void empty_rebuild(Panel* panel) {
    EmptyPanel& p = *panel_state<EmptyPanel>(panel);
    static const int32_t widths[] = {-1};
    ListViewLayout layout;
    layout.style = panel->window_id == WND_MENU ? &ui_styles.list_menu_inset : &ui_styles.list_net;
    layout.heading_style = panel->window_id == WND_MENU ? &ui_styles.title : nullptr;
    layout.widths = widths;
    // Must cover the two rows added below.
    layout.capacity = 2;
    if (panel->window_id == WND_MENU) layout.content_width = ui_px(560);
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    list_clear(p.view.list);
    list_view_add_row(p.view, {"Not connected"}, {&ui_styles.grey});
    // Where to go from here: the one entry that connects.
    list_view_add_row(p.view, {"Online in the main menu connects to a server"}, {&ui_styles.grey});
}

// The view has to be initialised before empty_rebuild lays it out and fills it.
ErrorCode empty_start(Panel* panel, EmptyPanel& p, const PanelSetup&) {
    if (list_view_init(p.view, 1) > 0) return ERR_MEMORY;
    empty_rebuild(panel);
    return ERR_OK;
}

void empty_stop(EmptyPanel& p) { list_view_destroy(p.view); }

void empty_frame(Panel* panel, const Mat4& projection) {
    EmptyPanel& p = *panel_state<EmptyPanel>(panel);
    label_set_text(p.view.heading, panel->title);
    list_view_draw_changes(p.view, projection);
}

void empty_draw(Panel* panel, const Mat4& projection) {
    empty_frame(panel, projection);
    list_view_draw_all(panel_state<EmptyPanel>(panel)->view, projection);
}

// Data sent to this panel is discarded, as it has no use for any. Return does nothing in the menu
// window; elsewhere it gives up the focus, as cancel does. Cancel in the menu window asks for the
// "main" panel through the program's output and keeps the answer at PANEL_STAY, since the focus
// moves by that request.
PanelAnswer empty_event(Panel* panel, const UiMessage& message) {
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

using Life = PanelLife<EmptyPanel, empty_start, empty_stop>;
const PanelFamily kEmptyFamily = {Life::create, Life::destroy, empty_rebuild, empty_draw, empty_frame, empty_event};

}  // namespace

const PanelFamily* panel_online_empty_family() { return &kEmptyFamily; }
