/*
 * Holds the fixed table of bindable commands and turns panel events and captured keys into changes
 * of the key maps. A row number ties the parts together: it indexes kRows, the shown texts in
 * keys, the cursor and the waiting row. Return on a binding row starts a wait in controls_event,
 * controls_key then takes presses and releases, and the first release that counts goes through
 * bind_released to stop_waiting. The shown texts are copies, so a change made here to the maps or
 * to the wait is followed by controls_rebuild.
 */
#include "ui/controls_model.h"

#include <algorithm>
#include <cstring>

#include "base/strings.h"

namespace {

#define HEAD(label, maps) {CONTROLS_HEADER, maps, label, ""}
#define KEYROW(maps, label, command) {CONTROLS_BINDING, maps, "   " label, command}

// The order is both the display order and the row numbering. The command text is handed to the key
// maps as it stands, so a key bound under another spelling may not be found. A list such as
// "+rewind;+fast8" counts as one command, and "prf" puts a row's key into three maps.
constexpr ControlsRow kRows[] = {
    HEAD("Brov keys", "p"),
    KEYROW("p", "Throttle", "+throttle"),
    KEYROW("p", "Brake", "+brake"),
    KEYROW("p", "Left volt", "+left"),
    KEYROW("p", "Right volt", "+right"),
    KEYROW("p", "Alovolt", "+alo"),
    KEYROW("p", "Turn", "+turn"),
    HEAD("More brov keys", "prf"),
    KEYROW("prf", "Restart run", "play"),
    KEYROW("prf", "Escape run", "reset"),
    KEYROW("prf", "Set ghost bike", "ghost"),
    KEYROW("prf", "Disable ghost bike", "unghost"),
    KEYROW("prf", "Toggle timer", "toggle timer"),
    KEYROW("prf", "Toggle navigator", "toggle nav"),
    HEAD("Replay", "r"),
    KEYROW("r", "Fast forward 4x", "+fast4"),
    KEYROW("r", "Fast forward 8x", "+fast8"),
    KEYROW("r", "Fast forward 16x", "+fast16"),
    KEYROW("r", "Fast forward 32x", "+fast32"),
    KEYROW("r", "Fast forward 64x", "+fast64"),
    KEYROW("r", "Fast forward 128x", "+fast128"),
    KEYROW("r", "Slow motion 4x", "+slow4"),
    KEYROW("r", "Slow motion 8x", "+slow8"),
    KEYROW("r", "Slow motion 16x", "+slow16"),
    KEYROW("r", "Slow motion 32x", "+slow32"),
    KEYROW("r", "Slow motion 64x", "+slow64"),
    KEYROW("r", "Slow motion 128x", "+slow128"),
    KEYROW("r", "Rewind", "+rewind;+fast8"),
    KEYROW("r", "Pause", "+pause"),
    KEYROW("r", "Go to beginning", "beg"),
    KEYROW("r", "Go to end", "end"),
    HEAD("Free spy", "f"),
    KEYROW("f", "Spy up", "+spyup"),
    KEYROW("f", "Spy down", "+spydown"),
    KEYROW("f", "Spy left", "+spyleft"),
    KEYROW("f", "Spy right", "+spyright"),
    KEYROW("f", "Spy fast", "+spyfast"),
    HEAD("Online", "prf"),
    KEYROW("prf", "Show other players", "toggle showothers"),
    KEYROW("prf", "Hidden status", "inc hidden 1 3"),
    KEYROW("prf", "New replays public", "inc pubrecs 1 3"),
    KEYROW("prf", "Spy next player", "spynext"),
    KEYROW("prf", "Spy previous player", "spyprev"),
    KEYROW("prf", "Go to battle level", "battle"),
    KEYROW("prf", "Freespy battle level", "spybattle"),
    KEYROW("prf", "Players online", "togplayers"),
    KEYROW("prf", "Battle queue", "togqueue"),
    KEYROW("prf", "Best times", "togbtimes"),
    KEYROW("prf", "Personal times", "togptimes"),
    KEYROW("prf", "Battle standings", "togbatimes"),
    KEYROW("prf", "Finished times", "togftimes"),
    KEYROW("prf", "Focus online window", "focusnet"),
    KEYROW("prf", "Chat", "focuschat"),
    KEYROW("prf", "Watch battle replay", "dlwinrec"),
    KEYROW("prf", "Connect", "connect"),
    KEYROW("prf", "Disconnect", "disconnect"),
    HEAD("User interface", "u"),
    KEYROW("u", "Select", "return"),
    KEYROW("u", "Select alternative", "returnalt"),
    KEYROW("u", "Cancel", "cancel"),
    KEYROW("u", "Refresh", "refresh"),
    KEYROW("u", "Delete", "delete"),
    KEYROW("u", "Add replay as ghost", "listghost"),
    KEYROW("u", "Select up", "selectup"),
    KEYROW("u", "Select down", "selectdn"),
    KEYROW("u", "Scroll up", "scrollup"),
    KEYROW("u", "Scroll down", "scrolldn"),
    KEYROW("u", "Page up", "pageup"),
    KEYROW("u", "Page down", "pagedn"),
    KEYROW("u", "Tab next", "tabnext"),
    KEYROW("u", "Tab previous", "tabprev"),
    KEYROW("u", "Copy", "copy"),
    KEYROW("u", "Cut", "cut"),
    KEYROW("u", "Paste", "paste"),
    KEYROW("u", "Backspace", "backspace"),
    KEYROW("u", "Complete a name", "complete"),
    HEAD("Advanced", "prf"),
    KEYROW("prf", "Console", "focuscon"),
    KEYROW("prf", "Toggle fullscreen", "toggle fullscreen"),
    KEYROW("prf", "Zoom in", "+zoomin"),
    KEYROW("prf", "Zoom out", "+zoomout"),
    KEYROW("prf", "Next lev/rec in list", "focuslast;selectdn;return"),
    KEYROW("prf", "Prev lev/rec in list", "focuslast;selectup;return"),
    HEAD("Level editor", "e"),
    KEYROW("e", "Select tool", "edittool select"),
    KEYROW("e", "Polygon tool", "edittool polygon"),
    KEYROW("e", "Apple tool", "edittool apple"),
    KEYROW("e", "Flower tool", "edittool flower"),
    KEYROW("e", "Killer tool", "edittool killer"),
    KEYROW("e", "Start tool", "edittool start"),
    KEYROW("e", "Picture tool", "edittool picture"),
    KEYROW("e", "Close polygon", "editfinish"),
    KEYROW("e", "Back (drop, leave)", "editback"),
    KEYROW("e", "Delete", "editdelete"),
    KEYROW("e", "Select all", "editselectall"),
    KEYROW("e", "Copy", "editcopy"),
    KEYROW("e", "Paste", "editpaste"),
    KEYROW("e", "Grass polygon", "editgrass"),
    KEYROW("e", "Reverse polygon", "editreverse"),
    KEYROW("e", "Apple gravity", "editgravity"),
    KEYROW("e", "Apple animation", "editanim"),
    KEYROW("e", "Undo", "editundo"),
    KEYROW("e", "Redo", "editredo"),
    KEYROW("e", "Grid and snapping", "editgrid"),
    KEYROW("e", "Plain view", "editplain"),
    KEYROW("e", "Fit level in view", "editframe"),
    KEYROW("e", "Zoom in", "editzoom in"),
    KEYROW("e", "Zoom out", "editzoom out"),
    KEYROW("e", "View up", "editpan 0 1"),
    KEYROW("e", "View down", "editpan 0 -1"),
    KEYROW("e", "View left", "editpan -1 0"),
    KEYROW("e", "View right", "editpan 1 0"),
    KEYROW("e", "Test ride", "editride"),
    KEYROW("e", "Practice from pointer", "editride pointer"),
    KEYROW("e", "Save", "editwrite"),
    KEYROW("e", "Save as", "editsaveas"),
    KEYROW("e", "Level properties", "editprops"),
    KEYROW("e", "Leave editor", "editquit"),
    HEAD("Defaults", ""),
    {CONTROLS_ACTION, "", "Reset defaults", "defaultbinds"},
};
#undef HEAD
#undef KEYROW
// CONTROLS_ROW_COUNT also sizes the keys array in Controls, so a row added to or taken from the
// table needs the constant changed with it.
static_assert(sizeof kRows / sizeof kRows[0] == CONTROLS_ROW_COUNT);

// The modifier a key is itself: releasing Shift alone binds Shift, not
// shift+Shift.
int own_modifier(int scancode) {
    switch (scancode) {
        case KEY_LCTRL: case KEY_RCTRL: return KEYMOD_CTRL;
        case KEY_LSHIFT: case KEY_RSHIFT: return KEYMOD_SHIFT;
        case KEY_LALT: case KEY_RALT: return KEYMOD_ALT;
        default: return 0;
    }
}

struct Found {
    bool present = false;
    int scancode = 0;
    int modifiers = 0;
};

Found find_key(const Controls& controls, char map, const char* command, int column) {
    Found found;
    found.present = keymaps_find_binding(controls.keymaps, map, command, column, &found.scancode, &found.modifiers);
    return found;
}

void stop_waiting(Controls& controls, const PanelOut& out) {
    // This comes before the rebuild, which would otherwise write "<press key>" into the column
    // again.
    controls.waiting_row = -1;
    if (out.key_capture) out.key_capture(out.user, false);
    controls_rebuild(controls);
}

// Runs only during a wait: waiting_row indexes the table and must not be -1. The column's old key
// is replaced, the other column's is not looked at.
void bind_released(Controls& controls, int scancode, int modifiers, const PanelOut& out) {
    const ControlsRow& row = kRows[controls.waiting_row];
    // With Ctrl and Shift in modifiers, releasing Shift binds ctrl+Shift: its own bit goes, Ctrl's
    // stays. Bits outside KEYMOD_ALL are dropped.
    int mods = modifiers & KEYMOD_ALL & ~own_modifier(scancode);
    for (const char* map = row.maps; *map; ++map) {
        // Looked up map by map, since the same command may have different keys in two maps. The
        // old key goes before the new one is bound, or the command would keep both.
        Found old = find_key(controls, *map, row.command, controls.waiting_column);
        if (old.present) keymaps_unbind(controls.keymaps, *map, old.scancode, old.modifiers);
        keymaps_bind(controls.keymaps, *map, scancode, mods, row.command);
    }
    stop_waiting(controls, out);
}

void unbind_row(Controls& controls, const ControlsRow& row) {
    for (const char* map = row.maps; *map; ++map) {
        // Both keys are looked up before either is unbound, so the second lookup does not depend
        // on what the first removal leaves in the map.
        Found keys[2] = {find_key(controls, *map, row.command, CONTROLS_PRIMARY),
                         find_key(controls, *map, row.command, CONTROLS_SECONDARY)};
        for (const Found& key : keys)
            if (key.present) keymaps_unbind(controls.keymaps, *map, key.scancode, key.modifiers);
    }
}

// Section headers do nothing, so the cursor never rests on one: it goes on
// in the direction it moved, or back when the list ends there.
int skip_headers(int row, int direction) {
    row = std::clamp(row, 0, CONTROLS_ROW_COUNT - 1);
    // direction is -1 or 1, as a step of 0 would never leave a header. Going down from row 6 to
    // the header at 7 gives 8, going up from 8 gives 6. Up from row 1 meets header 0 and the end
    // of the list, so the second pass turns round and gives 1 again.
    for (int dir : {direction, -direction}) {
        for (int r = row; r >= 0 && r < CONTROLS_ROW_COUNT; r += dir) {
            if (kRows[r].kind != CONTROLS_HEADER) return r;
        }
    }
    return row;
}

// The direction comes from the target before it is clamped: from row 1, a target of -9 counts as
// up. The present row itself counts as down.
void move(Controls& controls, int to) {
    controls.selected = skip_headers(to, to < controls.selected ? -1 : 1);
}

int page(int argument) { return argument > 0 ? argument : 10; }

}  // namespace

std::span<const ControlsRow> controls_rows() { return kRows; }

// The key maps are borrowed: the pointer is kept and nothing here frees it, so they must outlive
// the panel's use of them.
void controls_init(Controls& controls, KeyMaps* keymaps) {
    controls.keymaps = keymaps;
    controls.selected = skip_headers(0, 1);
    controls.waiting_row = -1;
    controls_rebuild(controls);
}

void controls_rebuild(Controls& controls) {
    for (int i = 0; i < CONTROLS_ROW_COUNT; ++i) {
        const ControlsRow& row = kRows[i];
        for (int column = 0; column < 2; ++column) {
            char* text = controls.keys[i][column];
            // Headers, the action row, columns without a key and a null keymaps all keep this
            // empty text.
            text[0] = '\0';
            if (i == controls.waiting_row && column == controls.waiting_column) {
                copy_bounded(text, CONTROLS_PRESS_KEY, KEY_COMBO_SIZE);
                continue;
            }
            if (row.kind != CONTROLS_BINDING || !controls.keymaps) continue;
            // Only the first map is asked: a "prf" row shows its key from map p. bind_released
            // writes the same key to every map of the row, so after a bind that one text holds for
            // all of them.
            Found key = find_key(controls, row.maps[0], row.command, column);
            if (key.present) key_combo_format(text, KEY_COMBO_SIZE, key.scancode, key.modifiers);
        }
    }
}

// No bounds are checked: row must be from 0 to CONTROLS_ROW_COUNT - 1 and column 0 or 1. The
// pointer leads into controls, so the next rebuild can change the text behind it.
const char* controls_key_text(const Controls& controls, int row, int column) {
    return controls.keys[row][column];
}

bool controls_waiting(const Controls& controls) { return controls.waiting_row >= 0; }

PanelAnswer controls_event(Controls& controls, int event, int argument, const PanelOut& out) {
    const ControlsRow& row = kRows[controls.selected];
    switch (event) {
        case PANEL_EV_RETURN:
        case PANEL_EV_RETURNALT:
            // A second Return during a wait must not clear held or move the wait to another row.
            if (controls_waiting(controls)) return PANEL_STAY;
            if (row.kind == CONTROLS_ACTION) {
                panel_run(out, row.command);
            } else if (row.kind == CONTROLS_BINDING) {
                controls.waiting_row = controls.selected;
                controls.waiting_column = event == PANEL_EV_RETURN ? CONTROLS_PRIMARY : CONTROLS_SECONDARY;
                // Forgets earlier presses, so letting go of the Return that started the wait binds
                // nothing.
                std::memset(controls.held, 0, sizeof controls.held);
                if (out.key_capture) out.key_capture(out.user, true);
                controls_rebuild(controls);
            }
            return PANEL_STAY;
        case PANEL_EV_DELETE:
            // Delete clears both columns in every map of the row. During a wait it is ignored, so
            // the row being bound stays as it is.
            if (row.kind == CONTROLS_BINDING && !controls_waiting(controls)) {
                unbind_row(controls, row);
                controls_rebuild(controls);
            }
            return PANEL_STAY;
        case PANEL_EV_CANCEL: panel_focus(out, "main"); return PANEL_STAY;
        case PANEL_EV_SELECT: move(controls, argument); return PANEL_STAY;
        case PANEL_EV_SELECTUP: move(controls, controls.selected - (argument > 0 ? argument : 1)); return PANEL_STAY;
        case PANEL_EV_SELECTDN: move(controls, controls.selected + (argument > 0 ? argument : 1)); return PANEL_STAY;
        case PANEL_EV_SCROLLUP: move(controls, controls.selected - page(argument)); return PANEL_STAY;
        case PANEL_EV_SCROLLDN: move(controls, controls.selected + page(argument)); return PANEL_STAY;
        case PANEL_EV_DEACTIVATED:
            // Another panel took the window: the wait ends, or the game's
            // keys would stay off.
            if (controls_waiting(controls)) stop_waiting(controls, out);
            return PANEL_STAY;
        case PANEL_EV_REFRESH:
        case PANEL_EV_ACTIVATED:
        case PANEL_EV_RELAYOUT: controls_rebuild(controls); return PANEL_STAY;
        default: return PANEL_STAY;
    }
}

void controls_key(Controls& controls, int scancode, int modifiers, int pressed, const PanelOut& out) {
    if (!controls_waiting(controls) || scancode < 0 || scancode >= KEY_SLOT_COUNT) return;
    if (pressed) {
        // A press is only noted and the bind waits for a release, so Shift can be part of a
        // combination or the key itself.
        controls.held[scancode] = true;
        return;
    }
    if (!controls.held[scancode]) return;  // released a key pressed before the wait began
    // Press Ctrl, press G, release G: G is bound with Ctrl. This ends the wait, so Ctrl's own
    // release afterwards returns at the top.
    bind_released(controls, scancode, modifiers, out);
}
