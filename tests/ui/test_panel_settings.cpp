/*
 * Checks the settings panel model against a real console. Values are read from the console's
 * cvars, while the commands the panel sends are only recorded in rec_, so an event such as a step
 * or a reset changes no cvar here. The panel has two modes: while browsing, up and down move the
 * cursor past the header rows, and in edit mode they change the value of the row. Rows are looked
 * up by name, so most tests do not depend on their positions.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <string>

#include "console/config.h"
#include "console/cvar.h"
#include "panel_out_fixture.h"
#include "ui/settings_model.h"

namespace {

class SettingsPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // The console must exist first, as settings_init is given its csys.
        ASSERT_LE(console_create(&console_, nullptr), 0);
        settings_init(settings_, &console_.csys);
    }
    void TearDown() override { console_destroy(&console_); }

    // Cvar rows are named after their cvar and command rows after their command, such as "focus
    // lgr". A name without a row gives -1.
    int row_of(const char* name) {
        auto rows = settings_rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (std::string(rows[i].name) == name) return int(i);
        return -1;
    }
    int event(int ev, int arg = 0) { return settings_event(settings_, ev, arg, rec_.out); }
    void select(const char* name) { event(PANEL_EV_SELECT, row_of(name)); }

    Console console_;
    Settings settings_;
    PanelRecorder rec_;
};

TEST_F(SettingsPanel, EveryCvarRowNamesARealCvar) {
    auto rows = settings_rows();
    ASSERT_EQ(rows.size(), size_t(SETTINGS_ROW_COUNT));
    int headers = 0;
    for (const SettingsRow& row : rows) {
        headers += row.type == SETTINGS_HEADER;
        // The range test relies on the order of the enum: a row type placed between SETTINGS_ONOFF
        // and SETTINGS_DECIMAL is taken for a cvar row.
        if (row.type >= SETTINGS_ONOFF && row.type <= SETTINGS_DECIMAL) {
            EXPECT_NE(csys_find_cvar(&console_.csys, row.name), nullptr) << row.name;
        }
    }
    EXPECT_EQ(headers, 7);
}

TEST_F(SettingsPanel, ValuesShowAsOnOffIntegersAndDecimals) {
    EXPECT_STREQ(settings_value_text(settings_, row_of("grass")), "  On");
    EXPECT_STREQ(settings_value_text(settings_, row_of("picsbg")), "  Off");
    EXPECT_STREQ(settings_value_text(settings_, row_of("fps")), "  1000 fps");
    // Decimals have three places. A value without a unit still ends in the space that would stand
    // before one.
    EXPECT_STREQ(settings_value_text(settings_, row_of("zoom")), "  1.000 ");
    EXPECT_STREQ(settings_value_text(settings_, row_of("deathdelay")), "  0.000 seconds");
    // Row 0 is a header and has no value.
    EXPECT_STREQ(settings_value_text(settings_, 0), "");
    csys_execute(&console_.csys, "zoom 2.5", true, CSYS_SOURCE_NORMAL);
    // The cvar was changed behind the panel's back, by the console; the rebuild takes up the new
    // value.
    settings_rebuild(settings_);
    EXPECT_STREQ(settings_value_text(settings_, row_of("zoom")), "  2.500 ");
    EXPECT_STREQ(settings_value_text(settings_, row_of("ui_scale")), "  1.000 ");
}

struct EditCase {
    const char* cvar;
    int event;
    const char* said;
};

// In edit mode up/down step by the step, shift+up/down (scroll) by the fine step.
const EditCase kEdits[] = {
    {"zoom", PANEL_EV_SCROLLUP, "incs zoom 0.050000 | refresh"},
    {"zoom", PANEL_EV_SELECTUP, "incs zoom 0.250000 | refresh"},
    {"zoom", PANEL_EV_SELECTDN, "decs zoom 0.250000 | refresh"},
    {"deathdelay", PANEL_EV_SCROLLDN, "decs deathdelay 0.010000 | refresh"},
    {"fps", PANEL_EV_SELECTUP, "incs fps 100 | refresh"},
    {"fps", PANEL_EV_SCROLLDN, "decs fps 10 | refresh"},
    {"ui_margin", PANEL_EV_SCROLLUP, "incs ui_margin 1 | refresh"},
};

// The cases share one panel, so each must leave edit mode before the next select, which would
// otherwise not find it browsing.
TEST_F(SettingsPanel, EditModeStepsTheValue) {
    for (const EditCase& c : kEdits) {
        select(c.cvar);
        event(PANEL_EV_RETURN);
        EXPECT_TRUE(settings_editing(settings_));
        EXPECT_EQ(rec_.take(), "refresh");
        event(c.event);
        // A step sends two commands, the change and a refresh. Decimal steps are written with six
        // places, integer steps with none.
        EXPECT_EQ(rec_.take(), c.said);
        EXPECT_TRUE(settings_editing(settings_));
        event(PANEL_EV_CANCEL);  // leaves edit mode, stays on the row
        EXPECT_FALSE(settings_editing(settings_));
        EXPECT_EQ(settings_.selected, row_of(c.cvar));
        // Cancel says nothing while editing; only when browsing does it send "focus main".
        EXPECT_EQ(rec_.take(), "");
    }
}

TEST_F(SettingsPanel, BrowsingRowsActByType) {
    select("vsync");
    // An on/off row has no edit mode: Return toggles it at once.
    event(PANEL_EV_RETURN);
    EXPECT_EQ(rec_.take(), "toggle vsync | refresh");
    select("focus lgr");
    event(PANEL_EV_RETURNALT);
    EXPECT_EQ(rec_.take(), "focus lgr");
    select("grass");
    event(PANEL_EV_DELETE);
    EXPECT_EQ(rec_.take(), "default grass | refresh");
    // Row 0 is a header: the cursor goes on to the first setting.
    event(PANEL_EV_SELECT, 0);
    ASSERT_EQ(settings_rows()[0].type, SETTINGS_HEADER);
    EXPECT_EQ(settings_.selected, 1);
    event(PANEL_EV_SELECTDN, 3);
    // From row 1 three steps lead to row 4, or to row 5 if row 4 is a header.
    EXPECT_EQ(settings_.selected, settings_rows()[4].type == SETTINGS_HEADER ? 5 : 4);
    // Empties the record, so that the check below sees the cancel alone.
    rec_.take();
    event(PANEL_EV_CANCEL);
    EXPECT_EQ(rec_.take(), "focus main");
}

TEST_F(SettingsPanel, ResetRowPutsEveryListedCvarBack) {
    // The reset row is the last one of the panel.
    event(PANEL_EV_SELECT, SETTINGS_ROW_COUNT - 1);
    event(PANEL_EV_RETURN);
    // front() and back() on an empty vector are undefined, so the test must stop here if nothing
    // was said.
    ASSERT_FALSE(rec_.said.empty());
    EXPECT_EQ(rec_.said.front(), "default fullscreen");
    EXPECT_EQ(rec_.said.back(), "refresh");
    EXPECT_EQ(rec_.said.size(), 45u);  // 44 cvar rows and the refresh
}

TEST_F(SettingsPanel, DeactivationLeavesEditModeOnTheFirstRow) {
    select("navzoom");
    event(PANEL_EV_RETURN);
    // Deactivation does more than cancel: it also moves the cursor away from the edited row.
    event(PANEL_EV_DEACTIVATED);
    EXPECT_FALSE(settings_editing(settings_));
    EXPECT_EQ(settings_.selected, 1);  // the first row that is no header
}

TEST_F(SettingsPanel, TheCursorNeverRestsOnAHeader) {
    std::vector<int> down, up;
    event(PANEL_EV_SELECT, 0);
    // One step per row is more than there are settings, as seven rows are headers, so some rows
    // are recorded twice; the sets at the end count them once.
    for (int i = 0; i < SETTINGS_ROW_COUNT; ++i) {
        down.push_back(settings_.selected);
        event(PANEL_EV_SELECTDN, 1);
    }
    // Starts from wherever the way down ended, with no select in between.
    for (int i = 0; i < SETTINGS_ROW_COUNT; ++i) {
        up.push_back(settings_.selected);
        event(PANEL_EV_SELECTUP, 1);
    }
    int settings = 0;
    for (const SettingsRow& row : settings_rows()) settings += row.type != SETTINGS_HEADER;
    for (int row : down) EXPECT_NE(settings_rows()[row].type, SETTINGS_HEADER) << row;
    for (int row : up) EXPECT_NE(settings_rows()[row].type, SETTINGS_HEADER) << row;
    // Every setting is reached one step at a time, both ways.
    EXPECT_EQ(std::set<int>(down.begin(), down.end()).size(), size_t(settings));
    // Equal counts, together with the checks that no recorded row is a header, mean that no
    // setting was skipped.
    EXPECT_EQ(std::set<int>(up.begin(), up.end()).size(), size_t(settings));
}

}  // namespace
