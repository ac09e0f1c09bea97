/*
 * Checks the menu model without a window: events go into a Menu, the commands it sends are caught
 * by a PanelRecorder, and the answer says whether the panel stays or hides. The table kCases ties
 * menu, row and event to the expected command and answer. Rows are plain positions in the menu
 * tables, so an entry added or moved shifts the numbers in kCases and in the label checks alike.
 */
#include <gtest/gtest.h>

#include "panel_out_fixture.h"
#include "ui/menu_model.h"

namespace {

struct MenuCase {
    MenuId menu;
    int row;
    int event;
    // An entry sends its commands as one string, joined by semicolons as in "reset;play". The
    // recorder sets " | " between separate sends, so the two can be told apart.
    const char* said;
    int answer;
};

// Return runs the command and the close flag hides the window; returnalt
// prefers the alternative; cancel runs the menu's own cancel command.
const MenuCase kCases[] = {
    {MENU_PLAY, 2, PANEL_EV_RETURN, "saverec", PANEL_STAY},
    {MENU_PLAY, 0, PANEL_EV_RETURN, "reset;play", PANEL_HIDE},
    {MENU_PLAY, 0, PANEL_EV_RETURNALT, "freespy 1", PANEL_HIDE},
    {MENU_PLAY, 1, PANEL_EV_RETURNALT, "rec", PANEL_HIDE},
    {MENU_PLAY, 3, PANEL_EV_RETURNALT, "unghost;play", PANEL_HIDE},
    {MENU_PLAY, 4, PANEL_EV_RETURN, "focus btimes2", PANEL_STAY},
    {MENU_PLAY, 0, PANEL_EV_CANCEL, "focuslast", PANEL_STAY},
    {MENU_PLAY, 6, PANEL_EV_RETURN, "racerecord", PANEL_HIDE},
    {MENU_MAIN, 0, PANEL_EV_RETURN, "focus int", PANEL_STAY},
    {MENU_MAIN, 3, PANEL_EV_RETURN, "online", PANEL_STAY},
    {MENU_MAIN, 7, PANEL_EV_RETURN, "focus rec", PANEL_STAY},
    {MENU_MAIN, 8, PANEL_EV_RETURN, "edit", PANEL_HIDE},
    {MENU_MAIN, 11, PANEL_EV_RETURN, "exit", PANEL_STAY},
    {MENU_MAIN, 0, PANEL_EV_CANCEL, "", PANEL_STAY},
    {MENU_BATTLE, 1, PANEL_EV_RETURNALT, "spybattle", PANEL_HIDE},
    {MENU_BATTLE, 4, PANEL_EV_RETURN, "stop", PANEL_STAY},
    {MENU_BATTLE, 0, PANEL_EV_CANCEL, "focus main", PANEL_STAY},
};

TEST(MenuPanel, EventsRunTheEntryCommandsAndHideOnCloseFlag) {
    for (const MenuCase& c : kCases) {
        PanelRecorder rec;
        Menu menu;
        menu_init(menu, c.menu, "Main menu");
        // The record is read only after both events, so this select must say nothing itself or the
        // text below would not match.
        menu_event(menu, PANEL_EV_SELECT, c.row, rec.out);
        EXPECT_EQ(menu_event(menu, c.event, 0, rec.out), c.answer) << c.menu << " row " << c.row;
        EXPECT_EQ(rec.take(), c.said) << c.menu << " row " << c.row;
    }
}

TEST(MenuPanel, TablesHoldTheirEntriesInOrder) {
    EXPECT_EQ(menu_table(MENU_MAIN).entries.size(), 12u);
    EXPECT_EQ(menu_table(MENU_PLAY).entries.size(), 7u);
    EXPECT_EQ(menu_table(MENU_BATTLE).entries.size(), 6u);
    // The labels and kCases check the same positions from two sides: row 3 is "Online" and sends
    // "online", row 11 is "Quit game" and sends "exit".
    EXPECT_STREQ(menu_table(MENU_MAIN).entries[3].label, "Online");
    EXPECT_STREQ(menu_table(MENU_MAIN).entries[8].label, "Level editor");
    EXPECT_STREQ(menu_table(MENU_MAIN).entries[11].label, "Quit game");
    EXPECT_STREQ(menu_table(MENU_BATTLE).entries[2].label, "Battle standings/results");
    // The level sources' rows of the main menu: external, internal, offline.
    EXPECT_EQ(menu_main_row_for_source(0), 1);
    // Source and row numbers differ: source 1 is row 0, the row that says "focus int" in kCases.
    EXPECT_EQ(menu_main_row_for_source(1), 0);
    EXPECT_EQ(menu_main_row_for_source(2), 2);
}

TEST(MenuPanel, SelectionStaysInsideTheEntries) {
    PanelRecorder rec;
    Menu menu;
    menu_init(menu, MENU_PLAY, "");
    // Already on row 0, so the step up is held there.
    menu_event(menu, PANEL_EV_SELECTUP, 1, rec.out);
    EXPECT_EQ(menu.selected, 0);
    menu_event(menu, PANEL_EV_SELECTDN, 4, rec.out);
    EXPECT_EQ(menu.selected, 4);
    // 4 + 4 would be 8, but the seven entries end at row 6.
    menu_event(menu, PANEL_EV_SELECTDN, 4, rec.out);
    EXPECT_EQ(menu.selected, 6);
    menu_event(menu, PANEL_EV_SCROLLUP, -1, rec.out);  // a page
    EXPECT_EQ(menu.selected, 0);
    // A direct select is held to the last row in the same way.
    menu_event(menu, PANEL_EV_SELECT, 99, rec.out);
    EXPECT_EQ(menu.selected, 6);
    // Moving the cursor, by whichever event above, sends no command.
    EXPECT_EQ(rec.take(), "");
}

TEST(MenuPanel, TextAndTitleAreReplaced) {
    Menu menu;
    menu_init(menu, MENU_PLAY, "Play");
    // The title given to menu_init is only a start value and can be changed while the menu lives.
    menu_set_title(menu, "Internal 01 - Warm Up");
    menu_set_text(menu, "You finished in 00:12,34");
    EXPECT_STREQ(menu.title, "Internal 01 - Warm Up");
    EXPECT_STREQ(menu.text, "You finished in 00:12,34");
}

}  // namespace
