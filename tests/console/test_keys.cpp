// Key names, key combinations, the key maps' press / repeat / release /
// modifier / map-switch rules, and the bind commands on a whole console.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/stream.h"
#include "console/cmd_keys.h"
#include "console/keys.h"
#include "console_fixture.h"

namespace {

using console_test::ConsoleFixture;
using console_test::take_events;
using console_test::take_output;

// --- Names and combinations ----------------------------------------------------

TEST(KeyNames, TableHasEveryNamedScancodeOnceAndRoundTrips) {
    struct Probe {
        int code;
        const char* name;
    };
    // These numbers follow the USB HID keyboard codes, in which 0 comes after 9: "1" is 30 and "0"
    // is 39. The probes sit mostly at the ends of runs, where a shifted table would show first.
    const Probe probes[] = {
        {4, "a"},           {29, "z"},          {30, "1"},        {39, "0"},
        {40, "return"},     {53, "grave"},      {57, "capslock"}, {58, "f1"},
        {69, "f12"},        {83, "numlockclear"}, {84, "kp_divide"}, {88, "kp_enter"},
        {98, "kp_0"},       {99, "kp_period"},  {103, "kp_equals"}, {115, "f24"},
        {134, "kp_equalsas400"}, {143, "international9"}, {152, "lang9"}, {164, "exsel"},
        {176, "kp_00"},     {221, "kp_hexadecimal"}, {224, "lctrl"}, {231, "rgui"},
        // The game controller's keys follow the keyboard's.
        {KEY_PAD_A, "pad_a"}, {KEY_PAD_START, "pad_start"}, {KEY_PAD_RT, "pad_rt"},
        {KEY_PAD_LSRIGHT, "pad_lsright"},
    };
    for (const Probe& p : probes) {
        ASSERT_NE(key_name(p.code), nullptr) << p.code;
        EXPECT_STREQ(key_name(p.code), p.name) << p.code;
    }
    // Gaps between the runs and codes outside the table must both give null, so callers can loop
    // over all slots and skip those without a name, as the loops below do.
    for (int unnamed : {-1, 0, 1, 3, 165, 175, 222, 223, 253, 255, 256}) {
        EXPECT_EQ(key_name(unnamed), nullptr) << unnamed;
    }
    int named = 0;
    for (int code = 0; code < KEY_SLOT_COUNT; ++code) {
        if (!key_name(code)) continue;
        ++named;
        // The way back also proves that names are unique: if two codes shared one, key_from_name
        // could return only one of them and the other would fail here.
        EXPECT_EQ(key_from_name(key_name(code)), code) << key_name(code);
    }
    // The keyboard part adds up as 4 to 164, 176 to 221 and 224 to 231: 161 + 46 + 8 = 215. The
    // other 21 are the controller's keys.
    EXPECT_EQ(named, 215 + 21);
}

TEST(KeyCombo, ParseTable) {
    struct Case {
        const char* text;
        bool ok;
        int scancode;
        int modifiers;
    };
    // A combination is any number of modifier words, each followed by a plus, and then exactly one
    // key name. The order of the words is free. Modifier keys have names of their own, such as
    // lctrl, and can be the key, with or without modifiers in front.
    const Case cases[] = {
        {"a", true, KEY_A, 0},
        {"ctrl+f1", true, KEY_F1, KEYMOD_CTRL},
        {"shift+return", true, KEY_RETURN, KEYMOD_SHIFT},
        {"alt+shift+ctrl+kp_enter", true, KEY_KP_ENTER, KEYMOD_ALL},
        {"shift+alt+x", true, KEY_X, KEYMOD_SHIFT | KEYMOD_ALT},
        {"kp_plus", true, KEY_KP_PLUS, 0},
        {"lshift", true, KEY_LSHIFT, 0},
        {"ctrl+lctrl", true, KEY_LCTRL, KEYMOD_CTRL},
        {"Return", false, 0, 0},      // names are case-sensitive
        {"ctrl + a", false, 0, 0},    // spaces are not allowed
        {"CTRL+a", false, 0, 0},
        {"ctrl+", false, 0, 0},       // no key
        {"shift", false, 0, 0},       // a modifier word is not a key name
        {"ctrl-a", false, 0, 0},
        {"a+ctrl", false, 0, 0},
        {"+", false, 0, 0},
        {"", false, 0, 0},
        {"f25", false, 0, 0},
    };
    for (const Case& c : cases) {
        // -7 is neither a key nor a modifier mask, so any write by a failed parse would show.
        int scancode = -7, modifiers = -7;
        EXPECT_EQ(key_combo_parse(c.text, &scancode, &modifiers), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(scancode, c.scancode) << c.text;
            EXPECT_EQ(modifiers, c.modifiers) << c.text;
        } else {
            EXPECT_EQ(scancode, -7) << c.text;  // outputs untouched on failure
        }
    }
}

TEST(KeyCombo, FormatWritesModifiersInFixedOrderAndParsesBack) {
    char text[KEY_COMBO_SIZE];
    // The order is always ctrl, shift, alt, however the text was typed. That gives each
    // combination one spelling, which saved lines and messages rely on.
    key_combo_format(text, sizeof text, KEY_F1, KEYMOD_ALL);
    EXPECT_STREQ(text, "ctrl+shift+alt+f1");
    key_combo_format(text, sizeof text, KEY_UP, KEYMOD_ALT | KEYMOD_SHIFT);
    EXPECT_STREQ(text, "shift+alt+up");
    // Goes through every named key with every modifier mask, so a key name that the parser could
    // mistake for a modifier word, or that doesn't fit KEY_COMBO_SIZE, would be caught as soon as
    // it is added.
    for (int code = 0; code < KEY_SLOT_COUNT; ++code) {
        if (!key_name(code)) continue;
        for (int mods = 0; mods <= KEYMOD_ALL; ++mods) {
            key_combo_format(text, sizeof text, code, mods);
            int sc = -1, m = -1;
            ASSERT_TRUE(key_combo_parse(text, &sc, &m)) << text;
            EXPECT_EQ(sc, code);
            EXPECT_EQ(m, mods);
        }
    }
}

// --- Key maps on their own ------------------------------------------------------

struct Recorder {
    std::vector<std::string> runs;  // "text@state"
    // Taking also clears, so each check sees only what ran since the one before it.
    std::string take() {
        std::string joined;
        for (const std::string& r : runs) {
            if (!joined.empty()) joined += ' ';
            joined += r;
        }
        runs.clear();
        return joined;
    }
};

// The number after the @ is the reason for the run: 1 for a press, 0 for a release, 3 for a repeat
// and 2 for a key already held whose binding was chosen anew, by a modifier, a map switch or
// enabling.
void record_run(void* user, const char* text, int state) {
    static_cast<Recorder*>(user)->runs.push_back(std::string(text) + "@" + std::to_string(state));
}

// Tests the maps without a console: the bound texts are only recorded, never run as commands, so
// any text will do. There are four maps, and p, the first, is the current one.
class KeyMapsTest : public ::testing::Test {
protected:
    KeyMaps maps;
    Recorder rec;
    // The maps keep the address of rec for their callbacks, so both have to live equally long; as
    // members of the fixture they do.
    void SetUp() override { ASSERT_EQ(keymaps_init(&maps, "prfu", record_run, &rec), 0); }
    void TearDown() override { keymaps_free(&maps); }
    void bind(char id, int code, int mods, const char* text) {
        ASSERT_EQ(keymaps_bind(&maps, id, code, mods, text), 0);
    }
    void key(int code, int state) { keymaps_key_event(&maps, code, state); }
};

TEST(KeyMapsInit, IdentifierChecks) {
    KeyMaps maps;
    // An empty list and a repeated id give 5, too many ids give 12.
    EXPECT_EQ(keymaps_init(&maps, "", nullptr, nullptr), 5);
    EXPECT_EQ(keymaps_init(&maps, "prfp", nullptr, nullptr), 5);
    // Replaces the filler by 64 different characters, from ! (33) to the one with code 96. Were
    // any repeated, the init would fail for the duplicate and not for the count.
    std::string many(64, 'x');
    for (int i = 0; i < 64; ++i) many[size_t(i)] = char(' ' + 1 + i);
    EXPECT_EQ(keymaps_init(&maps, many.c_str(), nullptr, nullptr), 12);
    // One fewer fits, so 63 maps is the limit.
    many.pop_back();
    ASSERT_EQ(keymaps_init(&maps, many.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(maps.map_count, 63);
    // After init the first id is the current map and the maps are enabled; no select or enable
    // call is needed to start.
    EXPECT_EQ(maps.current->id, many[0]);
    EXPECT_EQ(keymaps_enabled(&maps), 1);
    keymaps_free(&maps);
}

TEST_F(KeyMapsTest, BindChecksAndErrorCodes) {
    // 1 means an unknown map, 5 a key code or modifier mask out of range, and 7 a text that is too
    // long. A mask of 8 lies just above the three modifier bits.
    EXPECT_EQ(keymaps_bind(&maps, 'x', KEY_A, 0, "t"), 1);
    EXPECT_EQ(keymaps_bind(&maps, 'p', 256, 0, "t"), 5);
    EXPECT_EQ(keymaps_bind(&maps, 'p', -1, 0, "t"), 5);
    EXPECT_EQ(keymaps_bind(&maps, 'p', KEY_A, 8, "t"), 5);
    // 256 characters are refused and 255 accepted: the longest text and its terminator take 256
    // bytes.
    EXPECT_EQ(keymaps_bind(&maps, 'p', KEY_A, 0, std::string(256, 'x').c_str()), 7);
    EXPECT_EQ(keymaps_bind(&maps, 'p', KEY_A, 0, std::string(255, 'x').c_str()), 0);
    EXPECT_EQ(keymaps_unbind(&maps, 'x', KEY_A, 0), 1);
    EXPECT_EQ(keymaps_unbind(&maps, 'p', 300, 0), 5);
    EXPECT_EQ(keymaps_unbind(&maps, 'p', KEY_B, 3), 0);  // nothing bound: no error
    EXPECT_TRUE(keymaps_has_map(&maps, 'u'));
    EXPECT_FALSE(keymaps_has_map(&maps, 'x'));
}

TEST_F(KeyMapsTest, SlotOrderMostModifiersFirstThenInsertionOrder) {
    bind('p', KEY_F1, 0, "plain");
    bind('p', KEY_F1, KEYMOD_SHIFT, "shift");
    bind('p', KEY_F1, KEYMOD_CTRL | KEYMOD_ALT, "ctrlalt");
    bind('p', KEY_F1, KEYMOD_CTRL, "ctrl");
    bind('p', KEY_F1, KEYMOD_SHIFT | KEYMOD_CTRL, "ctrlshift");
    // Six binds leave five bindings, as map, key and mask together identify one. The replaced text
    // keeps its place in the order.
    bind('p', KEY_F1, KEYMOD_SHIFT, "shift2");  // same mask: text replaced in place
    const KeySlot& slot = maps.maps[0].slots[KEY_F1];
    ASSERT_EQ(slot.bindings.size(), 5u);
    // The order decides which binding runs, since the first that fits the held modifiers is taken;
    // plain must come last because it always fits. Bindings with equally many modifiers stay in
    // the order they were added, so ctrlalt stands before ctrlshift.
    const char* expected[] = {"ctrlalt", "ctrlshift", "shift2", "ctrl", "plain"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(slot.bindings[uint64_t(i)].text, expected[i]);
    }
    // Ctrl+Shift held: the two-modifier binding that fits wins.
    key(KEY_LCTRL, KEY_STATE_DOWN);
    key(KEY_RSHIFT, KEY_STATE_DOWN);
    rec.runs.clear();
    // ctrlalt comes first in the slot but is passed over, as Alt isn't down. Left Ctrl and right
    // Shift count the same as their opposite sides.
    key(KEY_F1, KEY_STATE_DOWN);
    EXPECT_EQ(rec.take(), "ctrlshift@1");
}

TEST_F(KeyMapsTest, ModifiersSelectAmongBindingsOfOneKey) {
    bind('p', KEY_F1, KEYMOD_CTRL, "ctrl binding");
    bind('p', KEY_F1, 0, "plain binding");
    // The modifier goes down before the key and comes up after it, so the choice isn't changed
    // while F1 is held. That case has its own test below.
    key(KEY_LCTRL, KEY_STATE_DOWN);
    key(KEY_F1, KEY_STATE_DOWN);
    key(KEY_F1, KEY_STATE_UP);
    key(KEY_LCTRL, KEY_STATE_UP);
    EXPECT_EQ(rec.take(), "ctrl binding@1 ctrl binding@0");
    // No shift binding: Shift+F1 falls back to the plain one.
    key(KEY_LSHIFT, KEY_STATE_DOWN);
    key(KEY_F1, KEY_STATE_DOWN);
    key(KEY_F1, KEY_STATE_UP);
    EXPECT_EQ(rec.take(), "plain binding@1 plain binding@0");
    EXPECT_EQ(keymaps_modifiers(&maps), KEYMOD_SHIFT);
    key(KEY_RALT, KEY_STATE_DOWN);
    key(KEY_RCTRL, KEY_STATE_DOWN);
    // The GUI key adds nothing: the mask knows only Ctrl, Shift and Alt, and those three are
    // already down.
    key(KEY_LGUI, KEY_STATE_DOWN);
    EXPECT_EQ(keymaps_modifiers(&maps), KEYMOD_ALL);
}

TEST_F(KeyMapsTest, StateFilteringRepeatAndRelease) {
    bind('p', KEY_UP, 0, "up");
    key(KEY_UP, KEY_STATE_UP);  // not down: ignored
    key(KEY_UP, KEY_STATE_DOWN);
    key(KEY_UP, KEY_STATE_DOWN);  // already down: ignored
    key(KEY_UP, KEY_STATE_REPEAT);
    key(KEY_UP, KEY_STATE_REPEAT);
    key(KEY_UP, KEY_STATE_UP);
    key(KEY_UP, KEY_STATE_REPEAT);  // no active binding: nothing
    key(KEY_UP, KEY_STATE_RESELECT);  // not a state callers pass
    // Codes outside the slots are dropped before they are used as an index.
    key(256, KEY_STATE_DOWN);
    key(-5, KEY_STATE_DOWN);
    // Only four of the events come through: the press, two repeats and the release.
    EXPECT_EQ(rec.take(), "up@1 up@3 up@3 up@0");
    EXPECT_FALSE(keymaps_key_down(&maps, KEY_UP));
}

TEST_F(KeyMapsTest, ModifierChangeReselectsHeldKeys) {
    bind('p', KEY_RIGHT, 0, "+right");
    bind('p', KEY_RIGHT, KEYMOD_SHIFT, "+fast");
    bind('p', KEY_LEFT, 0, "+left");
    key(KEY_RIGHT, KEY_STATE_DOWN);
    key(KEY_LEFT, KEY_STATE_DOWN);
    EXPECT_EQ(rec.take(), "+right@1 +left@1");
    // The old binding is released before the new one starts, so a hold command can't be left on.
    // The new one gets state 2 and not 1, because nobody pressed the key again.
    key(KEY_LSHIFT, KEY_STATE_DOWN);  // left has no shift binding: stays
    EXPECT_EQ(rec.take(), "+right@0 +fast@2");
    // A binding chosen by a modifier change does not auto-repeat.
    key(KEY_RIGHT, KEY_STATE_REPEAT);
    EXPECT_EQ(rec.take(), "");
    // Letting go of Shift runs the same exchange backwards. Left stays silent both times because
    // its choice is the same before and after.
    key(KEY_LSHIFT, KEY_STATE_UP);
    EXPECT_EQ(rec.take(), "+fast@0 +right@2");
    key(KEY_RIGHT, KEY_STATE_UP);
    key(KEY_LEFT, KEY_STATE_UP);
    EXPECT_EQ(rec.take(), "+right@0 +left@0");
}

TEST_F(KeyMapsTest, DisablingReleasesHeldAndEnablingPressesThemAgain) {
    bind('p', KEY_UP, 0, "+throttle");
    bind('p', KEY_DOWN, 0, "+brake");
    key(KEY_UP, KEY_STATE_DOWN);
    key(KEY_DOWN, KEY_STATE_DOWN);
    rec.runs.clear();
    keymaps_set_enabled(&maps, 0);
    // The throttle was pressed first, yet the brake is released first: the keys are walked by
    // scancode, and Down comes before Up.
    EXPECT_EQ(rec.take(), "+brake@0 +throttle@0");  // scancode order
    keymaps_set_enabled(&maps, 0);                  // same value: nothing
    // Keys are still tracked while disabled, but nothing fires.
    key(KEY_DOWN, KEY_STATE_UP);
    key(KEY_LSHIFT, KEY_STATE_DOWN);
    EXPECT_EQ(rec.take(), "");
    keymaps_set_enabled(&maps, 1);
    // Shift is down by now, but Up has only a plain binding, and that fits with any modifiers
    // held.
    EXPECT_EQ(rec.take(), "+throttle@2");
    keymaps_set_enabled(&maps, 2);  // still "on": held keys are not pressed twice
    EXPECT_EQ(rec.take(), "");
    key(KEY_UP, KEY_STATE_UP);
    EXPECT_EQ(rec.take(), "+throttle@0");
}

TEST_F(KeyMapsTest, SelectingAMapHandsHeldKeysOver) {
    bind('p', KEY_UP, 0, "+throttle");
    bind('u', KEY_UP, 0, "selectup");
    key(KEY_UP, KEY_STATE_DOWN);
    // A held key moves to the new map at once: its binding in the old map is released first, then
    // the one in the new map starts with state 2. Otherwise the throttle would stay on while a
    // menu is open.
    keymaps_select(&maps, 'u');
    EXPECT_EQ(maps.current->id, 'u');
    EXPECT_EQ(rec.take(), "+throttle@1 +throttle@0 selectup@2");
    keymaps_select(&maps, 'u');  // already current
    keymaps_select(&maps, 'x');  // unknown
    EXPECT_EQ(rec.take(), "");
    keymaps_select(&maps, 'p');
    EXPECT_EQ(rec.take(), "selectup@0 +throttle@2");
    // While disabled a switch only changes the current map.
    keymaps_set_enabled(&maps, 0);
    rec.runs.clear();
    keymaps_select(&maps, 'r');
    EXPECT_EQ(rec.take(), "");
    EXPECT_EQ(maps.current->id, 'r');
}

TEST_F(KeyMapsTest, UnbindingTheActiveBindingLeavesTheKeyInactive) {
    bind('p', KEY_A, 0, "plain");
    bind('p', KEY_A, KEYMOD_CTRL, "ctrl");
    key(KEY_A, KEY_STATE_DOWN);
    ASSERT_EQ(rec.take(), "plain@1");
    // Inserting before the active binding keeps it active.
    bind('p', KEY_A, KEYMOD_CTRL | KEYMOD_SHIFT, "both");
    key(KEY_A, KEY_STATE_REPEAT);
    EXPECT_EQ(rec.take(), "plain@3");
    // The ctrl binding stands before the active plain one, so removing it moves the plain one up.
    // The key must go on pointing at the same binding and not at the same position.
    ASSERT_EQ(keymaps_unbind(&maps, 'p', KEY_A, KEYMOD_CTRL), 0);
    key(KEY_A, KEY_STATE_REPEAT);
    EXPECT_EQ(rec.take(), "plain@3");
    // Removing the active binding doesn't run its release, and the later key-up finds nothing to
    // run. The code that unbinds has to expect this if the text was a hold command.
    ASSERT_EQ(keymaps_unbind(&maps, 'p', KEY_A, 0), 0);
    key(KEY_A, KEY_STATE_UP);
    EXPECT_EQ(rec.take(), "");
}

TEST_F(KeyMapsTest, FindBindingCountsMatchesInScancodeOrder) {
    // The bindings are added in another order than they are found in: W has the lower scancode and
    // so is match 0, Up is match 1. The one in map r isn't counted, although A comes before both.
    bind('p', KEY_UP, 0, "+throttle");
    bind('p', KEY_W, KEYMOD_SHIFT, "+throttle");
    bind('r', KEY_A, 0, "+throttle");
    int code = -1, mods = -1;
    ASSERT_TRUE(keymaps_find_binding(&maps, 'p', "+throttle", 0, &code, &mods));
    EXPECT_EQ(code, KEY_W);
    EXPECT_EQ(mods, KEYMOD_SHIFT);
    ASSERT_TRUE(keymaps_find_binding(&maps, 'p', "+throttle", 1, &code, &mods));
    EXPECT_EQ(code, KEY_UP);
    // Index 2 is past the last match and gives false, so a caller can list all keys of a command
    // by counting up until that happens.
    EXPECT_FALSE(keymaps_find_binding(&maps, 'p', "+throttle", 2, &code, &mods));
    // The whole text has to match; a shorter beginning isn't enough.
    EXPECT_FALSE(keymaps_find_binding(&maps, 'p', "+throttl", 0, &code, &mods));
}

std::string write_to_string(KeyMaps* maps) {
    // The block is static and used again by each call; the returned string is a copy of the bytes
    // written, so earlier results stay valid.
    static char block[65536];
    Stream s;
    // An expect and not an assert, because an assert returns from a void function only and this
    // one returns a string.
    EXPECT_EQ(stream_open_memory(&s, block, sizeof block, 0, STREAM_WRITE), 0);
    EXPECT_EQ(keymaps_write(maps, &s), 0);
    std::string out(block, s.end);
    stream_close(&s);
    return out;
}

TEST_F(KeyMapsTest, WriteMergesIdenticalBindingsAcrossMaps) {
    bind('p', KEY_T, 0, "toggle timer");
    bind('r', KEY_T, 0, "toggle timer");
    bind('f', KEY_T, 0, "toggle timer");
    bind('u', KEY_T, 0, "toggle timer2");
    bind('r', KEY_F1, KEYMOD_CTRL, "say \"hi\"");
    bind('u', KEY_F1, KEYMOD_CTRL, "say \"hi\"");
    bind('f', KEY_F1, KEYMOD_CTRL, "other");
    // Bindings with the same key, modifiers and text share one line, with the ids in map order.
    // The maps are walked in that order too, and what an earlier line covered is skipped: r adds
    // only ctrl+f1, which already includes u. Quotes in the text are escaped so that the line can
    // be run again as a command.
    const std::string expected =
        "bind prf  t                   \"toggle timer\"\n"
        "bind ru   ctrl+f1             \"say \\\"hi\\\"\"\n"
        "bind f    ctrl+f1             \"other\"\n"
        "bind u    t                   \"toggle timer2\"\n";
    EXPECT_EQ(write_to_string(&maps), expected);
    EXPECT_EQ(write_to_string(&maps), expected);  // the written marks were cleared
}

// --- Through the interpreter ------------------------------------------------

TEST_F(ConsoleFixture, HoldCommandsCountKeysAndRelease) {
    // Without map ids, bind writes to map p. The quoted text for r is a single binding that holds
    // two commands, and releasing the key must end both.
    run("bind up +throttle; bind w +throttle; bind r \"+rewind;+fast8\"");
    key(KEY_UP, KEY_STATE_DOWN);
    key(KEY_W, KEY_STATE_DOWN);
    key(KEY_UP, KEY_STATE_UP);
    // The hold is counted by keys: two are down and one comes up, so the throttle starts once and
    // isn't released yet.
    EXPECT_EQ(take_events(), "+throttle");  // still held by w
    key(KEY_W, KEY_STATE_UP);
    EXPECT_EQ(take_events(), "-throttle");
    key(KEY_R, KEY_STATE_DOWN);
    key(KEY_R, KEY_STATE_REPEAT);  // hold commands ignore repeats
    key(KEY_R, KEY_STATE_UP);
    EXPECT_EQ(take_events(), "+rewind +fast8 -rewind -fast8");
    EXPECT_EQ(take_output(), "");
}

TEST_F(ConsoleFixture, RepeatOnlyForRepeatableCommands) {
    // Whether a repeat does anything depends on the command and not on the binding: the same
    // events give one spynext but three selectdn, one for the press and one for each repeat.
    run("bind p n spynext; bind p d selectdn");
    key(KEY_N, KEY_STATE_DOWN);
    key(KEY_N, KEY_STATE_REPEAT);
    key(KEY_N, KEY_STATE_UP);
    EXPECT_EQ(take_events(), "spynext");
    key(KEY_D, KEY_STATE_DOWN);
    key(KEY_D, KEY_STATE_REPEAT);
    key(KEY_D, KEY_STATE_REPEAT);
    key(KEY_D, KEY_STATE_UP);
    EXPECT_EQ(take_events(), "selectdn selectdn selectdn");
}

TEST_F(ConsoleFixture, CvarBindingSetsQuietlyOnPressOnly) {
    run("bind z \"zoom 2\"");
    key(KEY_Z, KEY_STATE_DOWN);
    EXPECT_FLOAT_EQ(console->cvars.zoom, 2.0f);
    // Set back to 1 between press and release, so that a second run of the binding on release
    // would show as 2.
    run("zoom 1", true);
    key(KEY_Z, KEY_STATE_UP);
    EXPECT_FLOAT_EQ(console->cvars.zoom, 1.0f);
    EXPECT_EQ(take_output(), "");
}

TEST_F(ConsoleFixture, DisablingReleasesHeldHoldCommands) {
    run("bind up +throttle; bind u up selectdn");
    key(KEY_UP, KEY_STATE_DOWN);
    keymaps_set_enabled(maps, 0);
    EXPECT_EQ(take_events(), "+throttle -throttle");
    // The command is looked up without its plus. Its count of holding keys has to be back at zero,
    // or a later release would still leave the throttle on.
    EXPECT_EQ(csys_find_command(cs, "throttle")->hold_count, 0u);
    // Up is still physically down, so enabling starts the hold again without a new press.
    keymaps_set_enabled(maps, 1);
    EXPECT_EQ(take_events(), "+throttle");
    // A window takes the focus: map u, throttle released; a plain command is
    // not run by the hand-over (source 2).
    keymaps_select(maps, 'u');
    EXPECT_EQ(take_events(), "-throttle");
    keymaps_select(maps, 'p');
    EXPECT_EQ(take_events(), "+throttle");
}

TEST_F(ConsoleFixture, BindCommandMessages) {
    struct Case {
        const char* line;
        const char* output;
    };
    // The ids are checked as a whole before anything is bound: "bind px a spynext" fails on x and
    // must not leave a binding in p. Refusals name the bad word, while unbinding a free key is no
    // error.
    const Case cases[] = {
        {"bind up +throttle", "[p   ] up = \"+throttle\""},
        {"bind prf ctrl+t \"echo \\\"x\\\"\"", "[prf ] ctrl+t = \"echo \\\"x\\\"\""},
        {"bind pp a spynext", "error: duplicate keymap id: 'p'"},
        {"bind px a spynext", "error: invalid keymap id: 'x'"},
        {"bind Return spynext", "error: failed to parse key \"Return\""},
        {"bind \"ctrl + a\" spynext", "error: failed to parse key \"ctrl + a\""},
        {"bind a", "error: usage: bind [map ids] key cmd"},
        {"bind p a b c", "error: usage: bind [map ids] key cmd"},
        {"unbind", "error: usage: unbind [map ids] key"},
        {"unbind p q", ""},  // no such binding: silent
        {"unbind pu Return", "error: failed to parse key \"Return\""},
        {"unbind pq a", "error: invalid keymap id: 'q'"},
        {"defaultbinds a b", "error: usage: defaultbinds [y]"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.output) << c.line;
    EXPECT_EQ(run("bind r a spynext", true), "");  // quiet
    int code = 0, mods = 0;
    // The binding made quietly must exist even though nothing was printed.
    EXPECT_TRUE(keymaps_find_binding(maps, 'r', "spynext", 0, &code, &mods));
    // The failed binds changed nothing.
    EXPECT_FALSE(keymaps_find_binding(maps, 'p', "spynext", 0, &code, &mods));
    // One command clears the key in all three maps; the first and the last of them are checked.
    run("unbind prf ctrl+t");
    EXPECT_EQ(keymaps_get_binding(maps, 'p', KEY_T, KEYMOD_CTRL), nullptr);
    EXPECT_EQ(keymaps_get_binding(maps, 'f', KEY_T, KEYMOD_CTRL), nullptr);
    run("unbindall");
    EXPECT_FALSE(keymaps_find_binding(maps, 'r', "spynext", 0, &code, &mods));
    EXPECT_FALSE(keymaps_find_binding(maps, 'p', "+throttle", 0, &code, &mods));
}

// Collects what the console asks of its host through the hooks, so the question can be checked
// without any window.
struct AskLog {
    std::string question;
    std::vector<std::string> options;
    // -1 is no valid option, so a hook that was never called can't look like a choice.
    int selected = -1;
    std::vector<std::pair<int, int>> refreshes;
};

void record_ask(void* user, const char* question, const ChoiceOption* options, int count, int selected) {
    AskLog* log = static_cast<AskLog*>(user);
    log->question = question;
    for (int i = 0; i < count; ++i) {
        // An option may come without a command, which means that choosing it does nothing. Label
        // and command are copied into the log, so it doesn't depend on how long the caller keeps
        // them.
        log->options.push_back(std::string(options[i].label) + "=" +
                               (options[i].command ? options[i].command : "(none)"));
    }
    log->selected = selected;
}

void record_refresh(void* user, int window, int panel) {
    static_cast<AskLog*>(user)->refreshes.push_back({window, panel});
}

TEST_F(ConsoleFixture, DefaultBindsAsksThenBindsTheDefaultSet) {
    AskLog log;
    console->hooks.user = &log;
    console->hooks.ask_choice = record_ask;
    console->hooks.post_refresh = record_refresh;
    // A binding outside the default set. As long as it is there, nothing has been reset.
    run("bind p k spynext");
    // Without an argument the command only asks; the reset itself is the command behind the Yes
    // option.
    EXPECT_EQ(run("defaultbinds"), "");
    EXPECT_EQ(log.question, "Reset all keybinds?");
    EXPECT_EQ(log.options, (std::vector<std::string>{"Yes=defaultbinds y", "No=(none)"}));
    // The second option, No, is selected at first, so confirming without reading doesn't wipe the
    // player's keys.
    EXPECT_EQ(log.selected, 1);
    // Any answer but yes leaves everything alone: the extra binding is still there and no refresh
    // was posted.
    EXPECT_EQ(run("defaultbinds no"), "");
    EXPECT_NE(keymaps_get_binding(maps, 'p', KEY_K, 0), nullptr);
    EXPECT_TRUE(log.refreshes.empty());

    EXPECT_EQ(run("defaultbinds yes"), "");  // quiet binding, no messages
    EXPECT_EQ(keymaps_get_binding(maps, 'p', KEY_K, 0), nullptr);  // unbindall first
    // Exactly one refresh for the whole set, not one per key.
    EXPECT_EQ(log.refreshes, (std::vector<std::pair<int, int>>{{2, 6}}));
    int total = 0;
    for (int m = 0; m < maps->map_count; ++m) {
        for (const KeySlot& slot : maps->maps[m].slots) total += int(slot.bindings.size());
    }
    int expected = 0;
    // A default line binds its key once for every id it names, so "prf" adds 3. The sums agree
    // only if no two default lines use the same key and modifiers in the same map, since the later
    // one would replace the earlier.
    for (int i = 0; i < default_bind_count(); ++i) expected += int(std::strlen(default_bind(i).ids));
    EXPECT_EQ(total, expected);
    // Pinned like the size of the cvar table: a new default binding has to change this number.
    EXPECT_EQ(default_bind_count(), 119);
    const KeyBinding* b = keymaps_get_binding(maps, 'u', KEY_TAB, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->text, "complete");
    b = keymaps_get_binding(maps, 'r', KEY_LEFT, 0);
    ASSERT_NE(b, nullptr);
    // The samples cover what can go wrong per line: a text of two commands, a modifier and,
    // further down, the controller's keys.
    EXPECT_STREQ(b->text, "+rewind;+fast8");
    b = keymaps_get_binding(maps, 'u', KEY_RETURN, KEYMOD_SHIFT);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->text, "returnalt");
    // Up holds the throttle in the play map, and so does the pad's right
    // trigger.
    key(KEY_UP, KEY_STATE_DOWN);
    key(KEY_UP, KEY_STATE_UP);
    EXPECT_EQ(take_events(), "+throttle -throttle");
    key(KEY_PAD_RT, KEY_STATE_DOWN);
    key(KEY_PAD_RT, KEY_STATE_UP);
    EXPECT_EQ(take_events(), "+throttle -throttle");
    b = keymaps_get_binding(maps, 'u', KEY_PAD_A, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->text, "return");
    b = keymaps_get_binding(maps, 'u', KEY_PAD_B, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->text, "cancel");

    std::string written = write_to_string(maps);
    // Position 0 and not merely present: the saved file starts with the first default line, with
    // its three maps merged into "prf".
    EXPECT_EQ(written.find("bind prf  t                   \"toggle timer\"\n"), 0u);
    EXPECT_NE(written.find("bind prf  shift+f1            \"inc hidden 1 3\"\n"), std::string::npos);
    EXPECT_NE(written.find("bind u    shift+return        \"returnalt\"\n"), std::string::npos);
}

// The default lines have the same columns as saved ones but no newline at the end, so text
// compared or replaced by whole lines matches between the two.
TEST(DefaultBinds, LinesUseTheSavedLayout) {
    char line[128];
    default_bind_line(line, sizeof line, 0);
    EXPECT_STREQ(line, "bind prf  t                   \"toggle timer\"");
    // Indices run from 0 to the count less one; the last entry is a controller key in map u.
    default_bind_line(line, sizeof line, default_bind_count() - 1);
    EXPECT_STREQ(line, "bind u    pad_start           \"cancel\"");
}

}  // namespace
