/*
 * Draws a menu as a one-column list and passes input to the menu model. PanelLife ties menu_start
 * and menu_stop to the panel's life, and kMenuFamily lists the handlers. The Menu holds the
 * entries, the selection and the line of text; the ListView mirrors them, so each change to the
 * selection is copied into the list afterwards. The two functions at the end make and free the
 * text that arrives as panel data.
 */
#include "ui/panel_menu.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/log.h"
#include "ui/menu_model.h"
#include "ui/panel_glue.h"

namespace {

// A menu's box is at least this wide at 100 %.
constexpr int32_t MENU_MIN_WIDTH = 340;
constexpr int MENU_MAX_ENTRIES = 16;

struct MenuPanel {
    Menu menu;
    ListView view;
    bool drawn = false;
};

// An entry with an empty command gets the grey style. Rows are added in table order, so a row's
// index is also its entry's index, which the selection relies on.
void menu_fill(MenuPanel& p) {
    list_clear(p.view.list);
    for (const MenuEntry& entry : p.menu.table->entries)
        list_view_add_row(p.view, {entry.label}, {entry.command[0] ? &ui_styles.menu : &ui_styles.grey});
    list_select(p.view.list, p.menu.selected);
}

void menu_rebuild(Panel* panel) {
    MenuPanel& p = *panel_state<MenuPanel>(panel);
    static const int32_t widths[] = {-1};
    ListViewLayout layout;
    layout.style = &ui_styles.list_menu_inset;
    layout.heading_style = &ui_styles.title;
    // Only the play menu shows a line under its entries (the run's result).
    if (p.menu.table == &menu_table(MENU_PLAY)) layout.footer_style = &ui_styles.menu;
    layout.widths = widths;
    layout.capacity = menu_count(p.menu);
    layout.max_rows = menu_count(p.menu);
    // As wide as the longest entry or the title, with room for a result line.
    const char* labels[MENU_MAX_ENTRIES];
    // Labels past MENU_MAX_ENTRIES are left out of the measuring only; menu_fill still adds their
    // rows.
    int n = 0;
    for (const MenuEntry& entry : p.menu.table->entries) {
        if (n < MENU_MAX_ENTRIES) labels[n++] = entry.label;
    }
    const char* title[] = {panel->title};
    layout.content_width =
        std::max(list_view_fit_width({labels, size_t(n)}, ui_styles.menu, *layout.style, ui_px(MENU_MIN_WIDTH)),
                 list_view_fit_width(title, ui_styles.title, *layout.style, 0));
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    menu_fill(p);
}

// The order matters: menu_rebuild reads the menu's table and lays out the view, so both must be
// set up before it runs.
ErrorCode menu_start(Panel* panel, MenuPanel& p, const PanelSetup& setup) {
    menu_init(p.menu, setup.menu, panel->title);
    if (list_view_init(p.view, 1) > 0) return ERR_MEMORY;
    panel->pointer_view = &p.view;
    menu_rebuild(panel);
    return ERR_OK;
}

void menu_stop(MenuPanel& p) { list_view_destroy(p.view); }

void menu_frame(Panel* panel, const Mat4& projection) {
    MenuPanel& p = *panel_state<MenuPanel>(panel);
    label_set_text(p.view.heading, panel->title);
    label_set_text(p.view.footer, p.menu.text);
    list_view_draw_changes(p.view, projection);
}

void menu_draw(Panel* panel, const Mat4& projection) {
    MenuPanel& p = *panel_state<MenuPanel>(panel);
    menu_frame(panel, projection);
    list_view_draw_all(p.view, projection);
    // The log says when the player first sees a menu (scripts driving the
    // game wait for it, as they wait for "window up").
    if (!p.drawn) log_info("%s on screen", panel->title);
    p.drawn = true;
}

PanelAnswer menu_event_op(Panel* panel, const UiMessage& message) {
    MenuPanel& p = *panel_state<MenuPanel>(panel);
    if (message.kind == UI_IN_DATA) {
        UiDataPayload data = ui_payload_get<UiDataPayload>(message);
        menu_set_text(p.menu, static_cast<const char*>(data.data));
        // The text is handed to the menu before its memory is released. The sender may leave
        // release null, and then nothing is freed here.
        if (data.release) data.release(data.data);
        return PANEL_STAY;
    }
    int argument = 0;
    int event = panel_message_event(message, &argument);
    if (event == PANEL_EV_RELAYOUT) {
        menu_rebuild(panel);
        return PANEL_STAY;
    }
    PanelAnswer answer = menu_event(p.menu, event, argument, panel_program_out());
    // The model may have moved its selection, so the list is brought into line after each event.
    list_select(p.view.list, p.menu.selected);
    return answer;
}

using Life = PanelLife<MenuPanel, menu_start, menu_stop>;
const PanelFamily kMenuFamily = {Life::create, Life::destroy, menu_rebuild, menu_draw, menu_frame, menu_event_op};

}  // namespace

const PanelFamily* panel_menu_family() { return &kMenuFamily; }

// Returns null when memory runs out. The terminator is copied too: "Won" has length 3 and takes 4
// bytes. The copy must go back through panel_text_data_release, since it comes from new[].
void* panel_text_data(const char* text) {
    size_t n = std::strlen(text);
    char* copy = new (std::nothrow) char[n + 1];
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

void panel_text_data_release(void* data) { delete[] static_cast<char*>(data); }
