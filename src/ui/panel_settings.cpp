/*
 * Shows the settings model as a two-column list and passes panel events to it. An event goes to
 * the model first; then either the rows are filled again from the model's texts or just the
 * selection moves. Model and view sit together in the panel's state. A rebuild lays out the view,
 * reads the cvars into texts and then makes the rows, in that order, because the rows are made
 * from the texts.
 */
#include "ui/panel_settings.h"

#include <algorithm>
#include <cstdio>

#include "ui/panel_glue.h"
#include "ui/settings_model.h"

namespace {

struct SettingsPanel {
    Settings settings;
    ListView view;
};

// Uses the texts the model already holds and reads no cvar, so settings_rebuild has to run first
// when values may have changed. The first visible row is saved before the clear and set again once
// the rows exist, which keeps the scroll position.
void settings_fill(SettingsPanel& p) {
    int32_t first = p.view.list.rows.first;
    list_clear(p.view.list);
    auto rows = settings_rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const SettingsRow& row = rows[i];
        const TextStyle* style = row.type == SETTINGS_HEADER ? &ui_styles.grey : &ui_styles.menu;
        // The value being edited shows between arrows.
        char edited[SETTINGS_VALUE_SIZE + 8];
        const char* value = settings_value_text(p.settings, i);
        if (i == p.settings.editing) {
            // The + 2 drops the two spaces format_value puts before a value: "  50 %" becomes "<
            // 50 % >".
            std::snprintf(edited, sizeof edited, "< %s >", value + 2);
            value = edited;
        }
        list_view_add_row(p.view, {row.label, value}, {style, &ui_styles.menu});
    }
    list_set_first(p.view.list, first);
    list_select(p.view.list, p.settings.selected);
}

void settings_rebuild_op(Panel* panel) {
    SettingsPanel& p = *panel_state<SettingsPanel>(panel);
    // A box 640 pixels wide at 100 %, or the window's width.
    const int32_t box = std::min(panel->client_width, ui_px(640));
    // The value column takes a third of the box, but at least 160 scaled pixels: at 100 % a box of
    // 640 gives 213, one of 400 gives 160.
    int32_t widths[] = {-1, std::max<int32_t>(ui_px(160), box / 3)};
    ListViewLayout layout;
    layout.style = &ui_styles.list_menu_inset;
    layout.heading_style = &ui_styles.title;
    layout.widths = widths;
    layout.capacity = SETTINGS_ROW_COUNT;
    layout.content_width = box;
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    settings_rebuild(p.settings);
    settings_fill(p);
}

ErrorCode settings_start(Panel* panel, SettingsPanel& p, const PanelSetup& setup) {
    settings_init(p.settings, setup.csys);
    if (list_view_init(p.view, 2) > 0) return ERR_MEMORY;
    panel->pointer_view = &p.view;
    settings_rebuild_op(panel);
    return ERR_OK;
}

void settings_stop(SettingsPanel& p) { list_view_destroy(p.view); }

void settings_frame(Panel* panel, const Mat4& projection) {
    SettingsPanel& p = *panel_state<SettingsPanel>(panel);
    label_set_text(p.view.heading, SETTINGS_HEADING);
    list_view_draw_changes(p.view, projection);
}

void settings_draw(Panel* panel, const Mat4& projection) {
    settings_frame(panel, projection);
    list_view_draw_all(panel_state<SettingsPanel>(panel)->view, projection);
}

PanelAnswer settings_event_op(Panel* panel, const UiMessage& message) {
    SettingsPanel& p = *panel_state<SettingsPanel>(panel);
    int argument = 0;
    int event = panel_message_event(message, &argument);
    if (event == PANEL_EV_RELAYOUT) {
        settings_rebuild_op(panel);
        return PANEL_STAY;
    }
    bool was_editing = settings_editing(p.settings);
    PanelAnswer answer = settings_event(p.settings, event, argument, panel_program_out());
    // Entering or leaving edit mode changes the row's text (the arrows), so it needs a refill; a
    // plain cursor move does not.
    if (event == PANEL_EV_REFRESH || event == PANEL_EV_ACTIVATED || was_editing != settings_editing(p.settings))
        settings_fill(p);
    else
        list_select(p.view.list, p.settings.selected);
    return answer;
}

using Life = PanelLife<SettingsPanel, settings_start, settings_stop>;
const PanelFamily kSettingsFamily = {Life::create,  Life::destroy,  settings_rebuild_op,
                                     settings_draw, settings_frame, settings_event_op};

}  // namespace

const PanelFamily* panel_settings_family() { return &kSettingsFamily; }
