/*
 * Holds the three menus as constant tables and turns panel events into console commands or a new
 * selection. menu_init points a Menu at its table and must run before menu_event, because cancel
 * reads that table directly. Return and returnalt go through run_entry, whose answer tells the
 * window to hide or stay. The movement events go through move_selection, which keeps the selected
 * row inside the table.
 */
#include "ui/menu_model.h"

#include <algorithm>

#include "base/strings.h"
#include "sim/level_file.h"

namespace {

// The main menu's level rows, in the table below.
enum : int { MAIN_ROW_INTERNAL = 0, MAIN_ROW_EXTERNAL = 1, MAIN_ROW_OFFLINE = 2 };

// The first three rows must stay in the order of the MAIN_ROW_ numbers, which
// menu_main_row_for_source hands out as row indexes.
constexpr MenuEntry kMainEntries[] = {
    {"Internal levels", "focus int", "", 0},
    {"External levels", "focus ext", "", 0},
    {"Offline levels", "focus offline", "", 0},
    {"Online", "online", "", 0},
    {"Battle", "focus battle", "", 0},
    {"Finished times", "focus ftimes2", "", 0},
    {"Players online", "focus kuski2", "", 0},
    {"Replays", "focus rec", "", 0},
    {"Level editor", "edit", "", MENU_CLOSES},
    {"Controls", "focus ctrl", "", 0},
    {"Settings", "focus sett", "", 0},
    {"Quit game", "exit", "", 0},
};

constexpr MenuEntry kPlayEntries[] = {
    {"Play", "reset;play", "freespy 1", MENU_CLOSES},
    {"Replay", "rec", "", MENU_CLOSES},
    {"Save replay", "saverec", "", 0},
    {"Set ghost bike", "ghost", "unghost;play", MENU_CLOSES},
    {"Best times", "focus btimes2", "", 0},
    {"Personal times", "focus ptimes2", "", 0},
    {"Race the record", "racerecord", "", MENU_CLOSES},
};

constexpr MenuEntry kBattleEntries[] = {
    {"Play battle", "battle", "spybattle", MENU_CLOSES},
    {"Watch winning replay", "dlwinrec", "spybattle", MENU_CLOSES},
    {"Battle standings/results", "focus batimes2", "", 0},
    {"Battle queue", "focus queue2", "", 0},
    {"Stop current battle", "stop", "", 0},
    {"Abort current battle", "abort", "", 0},
};

// Indexed by MenuId, so the order must follow that enum. The main menu has neither a cancel
// command nor a cancel panel, so cancel does nothing there.
const MenuTable kMenus[MENU_COUNT] = {
    {kMainEntries, "", ""},
    {kPlayEntries, "focuslast", ""},
    {kBattleEntries, "focus main", ""},
};

void move_selection(Menu& menu, int to) {
    int count = menu_count(menu);
    // The empty case is split off because std::clamp needs a low bound no greater than the high
    // one, and count - 1 would be -1.
    menu.selected = count == 0 ? -1 : std::clamp(to, 0, count - 1);
}

// A movement by n rows; n below 1 (a page) moves to the end.
int step(int argument, int count) { return argument > 0 ? argument : count; }

PanelAnswer run_entry(const Menu& menu, bool alternative, const PanelOut& out) {
    if (menu.selected < 0 || menu.selected >= menu_count(menu)) return PANEL_STAY;
    const MenuEntry& entry = menu.table->entries[menu.selected];
    // Returnalt on Play runs "freespy 1"; on Replay, which has no alternative, it runs "rec" like
    // return.
    const char* command = alternative && entry.alternative[0] ? entry.alternative : entry.command;
    if (command[0] == '\0') return PANEL_STAY;
    panel_run(out, command);
    // The flag belongs to the entry, so it hides the window after either command.
    return entry.flags & MENU_CLOSES ? PANEL_HIDE : PANEL_STAY;
}

}  // namespace

const MenuTable& menu_table(MenuId id) { return kMenus[id]; }

int menu_main_row_for_source(int level_source) {
    switch (level_source) {
        case LEVEL_SOURCE_EXTERNAL: return MAIN_ROW_EXTERNAL;
        case LEVEL_SOURCE_OFFLINE: return MAIN_ROW_OFFLINE;
        default: return MAIN_ROW_INTERNAL;
    }
}

void menu_init(Menu& menu, MenuId id, const char* title) {
    menu = Menu{};
    menu.table = &kMenus[id];
    menu_set_title(menu, title);
}

int menu_count(const Menu& menu) { return menu.table ? int(menu.table->entries.size()) : 0; }

void menu_set_text(Menu& menu, const char* text) { copy_bounded(menu.text, text ? text : ""); }
void menu_set_title(Menu& menu, const char* title) { copy_bounded(menu.title, title ? title : ""); }

PanelAnswer menu_event(Menu& menu, int event, int argument, const PanelOut& out) {
    int count = menu_count(menu);
    switch (event) {
        case PANEL_EV_RETURN: return run_entry(menu, false, out);
        case PANEL_EV_RETURNALT: return run_entry(menu, true, out);
        case PANEL_EV_CANCEL:
            if (menu.table->cancel_command[0])
                panel_run(out, menu.table->cancel_command);
            else if (menu.table->cancel_panel[0])
                panel_focus(out, menu.table->cancel_panel);
            return PANEL_STAY;
        case PANEL_EV_SELECT: move_selection(menu, argument); return PANEL_STAY;
        case PANEL_EV_SELECTUP:
        case PANEL_EV_SCROLLUP:
            // Without a selection, both directions start at row 0. In the 12-row main menu, a page
            // up from row 3 gives 3 - 12 = -9, clamped to 0, and a page down gives 15, clamped to
            // 11.
            move_selection(menu, menu.selected < 0 ? 0 : menu.selected - step(argument, count));
            return PANEL_STAY;
        case PANEL_EV_SELECTDN:
        case PANEL_EV_SCROLLDN:
            move_selection(menu, menu.selected < 0 ? 0 : menu.selected + step(argument, count));
            return PANEL_STAY;
        default: return PANEL_STAY;
    }
}
