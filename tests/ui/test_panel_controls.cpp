/*
 * Drives the model behind the key binding panel with panel events and key presses, then checks the
 * key maps, the key texts it shows and the output it sends. The fixture gives each test maps with
 * a few known bindings, and its helpers look rows up by command, so most steps do not depend on
 * row numbers. A capture has a fixed order: select a row, send return for the primary key or the
 * alternate return for the secondary, then feed key events until a release ends the wait and
 * changes the maps.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "panel_out_fixture.h"
#include "ui/controls_model.h"

namespace {

class ControlsPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // Each letter names one map, and the other helpers address a map by that letter. Only a
        // result above zero fails here.
        ASSERT_LE(keymaps_init(&maps_, "prfu", [](void*, const char*, int) {}, nullptr), 0);
        keymaps_bind(&maps_, 'p', KEY_UP, 0, "+throttle");
        // One command sits on the same key in three maps, so later tests can check that a single
        // edit of its row reaches each of them.
        for (char map : std::string("prf")) keymaps_bind(&maps_, map, KEY_T, 0, "toggle timer");
        controls_init(controls_, &maps_);
    }
    void TearDown() override { keymaps_free(&maps_); }

    // The first row with the command wins. A command not in the table gives -1, so callers that
    // index with the result must name one that is there.
    int row_of(const char* command) {
        auto rows = controls_rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (std::string(rows[i].command) == command) return int(i);
        return -1;
    }
    void select(const char* command) { controls_event(controls_, PANEL_EV_SELECT, row_of(command), rec_.out); }
    // An empty string stands for "nothing bound", so a test can compare with "" to check that a
    // key is free.
    std::string bound(char map, int scancode, int mods) {
        const KeyBinding* b = keymaps_get_binding(&maps_, map, scancode, mods);
        return b ? b->text : "";
    }

    KeyMaps maps_;
    Controls controls_;
    PanelRecorder rec_;
};

TEST_F(ControlsPanel, TableHasItsSectionsAndRows) {
    auto rows = controls_rows();
    ASSERT_EQ(rows.size(), size_t(CONTROLS_ROW_COUNT));
    int headers = 0, bindings = 0, actions = 0;
    for (const ControlsRow& row : rows) {
        // Each comparison adds 0 or 1. A row added to the table has to be matched by a new total
        // below.
        headers += row.kind == CONTROLS_HEADER;
        bindings += row.kind == CONTROLS_BINDING;
        actions += row.kind == CONTROLS_ACTION;
        if (row.kind == CONTROLS_BINDING) {
            EXPECT_EQ(std::string(row.label).substr(0, 3), "   ");
        }
    }
    EXPECT_EQ(headers, 9);
    EXPECT_EQ(bindings, 110);
    EXPECT_EQ(actions, 1);
    EXPECT_STREQ(rows[row_of("+rewind;+fast8")].maps, "r");
    EXPECT_STREQ(rows[row_of("listghost")].maps, "u");
    EXPECT_STREQ(rows.back().command, "defaultbinds");
}

TEST_F(ControlsPanel, ShowsPrimaryAndSecondaryKeysOfTheFirstMap) {
    // This goes straight into the maps, past the model, so the key texts are rebuilt before they
    // are read.
    keymaps_bind(&maps_, 'p', KEY_W, KEYMOD_SHIFT, "+throttle");
    controls_rebuild(controls_);
    int row = row_of("+throttle");
    // SetUp bound the up key first, yet it comes second here: the columns do not follow the order
    // of binding.
    EXPECT_STREQ(controls_key_text(controls_, row, CONTROLS_PRIMARY), "shift+w");
    EXPECT_STREQ(controls_key_text(controls_, row, CONTROLS_SECONDARY), "up");
    EXPECT_STREQ(controls_key_text(controls_, row_of("toggle timer"), CONTROLS_PRIMARY), "t");
    EXPECT_STREQ(controls_key_text(controls_, row_of("+brake"), CONTROLS_PRIMARY), "");
}

// One capture: the key events to feed in order, then the scancode and modifiers under which the
// command must be found afterwards.
struct CaptureCase {
    const char* name;
    std::vector<std::array<int, 3>> keys;  // scancode, modifiers, pressed
    int scancode;
    int modifiers;
};

// Modifiers count as they are held when the bound key goes up; a modifier
// released on its own is the key bound.
const CaptureCase kCaptures[] = {
    {"shift then a, a up first", {{KEY_LSHIFT, KEYMOD_SHIFT, 1}, {KEY_A, KEYMOD_SHIFT, 1}, {KEY_A, KEYMOD_SHIFT, 0}},
     KEY_A, KEYMOD_SHIFT},
    {"shift then a, shift up first",
     {{KEY_LSHIFT, KEYMOD_SHIFT, 1}, {KEY_A, KEYMOD_SHIFT, 1}, {KEY_LSHIFT, KEYMOD_SHIFT, 0}}, KEY_LSHIFT, 0},
    {"plain key", {{KEY_K, 0, 1}, {KEY_K, 0, 0}}, KEY_K, 0},
    {"ctrl+alt+f1", {{KEY_F1, KEYMOD_CTRL | KEYMOD_ALT, 1}, {KEY_F1, KEYMOD_CTRL | KEYMOD_ALT, 0}}, KEY_F1,
     KEYMOD_CTRL | KEYMOD_ALT},
    // A key held since before the wait is released first: it is not the one.
    {"stale release ignored", {{KEY_RETURN, 0, 0}, {KEY_J, 0, 1}, {KEY_J, 0, 0}}, KEY_J, 0},
};

TEST_F(ControlsPanel, KeyCaptureBindsTheFirstReleasedKey) {
    for (const CaptureCase& c : kCaptures) {
        // Fresh maps for each case, or a key bound by one case would still be there in the next.
        // The recorder is not renewed, so the take() closing each pass also has to leave it empty.
        TearDown();
        SetUp();
        select("+brake");
        controls_event(controls_, PANEL_EV_RETURN, 0, rec_.out);
        EXPECT_TRUE(controls_waiting(controls_));
        EXPECT_STREQ(controls_key_text(controls_, row_of("+brake"), CONTROLS_PRIMARY), CONTROLS_PRESS_KEY);
        // In the case where shift goes up first, its release still carries KEYMOD_SHIFT, but the
        // binding expected is KEY_LSHIFT with modifiers 0: a modifier does not count itself.
        for (auto [scancode, mods, pressed] : c.keys) controls_key(controls_, scancode, mods, pressed, rec_.out);
        EXPECT_FALSE(controls_waiting(controls_)) << c.name;
        EXPECT_EQ(bound('p', c.scancode, c.modifiers), "+brake") << c.name;
        EXPECT_EQ(rec_.take(), "capture on | capture off") << c.name;
    }
}

TEST_F(ControlsPanel, LeavingThePanelEndsTheWait) {
    select("+brake");
    controls_event(controls_, PANEL_EV_RETURN, 0, rec_.out);
    // Leaving must also send "capture off", or the program would go on handing keys to a panel
    // that no longer waits.
    controls_event(controls_, PANEL_EV_DEACTIVATED, 0, rec_.out);
    EXPECT_FALSE(controls_waiting(controls_));
    EXPECT_EQ(rec_.take(), "capture on | capture off");
    controls_key(controls_, KEY_K, 0, 1, rec_.out);  // late keys bind nothing
    controls_key(controls_, KEY_K, 0, 0, rec_.out);
    EXPECT_EQ(bound('p', KEY_K, 0), "");
}

// Before the capture p holds t and y, while r and f hold only t. Capturing g as the secondary key
// drops y from p, keeps t, and adds g to all three maps, even those that had no second key to
// replace.
TEST_F(ControlsPanel, SecondaryCaptureReplacesOnlyTheSecondKeyInEveryMap) {
    keymaps_bind(&maps_, 'p', KEY_Y, 0, "toggle timer");  // secondary in p only
    select("toggle timer");
    controls_event(controls_, PANEL_EV_RETURNALT, 0, rec_.out);
    EXPECT_STREQ(controls_key_text(controls_, row_of("toggle timer"), CONTROLS_SECONDARY), CONTROLS_PRESS_KEY);
    controls_key(controls_, KEY_G, 0, 1, rec_.out);
    controls_key(controls_, KEY_G, 0, 0, rec_.out);
    for (char map : std::string("prf")) {
        EXPECT_EQ(bound(map, KEY_T, 0), "toggle timer") << map;
        EXPECT_EQ(bound(map, KEY_G, 0), "toggle timer") << map;
    }
    EXPECT_EQ(bound('p', KEY_Y, 0), "");
    // Keys show in scancode order: g comes before t.
    EXPECT_STREQ(controls_key_text(controls_, row_of("toggle timer"), CONTROLS_PRIMARY), "g");
    EXPECT_STREQ(controls_key_text(controls_, row_of("toggle timer"), CONTROLS_SECONDARY), "t");
}

// The extra key is in map f alone, so the delete has to look for keys map by map and not just
// clear what the first map shows. The throttle binding in p belongs to another row and must stay.
TEST_F(ControlsPanel, DeleteUnbindsBothKeysAndOtherRowsAct) {
    keymaps_bind(&maps_, 'f', KEY_Y, 0, "toggle timer");
    select("toggle timer");
    controls_event(controls_, PANEL_EV_DELETE, 0, rec_.out);
    for (char map : std::string("prf")) {
        EXPECT_EQ(bound(map, KEY_T, 0), "") << map;
    }
    EXPECT_EQ(bound('f', KEY_Y, 0), "");
    EXPECT_EQ(bound('p', KEY_UP, 0), "+throttle");
    EXPECT_STREQ(controls_key_text(controls_, row_of("toggle timer"), CONTROLS_PRIMARY), "");

    // Row 0 is a header: the cursor goes on to the first row that acts.
    controls_event(controls_, PANEL_EV_SELECT, 0, rec_.out);
    ASSERT_EQ(controls_rows()[0].kind, CONTROLS_HEADER);
    EXPECT_NE(controls_rows()[controls_.selected].kind, CONTROLS_HEADER);
    // As many single steps as there are rows carry the cursor through the whole table to its end,
    // so each header on the way has to be skipped. The loop after it does the same upwards.
    for (int i = 0; i < CONTROLS_ROW_COUNT; ++i) {
        controls_event(controls_, PANEL_EV_SELECTDN, 1, rec_.out);
        EXPECT_NE(controls_rows()[controls_.selected].kind, CONTROLS_HEADER) << controls_.selected;
    }
    for (int i = 0; i < CONTROLS_ROW_COUNT; ++i) {
        controls_event(controls_, PANEL_EV_SELECTUP, 1, rec_.out);
        EXPECT_NE(controls_rows()[controls_.selected].kind, CONTROLS_HEADER) << controls_.selected;
    }
    // On an action row return sends the row's command instead of starting a capture.
    select("defaultbinds");
    controls_event(controls_, PANEL_EV_RETURN, 0, rec_.out);
    controls_event(controls_, PANEL_EV_CANCEL, 0, rec_.out);
    // Nothing was taken from the recorder earlier in this test, so this also shows that the delete
    // and the cursor moves sent no output.
    EXPECT_EQ(rec_.take(), "defaultbinds | focus main");
}

}  // namespace
