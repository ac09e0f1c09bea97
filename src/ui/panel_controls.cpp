/*
 * Shows the key bindings as a three-column list and feeds key captures and events to the controls
 * model. The model owns the bindings, the selected row and the waiting state; the list mirrors it.
 * controls_fill rewrites the rows when their texts may have changed, and otherwise just the
 * selection is carried over. Scrolling goes the other way, with the list moving first and the
 * model following.
 */
#include "ui/panel_controls.h"

#include <algorithm>

#include "ui/controls_model.h"
#include "ui/panel_glue.h"

namespace {

struct ControlsPanel {
    Controls controls;
    ListView view;
};

void controls_fill(ControlsPanel& p) {
    // Clearing would lose the scroll position, so it is saved here and put back once the rows
    // exist again, before the selection is set.
    int32_t first = p.view.list.rows.first;
    list_clear(p.view.list);
    auto rows = controls_rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const ControlsRow& row = rows[i];
        // Headers and the action row in the header style.
        const TextStyle* style = row.kind == CONTROLS_BINDING ? &ui_styles.menu : &ui_styles.grey;
        list_view_add_row(p.view,
                          {row.label, controls_key_text(p.controls, i, CONTROLS_PRIMARY),
                           controls_key_text(p.controls, i, CONTROLS_SECONDARY)},
                          {style, &ui_styles.menu, &ui_styles.menu});
    }
    list_set_first(p.view.list, first);
    list_select(p.view.list, p.controls.selected);
}

void controls_rebuild_op(Panel* panel) {
    ControlsPanel& p = *panel_state<ControlsPanel>(panel);
    // A box 760 pixels wide at 100 %, or the window's width.
    const int32_t box = std::min(panel->client_width, ui_px(760));
    // Each key column takes a quarter of the box but at least 120 scaled pixels. Example at 100 %:
    // a box of 760 gives 190, and one of 400 gives 120 rather than 100.
    int32_t key_width = std::max<int32_t>(ui_px(120), box / 4);
    int32_t widths[] = {-1, key_width, key_width};
    ListViewLayout layout;
    layout.style = &ui_styles.list_menu_inset;
    layout.heading_style = &ui_styles.title;
    layout.widths = widths;
    layout.capacity = CONTROLS_ROW_COUNT;
    layout.content_width = box;
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    // The model is rebuilt before the fill, which reads its key texts.
    controls_rebuild(p.controls);
    controls_fill(p);
}

ErrorCode controls_start(Panel* panel, ControlsPanel& p, const PanelSetup& setup) {
    controls_init(p.controls, setup.keymaps);
    if (list_view_init(p.view, 3) > 0) return ERR_MEMORY;
    // Points into this panel's own state, so it is valid only as long as that state lives.
    panel->pointer_view = &p.view;
    controls_rebuild_op(panel);
    return ERR_OK;
}

void controls_stop(ControlsPanel& p) { list_view_destroy(p.view); }

void controls_frame(Panel* panel, const Mat4& projection) {
    ControlsPanel& p = *panel_state<ControlsPanel>(panel);
    label_set_text(p.view.heading, CONTROLS_HEADING);
    list_view_draw_changes(p.view, projection);
}

void controls_draw(Panel* panel, const Mat4& projection) {
    // controls_frame sets the heading first, so the full draw after it already has the text.
    controls_frame(panel, projection);
    list_view_draw_all(panel_state<ControlsPanel>(panel)->view, projection);
}

PanelAnswer controls_event_op(Panel* panel, const UiMessage& message) {
    ControlsPanel& p = *panel_state<ControlsPanel>(panel);
    const PanelOut& out = panel_program_out();
    if (message.kind == UI_IN_CAPTURED_KEY) {
        UiCapturedKeyPayload key = ui_payload_get<UiCapturedKeyPayload>(message);
        // Taken before the key is handled. Comparing it with the state afterwards shows whether
        // this key ended the capture; only then are the rows written again.
        bool was_waiting = controls_waiting(p.controls);
        controls_key(p.controls, key.scancode, key.modifiers, key.pressed, out);
        if (was_waiting && !controls_waiting(p.controls)) controls_fill(p);
        return PANEL_STAY;
    }
    int argument = 0;
    int event = panel_message_event(message, &argument);
    if (event == PANEL_EV_RELAYOUT) {
        controls_rebuild_op(panel);
        return PANEL_STAY;
    }
    // The list scrolls itself; the model follows its selection.
    if (event == PANEL_EV_SCROLLUP || event == PANEL_EV_SCROLLDN) {
        list_handle_request(p.view.list, event, argument);
        // With nothing selected in the list the model keeps its row, so a negative index never
        // reaches it.
        if (list_selected(p.view.list) >= 0) p.controls.selected = list_selected(p.view.list);
        return PANEL_STAY;
    }
    PanelAnswer answer = controls_event(p.controls, event, argument, out);
    // For these events the rows are written again from the model. The rest only need the selection
    // brought in line, which spares clearing and refilling the list.
    if (event == PANEL_EV_RETURN || event == PANEL_EV_RETURNALT || event == PANEL_EV_DELETE ||
        event == PANEL_EV_REFRESH || event == PANEL_EV_ACTIVATED)
        controls_fill(p);
    else
        list_select(p.view.list, p.controls.selected);
    return answer;
}

using Life = PanelLife<ControlsPanel, controls_start, controls_stop>;
const PanelFamily kControlsFamily = {Life::create,  Life::destroy,  controls_rebuild_op,
                                     controls_draw, controls_frame, controls_event_op};

}  // namespace

const PanelFamily* panel_controls_family() { return &kControlsFamily; }
