/*
 * Shows the connect form as a two-column list and passes input on to the form model. The model
 * holds the field texts and the selected row; fill turns them into list rows after typed text,
 * form events and a rebuild, so the list is never edited on its own. rebuild sets the column
 * widths that fill needs, so it runs once in start and again on each relayout. Activation loads
 * the settings into the form before the model sees the event.
 */
#include "ui/panel_connect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/cvar_table.h"
#include "render/font.h"
#include "ui/connect_form.h"
#include "ui/panel_glue.h"

namespace {

// The box width at 100 %.
constexpr int32_t FORM_WIDTH = 520;

struct ConnectPanel {
    ConnectForm form;
    ListView view;
    // Pixels a value may take. rebuild sets it before it calls fill, which cuts long values to it.
    int32_t value_width = 0;
};

ConnectPanel& of(Panel* panel) { return *panel_state<ConnectPanel>(panel); }

void fill(ConnectPanel& p) {
    list_clear(p.view.list);
    const Font* font = ui_styles.menu.font;
    for (int row = 0; row < CONNECT_ROW_COUNT; ++row) {
        char value[DIALOG_TEXT_SIZE + 2] = {};
        // The size passed is one less than the buffer, which leaves a byte free for the cursor
        // that strcat may append.
        connect_form_value(p.form, row, value, sizeof value - 1);
        // The row being typed into shows its cursor; a long value its end.
        if (row == p.form.selected && row < CONNECT_FIELD_COUNT) std::strcat(value, "_");
        const char* shown = font ? text_fit_tail(value, p.value_width, *font) : value;
        // An empty password field whose shown value still starts with a bracket holds a note from
        // the model, not typed text, so it is drawn in grey. A typed password starting with a
        // bracket is not caught, because its field is not empty.
        const bool kept = row == CONNECT_ROW_PASSWORD && !p.form.fields[row].text[0] && value[0] == '(';
        list_view_add_row(p.view, {connect_form_label(row), shown},
                          {&ui_styles.menu, kept ? &ui_styles.grey : &ui_styles.menu});
    }
    list_select(p.view.list, p.form.selected);
    char hint[DIALOG_TEXT_SIZE];
    panel_showable(hint, sizeof hint, connect_form_hint(p.form), ui_styles.grey.font);
    label_set_text(p.view.footer, hint);
}

void rebuild(Panel* panel) {
    ConnectPanel& p = of(panel);
    const int32_t box = std::min(panel->client_width, ui_px(FORM_WIDTH));
    const Font* font = ui_styles.menu.font;
    const int32_t label_width = (font ? text_width("Password", *font) : 80) + ui_px(24);
    const int32_t widths[] = {label_width, -1};
    ListViewLayout layout;
    layout.style = &ui_styles.list_menu_inset;
    layout.heading_style = &ui_styles.title;
    layout.footer_style = &ui_styles.grey;
    layout.widths = widths;
    layout.capacity = CONNECT_ROW_COUNT;
    layout.max_rows = CONNECT_ROW_COUNT;
    layout.content_width = box;
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    // Example at 100 % with no font and a client 1000 wide: box 520, label column 80 + 24 = 104,
    // value width 520 - 104 - 48 = 368. The lower bound of 1 keeps a very narrow window from
    // giving zero or a negative width.
    p.value_width = std::max(1, box - label_width - ui_px(48));
    fill(p);
}

ErrorCode start(Panel* panel, ConnectPanel& p, const PanelSetup&) {
    connect_form_init(p.form);
    if (list_view_init(p.view, 2) > 0) return ERR_MEMORY;
    p.view.field_rows = CONNECT_FIELD_COUNT;
    panel->pointer_view = &p.view;
    // Needs the list initialised above, and finds the form through the panel's state rather than
    // through p.
    rebuild(panel);
    return ERR_OK;
}

void stop(ConnectPanel& p) { list_view_destroy(p.view); }

void frame(Panel* panel, const Mat4& projection) {
    ConnectPanel& p = of(panel);
    label_set_text(p.view.heading, panel->title);
    list_view_draw_changes(p.view, projection);
}

void draw(Panel* panel, const Mat4& projection) {
    frame(panel, projection);
    list_view_draw_all(of(panel).view, projection);
}

// The form starts from the settings each time it is opened.
void open(ConnectPanel& p) {
    const CvarValues* cvars = panels_cvars();
    ConnectFormStart start;
    if (cvars) {
        start.host = cvars->host;
        start.port = cvars->port;
        start.name = cvars->name;
        // A password counts as kept only when both a name and a password hash are in the settings.
        start.password_kept = cvars->name[0] && cvars->pwdhash[0];
    }
    connect_form_open(p.form, start);
}

PanelAnswer event(Panel* panel, const UiMessage& message) {
    ConnectPanel& p = of(panel);
    char text[UI_TEXT_SIZE + 1];
    if (panel_message_text(message, text)) {
        connect_form_type(p.form, text);
        fill(p);
        return PANEL_STAY;
    }
    int argument = 0;
    const int ev = panel_message_event(message, &argument);
    if (ev == PANEL_EV_RELAYOUT) {
        rebuild(panel);
        return PANEL_STAY;
    }
    // The form is refilled first, so the model handles the activation with the fresh values.
    if (ev == PANEL_EV_ACTIVATED) open(p);
    const PanelAnswer answer = connect_form_event(p.form, ev, argument, panel_program_out());
    fill(p);
    return answer;
}

using Life = PanelLife<ConnectPanel, start, stop>;
const PanelFamily kConnectFamily = {Life::create, Life::destroy, rebuild, draw, frame, event};

}  // namespace

const PanelFamily* panel_connect_family() { return &kConnectFamily; }
