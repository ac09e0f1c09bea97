/*
 * Shows a menu, the key bindings and the settings in list views, each panel pairing a model that
 * decides with a view that displays. Creation allocates the pair, stores it in panel->state and
 * lays it out, and the later calls fetch it from there. A request other than a relayout normally
 * goes to the model, whose selection is then copied to the list; rows are refilled on the events
 * that call for it. Two helpers at the end copy a text to the heap and free it.
 */
#include "ui/panel_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/log.h"
#include "base/strings.h"
#include "ui/controls_model.h"
#include "ui/menu_model.h"
#include "ui/panel_glue.h"
#include "ui/settings_model.h"

namespace {

// ---- menus

struct MenuPanel {
    Menu menu;
    ListView view;
    // Set by the first full draw and kept until the panel is destroyed, so the log line appears
    // once for each created panel.
    bool drawn = false;
};

MenuPanel* menu_of(Panel* panel) { return static_cast<MenuPanel*>(panel->state); }

// Rows follow the order of the table, so the menu's selected index is also the list's row. An
// entry with an empty command is shown grey.
void menu_fill(MenuPanel& p) {
    list_clear(p.view.list);
    for (const MenuEntry& entry : p.menu.table->entries)
        list_view_add_row(p.view, {entry.label}, {entry.command[0] ? &ui_styles.menu : &ui_styles.grey});
    list_select(p.view.list, p.menu.selected);
}

void menu_rebuild(Panel* panel) {
    MenuPanel& p = *menu_of(panel);
    static const int32_t widths[] = {-1};
    ListViewLayout layout;
    layout.style = &ui_styles.list_menu_inset;
    layout.heading_style = &ui_styles.title;
    layout.footer_style = &ui_styles.menu;
    layout.widths = widths;
    // The entry count serves as capacity and as height limit, which puts the footer right under
    // the last entry and not at the panel's lower edge. Eight entries with a line height of 20
    // make a list of 240 plus its two margins, if the panel has that much room.
    layout.capacity = menu_count(p.menu);
    layout.max_rows = menu_count(p.menu);
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    menu_fill(p);
}

ErrorCode menu_create(Panel* panel, uint64_t data) {
    auto* p = new (std::nothrow) MenuPanel;
    if (!p) return ERR_MEMORY;
    menu_init(p->menu, MenuId(data), panel->title);
    if (list_view_init(p->view, 1) > 0) {
        delete p;
        return ERR_MEMORY;
    }
    // The state must be in place before the rebuild, which reads it back from the panel. On the
    // failure path above it is never set.
    panel->state = p;
    menu_rebuild(panel);
    return ERR_OK;
}

void menu_destroy(Panel* panel) {
    if (MenuPanel* p = menu_of(panel)) {
        list_view_destroy(p->view);
        delete p;
    }
    panel->state = nullptr;
}

// Heading and footer are set anew on each frame, so a text that arrived in a data message shows at
// the next draw without any further signal.
void menu_frame(Panel* panel, const Mat4& projection) {
    MenuPanel& p = *menu_of(panel);
    label_set_text(p.view.heading, panel->title);
    label_set_text(p.view.footer, p.menu.text);
    list_view_draw_changes(p.view, projection);
}

void menu_draw(Panel* panel, const Mat4& projection) {
    MenuPanel& p = *menu_of(panel);
    // The frame step puts the current texts into the labels; the full draw after it then paints
    // the background and all parts over what was there.
    menu_frame(panel, projection);
    list_view_draw_all(p.view, projection);
    // The log says when the player first sees a menu (scripts driving the
    // game wait for it, as they wait for "window up").
    if (!p.drawn) log_info("%s on screen", panel->title);
    p.drawn = true;
}

int menu_event_op(Panel* panel, const UiMessage& message) {
    MenuPanel& p = *menu_of(panel);
    // A data message carries a pointer, not a request, so it is dealt with before decoding. The
    // text is released only after menu_set_text has read it, and only if the sender supplied a
    // release function. This makes the receiver responsible for the memory, and each message must
    // be handled once.
    if (message.kind == UI_IN_DATA) {
        UiDataPayload data = ui_payload_get<UiDataPayload>(message);
        menu_set_text(p.menu, static_cast<const char*>(data.data));
        if (data.release) data.release(data.data);
        return PANEL_STAY;
    }
    int argument = 0;
    int event = panel_message_event(message, &argument);
    // A relayout concerns the view alone and never reaches the menu logic. The rows are filled
    // again because the styles and sizes may be new.
    if (event == PANEL_EV_RELAYOUT) {
        menu_rebuild(panel);
        return PANEL_STAY;
    }
    int answer = menu_event(p.menu, event, argument, panel_program_out());
    // The selection is copied after every event passed on, whether or not it moved, so list and
    // menu cannot drift apart.
    list_select(p.view.list, p.menu.selected);
    return answer;
}

const PanelFamily kMenuFamily = {menu_create, menu_destroy, menu_rebuild, menu_draw, menu_frame, menu_event_op};

// ---- controls

struct ControlsPanel {
    Controls controls;
    ListView view;
};

ControlsPanel* controls_of(Panel* panel) { return static_cast<ControlsPanel*>(panel->state); }

// The model is asked for its key texts by row number, so headers and the action row need a place
// in the list too. Leaving any row out would shift the selection against the model. The scroll
// position is saved before the clear and restored after the refill.
void controls_fill(ControlsPanel& p) {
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
    ControlsPanel& p = *controls_of(panel);
    // Each key column takes a quarter of the width but at least 120: a panel 400 wide gives 120
    // and one 800 wide gives 200. The array is not static, unlike the menu's, because it depends
    // on the panel.
    int32_t key_width = std::max<int32_t>(120, panel->client_width / 4);
    int32_t widths[] = {-1, key_width, key_width};
    ListViewLayout layout;
    layout.style = &ui_styles.list_menu_inset;
    layout.heading_style = &ui_styles.title;
    layout.widths = widths;
    layout.capacity = CONTROLS_ROW_COUNT;
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    // The model is rebuilt before the rows are filled, since controls_fill takes the key texts
    // from it.
    controls_rebuild(p.controls);
    controls_fill(p);
}

// The creation data is a KeyMaps pointer passed as an integer. The panel's own code does not free
// it, so the maps have to stay valid while the panel uses them.
ErrorCode controls_create(Panel* panel, uint64_t data) {
    auto* p = new (std::nothrow) ControlsPanel;
    if (!p) return ERR_MEMORY;
    controls_init(p->controls, reinterpret_cast<KeyMaps*>(data));
    if (list_view_init(p->view, 3) > 0) {
        delete p;
        return ERR_MEMORY;
    }
    panel->state = p;
    controls_rebuild_op(panel);
    return ERR_OK;
}

void controls_destroy(Panel* panel) {
    if (ControlsPanel* p = controls_of(panel)) {
        list_view_destroy(p->view);
        delete p;
    }
    panel->state = nullptr;
}

void controls_frame(Panel* panel, const Mat4& projection) {
    ControlsPanel& p = *controls_of(panel);
    label_set_text(p.view.heading, CONTROLS_HEADING);
    list_view_draw_changes(p.view, projection);
}

void controls_draw(Panel* panel, const Mat4& projection) {
    controls_frame(panel, projection);
    list_view_draw_all(controls_of(panel)->view, projection);
}

int controls_event_op(Panel* panel, const UiMessage& message) {
    ControlsPanel& p = *controls_of(panel);
    const PanelOut& out = panel_program_out();
    // Captured keys are no requests and would decode to PANEL_EV_NONE, so they are taken out
    // first.
    if (message.kind == UI_IN_CAPTURED_KEY) {
        UiCapturedKeyPayload key = ui_payload_get<UiCapturedKeyPayload>(message);
        // The waiting state is read before the key is handled, so that the end of a capture can be
        // noticed. Only the step from waiting to not waiting refills the rows; a key that leaves
        // the capture running changes nothing in the list.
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
        // A negative row means the list has no selection, and the model then keeps the one it had.
        if (list_selected(p.view.list) >= 0) p.controls.selected = list_selected(p.view.list);
        return PANEL_STAY;
    }
    int answer = controls_event(p.controls, event, argument, out);
    // These events can change what the rows say, for example when a binding is set or deleted, so
    // the rows are made anew. The others need no more than the selection moved, which spares the
    // refill on each step up or down.
    if (event == PANEL_EV_RETURN || event == PANEL_EV_RETURNALT || event == PANEL_EV_DELETE ||
        event == PANEL_EV_REFRESH || event == PANEL_EV_ACTIVATED)
        controls_fill(p);
    else
        list_select(p.view.list, p.controls.selected);
    return answer;
}

const PanelFamily kControlsFamily = {controls_create, controls_destroy, controls_rebuild_op,
                                     controls_draw,   controls_frame,   controls_event_op};

// ---- settings

struct SettingsPanel {
    Settings settings;
    ListView view;
};

SettingsPanel* settings_of(Panel* panel) { return static_cast<SettingsPanel*>(panel->state); }

// One list row is made for each settings row, headers included, so that the indices for editing
// and selection fit both.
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
            // The first two characters of the value text give way to the opening arrow, so the
            // text must be at least two long. Two leading characters followed by 75 become "< 75
            // >". The buffer lives for one pass of the loop, so the row has to be added within the
            // same pass.
            std::snprintf(edited, sizeof edited, "< %s >", value + 2);
            value = edited;
        }
        list_view_add_row(p.view, {row.label, value}, {style, &ui_styles.menu});
    }
    list_set_first(p.view.list, first);
    list_select(p.view.list, p.settings.selected);
}

void settings_rebuild_op(Panel* panel) {
    SettingsPanel& p = *settings_of(panel);
    // The value column takes a third of the width but at least 160: a panel 390 wide gives 160 and
    // one 900 wide gives 300.
    int32_t widths[] = {-1, std::max<int32_t>(160, panel->client_width / 3)};
    ListViewLayout layout;
    layout.style = &ui_styles.list_menu_inset;
    layout.heading_style = &ui_styles.title;
    layout.widths = widths;
    layout.capacity = SETTINGS_ROW_COUNT;
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    // As with the controls, the model comes first, because the rows read their values from it.
    settings_rebuild(p.settings);
    settings_fill(p);
}

ErrorCode settings_create(Panel* panel, uint64_t data) {
    auto* p = new (std::nothrow) SettingsPanel;
    if (!p) return ERR_MEMORY;
    // The data is a Csys pointer in integer form, and settings_destroy does not free it.
    settings_init(p->settings, reinterpret_cast<Csys*>(data));
    if (list_view_init(p->view, 2) > 0) {
        delete p;
        return ERR_MEMORY;
    }
    panel->state = p;
    settings_rebuild_op(panel);
    return ERR_OK;
}

void settings_destroy(Panel* panel) {
    if (SettingsPanel* p = settings_of(panel)) {
        list_view_destroy(p->view);
        delete p;
    }
    panel->state = nullptr;
}

void settings_frame(Panel* panel, const Mat4& projection) {
    SettingsPanel& p = *settings_of(panel);
    label_set_text(p.view.heading, SETTINGS_HEADING);
    list_view_draw_changes(p.view, projection);
}

void settings_draw(Panel* panel, const Mat4& projection) {
    settings_frame(panel, projection);
    list_view_draw_all(settings_of(panel)->view, projection);
}

int settings_event_op(Panel* panel, const UiMessage& message) {
    SettingsPanel& p = *settings_of(panel);
    int argument = 0;
    int event = panel_message_event(message, &argument);
    if (event == PANEL_EV_RELAYOUT) {
        settings_rebuild_op(panel);
        return PANEL_STAY;
    }
    // Entering or leaving editing adds or removes the arrows around a value, so the state before
    // the event is kept for comparison. A change either way refills the rows, as do a refresh and
    // an activation. After any other event only the selection is updated.
    bool was_editing = settings_editing(p.settings);
    int answer = settings_event(p.settings, event, argument, panel_program_out());
    if (event == PANEL_EV_REFRESH || event == PANEL_EV_ACTIVATED || was_editing != settings_editing(p.settings))
        settings_fill(p);
    else
        list_select(p.view.list, p.settings.selected);
    return answer;
}

const PanelFamily kSettingsFamily = {settings_create, settings_destroy, settings_rebuild_op,
                                     settings_draw,   settings_frame,   settings_event_op};

}  // namespace

const PanelFamily* panel_menu_family() { return &kMenuFamily; }
const PanelFamily* panel_controls_family() { return &kControlsFamily; }
const PanelFamily* panel_settings_family() { return &kSettingsFamily; }

// The copy includes the closing zero byte, so "abc" takes 4 bytes. The result is null when memory
// runs out; otherwise the caller owns it and gives it to panel_text_data_release.
void* panel_text_data(const char* text) {
    size_t n = std::strlen(text);
    char* copy = new (std::nothrow) char[n + 1];
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

// The array form of delete matches the new char[] above, and a null pointer is allowed.
void panel_text_data_release(void* data) { delete[] static_cast<char*>(data); }
