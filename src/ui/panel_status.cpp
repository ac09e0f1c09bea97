#include "ui/panel_status.h"

#include "console/cvar_table.h"
#include "ui/panel_box.h"
#include "ui/panel_glue.h"
#include "ui/panel_ids.h"

namespace {

StatusSource g_status_source = nullptr;
bool g_status_allowed = true;

void status_refresh(Panel* panel) {
    LineBox& p = *panel_state<LineBox>(panel);
    StatusInput input;
    if (g_status_source) g_status_source(&input);
    status_text(p.text, input);
    label_set_text(p.line, p.text);
    bool shown = g_status_allowed && p.text[0] != '\0';
    if (shown) box_place(WND_STATUS, p.text, ui_styles.menu, box_margin());
    ui_post_request(WND_STATUS, UI_ANY, UI_REQ_SHOW_WINDOW, shown ? 1 : 0);
}

PanelAnswer status_event(Panel* panel, const UiMessage& message) {
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    if (ev == PANEL_EV_REFRESH || ev == PANEL_EV_RELAYOUT) status_refresh(panel);
    return PANEL_STAY;
}

const PanelFamily kStatusFamily = {LineBoxLife::create, LineBoxLife::destroy, line_box_rebuild,
                                   line_box_draw,       line_box_frame,       status_event};

}  // namespace

const PanelFamily* panel_status_family() { return &kStatusFamily; }

void panel_status_set_source(StatusSource source) { g_status_source = source; }
void panel_status_set_shown(bool allowed) { g_status_allowed = allowed; }
