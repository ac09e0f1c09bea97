// The menus of the menu window: the main menu, the play menu and the battle
// menu. A menu is a fixed table of entries; return runs the selected entry's
// command as console text, and an entry that leaves the menu (Play, Replay)
// hides the window afterwards. Under the entries a text line shows what the
// game hands over (the play menu's run result); above them, the heading.
#pragma once
#include <span>

#include "ui/panel_event.h"

constexpr int MENU_LABEL_SIZE = 32;
constexpr int MENU_COMMAND_SIZE = 64;
constexpr int MENU_TEXT_SIZE = 256;
constexpr int MENU_TITLE_SIZE = 128;

enum : int { MENU_CLOSES = 1 };

struct MenuEntry {
    const char* label;        // at most 31 characters
    const char* command;      // "" for none (drawn grey)
    const char* alternative;  // "" for none: returnalt runs the command
    int flags;                // MENU_CLOSES
};

struct MenuTable {
    std::span<const MenuEntry> entries;
    const char* cancel_command;  // "" for none
    const char* cancel_panel;    // focused on cancel when there is no command; "" for none
};

enum MenuId : int { MENU_MAIN = 0, MENU_PLAY = 1, MENU_BATTLE = 2, MENU_COUNT };
const MenuTable& menu_table(MenuId id);

// The main menu's row of a LEVEL_SOURCE_* (the internal levels' row for any
// other), selected at start.
int menu_main_row_for_source(int level_source);

struct Menu {
    const MenuTable* table = nullptr;
    int selected = 0;  // -1 none
    char text[MENU_TEXT_SIZE] = {};    // the line under the entries
    char title[MENU_TITLE_SIZE] = {};  // the heading
};

void menu_init(Menu& menu, MenuId id, const char* title);
int menu_count(const Menu& menu);
// The line under the list and the heading.
void menu_set_text(Menu& menu, const char* text);
void menu_set_title(Menu& menu, const char* title);
// Return, returnalt, cancel and the selection events; returns the answer.
// Other events change nothing and answer PANEL_STAY.
PanelAnswer menu_event(Menu& menu, int event, int argument, const PanelOut& out);
