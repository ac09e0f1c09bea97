/*
 * Drives the file lists of the UI through their events and checks which rows they show and which
 * console commands they send. A test puts files into a temporary directory, builds a list with
 * make(), sends events with event(), then reads the selection from the list and the commands from
 * rec_.take(), which also empties the record. The commands are only recorded as text, so a delete
 * or a play leaves the files alone. Error texts of the console go to errors(), which the tests
 * share and SetUp empties. Two further tests check the key hint below the replay list and the
 * replacement of characters a font lacks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "base/console_out.h"
#include "console/keys.h"
#include "panel_out_fixture.h"
#include "ui/file_list.h"

namespace {

// A plain function with a static inside, so that the callback in kErrors can reach it without a
// capture. It outlives each test, so texts stay until SetUp clears them.
std::vector<std::string>& errors() {
    static std::vector<std::string> seen;
    return seen;
}
// Ordinary output is dropped and only error texts are kept. The user pointer is null because
// neither callback uses it.
const ConsoleOutput kErrors = {nullptr, [](void*, const char*, bool) {},
                               [](void*, const char* text, bool) { errors().push_back(text); }};

class FileLists : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        console_output_set(&kErrors);
        errors().clear();
    }
    // The console output is unhooked before the lists are freed, and the base class takes its turn
    // last, the reverse of SetUp.
    void TearDown() override {
        console_output_set(nullptr);
        for (auto& list : lists_) file_list_free(*list);
        TempDirTest::TearDown();
    }
    // Each list lives behind its own unique_ptr, so a reference returned earlier stays valid when
    // lists_ grows; some tests hold two lists at once. Files must be put before this call to be
    // seen by the scan, later ones need PANEL_EV_REFRESH.
    FileList& make(int kind) {
        lists_.push_back(std::make_unique<FileList>());
        // Only a result above zero counts as a failure.
        EXPECT_LE(file_list_init(*lists_.back(), kind), 0);
        // The internal list has its rows right after file_list_init, with no directory to read.
        if (kind != FILE_LIST_INTERNAL) {
            EXPECT_LE(file_list_scan(*lists_.back(), dir_.c_str()), 0);
        }
        return *lists_.back();
    }
    std::vector<std::string> names(const FileList& list) {
        std::vector<std::string> out;
        for (int i = 0; i < file_list_count(list); ++i) out.push_back(file_list_name(list, i));
        return out;
    }
    // Returns the list's answer, such as PANEL_STAY. The context is built anew for each event;
    // current names the entry that PANEL_EV_ACTIVATED is to select.
    int event(FileList& list, int ev, int arg = 0, const char* current = "") {
        FileListContext context{dir_.c_str(), current};
        return file_list_event(list, ev, arg, context, rec_.out);
    }

    std::vector<std::unique_ptr<FileList>> lists_;
    PanelRecorder rec_;
};

TEST_F(FileLists, FoldersAreListedSortedAndBadNamesReportedOnce) {
    // Five names end in .lev, in either case. Three are listed and two left out: the one with a
    // space and the overlong one. The content plays no part, and notes.txt belongs to neither
    // list, so it is not counted as left out.
    for (const char* name : {"zeta.lev", "Alpha.LEV", "beta.lev", "bad name.lev", "waytoolongnamehere.lev",
                             "notes.txt", "a\"b.rec", "run1.rec", "Run0.rec"})
        put(name, "not really a level");
    FileList& levels = make(FILE_LIST_EXTERNAL);
    EXPECT_EQ(names(levels), (std::vector<std::string>{"Alpha", "beta", "zeta"}));
    // ASSERT stops the test here when there is no message, as errors()[0] below would then read
    // past the end.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("Left out 2 files"), std::string::npos) << errors()[0];
    EXPECT_NE(errors()[0].find("\"bad name.lev\""), std::string::npos) << errors()[0];
    event(levels, PANEL_EV_REFRESH);
    EXPECT_EQ(errors().size(), 1u);  // the same files are not reported again

    // The replay list makes its own report, so the count goes from 1 to 2. Names travel between
    // quotes in the commands, where a quote inside a name would end the argument early.
    FileList& replays = make(FILE_LIST_REPLAYS);
    EXPECT_EQ(names(replays), (std::vector<std::string>{"Run0", "run1"}));
    EXPECT_EQ(errors().size(), 2u);  // the quoted name, once
}

TEST_F(FileLists, InternalRowsShowNumbersAndTypeAheadMatchesThem) {
    FileList& list = make(FILE_LIST_INTERNAL);
    ASSERT_EQ(file_list_count(list), 55);
    char label[FILE_LIST_LABEL_SIZE];
    file_list_label(list, 0, label);
    EXPECT_EQ(std::string(label).substr(0, 5), "01 - ");
    EXPECT_STREQ(file_list_name(list, 1), "QWQUU002");
    // The last argument is the time in seconds. "0" at 1.0 selects the row labelled 01; "2" at 1.2
    // joins it to "02" and moves on to row 1.
    EXPECT_TRUE(file_list_type(list, "0", 1.0));
    EXPECT_EQ(list.selected, 0);
    EXPECT_TRUE(file_list_type(list, "2", 1.2));
    EXPECT_EQ(list.selected, 1);
    // Letters match nothing: every row starts with its number.
    event(list, PANEL_EV_BACKSPACE);
    // One backspace empties the whole search, though two characters had been typed.
    EXPECT_STREQ(list.search, "");
    file_list_type(list, "w", 2.0);
    EXPECT_EQ(list.selected, -1);
    // The last argument is how long a search is kept after the last key. The "w" came at 2.0, so
    // at 2.5 it is 0.5 s old and stays, at 3.1 it is 1.1 s old and goes.
    file_list_frame(list, 2.5, 1.0f);
    EXPECT_STREQ(list.search, "w");
    file_list_frame(list, 3.1, 1.0f);
    EXPECT_STREQ(list.search, "");
}

TEST_F(FileLists, LevelListCommandsCarryNameAndSource) {
    put("mine.lev", "x");
    FileList& offline = make(FILE_LIST_OFFLINE);
    // Activation with a name puts the cursor on that entry, so the events below act on "mine"
    // without a select.
    event(offline, PANEL_EV_ACTIVATED, 0, "mine");
    // The list stays until the command tells it the level is on show.
    EXPECT_EQ(event(offline, PANEL_EV_RETURN), PANEL_STAY);
    EXPECT_EQ(event(offline, PANEL_EV_RETURNALT), PANEL_STAY);
    EXPECT_EQ(event(offline, PANEL_EV_DELETE), PANEL_STAY);
    EXPECT_EQ(event(offline, PANEL_EV_CANCEL), PANEL_STAY);
    // The last number of the level commands is the source: 2 for offline here, 1 for internal
    // below.
    EXPECT_EQ(rec_.take(), "lev2 \"mine\" 0 2 | spylev2 \"mine\" 0 2 | deletelev \"mine\" 2 | focus main");

    FileList& internal = make(FILE_LIST_INTERNAL);
    event(internal, PANEL_EV_ACTIVATED, 0, "QWQUU007");
    // Names count from 1 and rows from 0, so QWQUU007 is row 6.
    EXPECT_EQ(internal.selected, 6);
    event(internal, PANEL_EV_DELETE);  // internal levels are never deleted
    event(internal, PANEL_EV_RETURN);
    EXPECT_EQ(rec_.take(), "lev2 \"QWQUU007\" 0 1");
}

TEST_F(FileLists, ReplayMarkMakesAMerge) {
    put("a.rec", "x");
    put("b.rec", "x");
    FileList& list = make(FILE_LIST_REPLAYS);
    event(list, PANEL_EV_ACTIVATED);
    EXPECT_EQ(event(list, PANEL_EV_RETURNALT), PANEL_STAY);  // marks a
    EXPECT_EQ(list.marked, 0);
    event(list, PANEL_EV_CANCEL);  // only clears the mark
    EXPECT_EQ(list.marked, -1);
    EXPECT_EQ(rec_.take(), "");
    event(list, PANEL_EV_RETURNALT);
    event(list, PANEL_EV_SELECTDN, 1);
    // The marked replay comes first and the selected one second. Sending the merge clears the
    // mark, so the next Return plays "b" alone.
    EXPECT_EQ(event(list, PANEL_EV_RETURN), PANEL_STAY);
    EXPECT_EQ(rec_.take(), "merge2 \"a\" \"b\"");
    EXPECT_EQ(list.marked, -1);
    event(list, PANEL_EV_RETURN);
    event(list, PANEL_EV_DELETE);
    event(list, PANEL_EV_CANCEL);
    EXPECT_EQ(rec_.take(), "rec2 \"b\" | deleterec \"b\" | focus main");
}

// The ghost key adds the selected replay and keeps the list for more; once a
// ghost was added, leaving goes to the play menu, whose Play rides.
TEST_F(FileLists, ReplayGhostKeyAddsGhostsAndLeavesToThePlayMenu) {
    put("a.rec", "x");
    // A name with a space is fine for a replay, unlike for a level; the quotes keep it one
    // argument of addghost.
    put("b c.rec", "x");
    FileList& list = make(FILE_LIST_REPLAYS);
    EXPECT_EQ(event(list, PANEL_EV_CANCEL), PANEL_STAY);
    EXPECT_EQ(rec_.take(), "focus main");  // no ghost yet
    event(list, PANEL_EV_ACTIVATED);
    EXPECT_EQ(event(list, PANEL_EV_GHOST), PANEL_STAY);
    event(list, PANEL_EV_SELECTDN, 1);
    EXPECT_EQ(event(list, PANEL_EV_GHOST), PANEL_STAY);
    EXPECT_EQ(event(list, PANEL_EV_CANCEL), PANEL_STAY);
    EXPECT_EQ(rec_.take(), "addghost \"a\" | addghost \"b c\" | focus menu");
    event(list, PANEL_EV_GHOST);
    event(list, PANEL_EV_ACTIVATED);  // a new visit starts without
    // Activation forgot the ghost added just before it, so this cancel goes to the main menu
    // again.
    event(list, PANEL_EV_CANCEL);
    EXPECT_EQ(rec_.take(), "addghost \"b c\" | focus main");
    // A mark for a merge is cleared first, as before.
    event(list, PANEL_EV_GHOST);
    event(list, PANEL_EV_RETURNALT);
    event(list, PANEL_EV_CANCEL);
    EXPECT_EQ(list.marked, -1);
    // The cancel before this one used up the mark but kept the note that a ghost was added, so
    // this one still leaves to the play menu.
    event(list, PANEL_EV_CANCEL);
    EXPECT_EQ(rec_.take(), "addghost \"b c\" | focus menu");
    // Other lists take no ghosts.
    put("l.lev", "x");
    FileList& levels = make(FILE_LIST_EXTERNAL);
    event(levels, PANEL_EV_ACTIVATED, 0, "l");
    event(levels, PANEL_EV_GHOST);
    EXPECT_EQ(rec_.take(), "");
}

// The hint under the replay list names the keys bound now.
TEST(ReplayListHint, NamesTheBoundKeys) {
    KeyMaps maps;
    ASSERT_LE(keymaps_init(&maps, "prfu", [](void*, const char*, int) {}, nullptr), 0);
    char hint[FILE_LIST_HINT_SIZE];
    // With nothing bound yet, each command shows "(no key)" in place of a key name.
    file_list_replay_hint(hint, &maps);
    EXPECT_STREQ(hint, "(no key): add as ghost (up to 8), (no key): merge");
    ASSERT_LE(keymaps_bind(&maps, 'u', KEY_INSERT, 0, "listghost"), 0);
    // The hint finds a key by the command text bound to it, and a modifier is written in front of
    // the key.
    ASSERT_LE(keymaps_bind(&maps, 'u', KEY_RETURN, KEYMOD_SHIFT, "returnalt"), 0);
    file_list_replay_hint(hint, &maps);
    EXPECT_STREQ(hint, "insert: add as ghost (up to 8), shift+return: merge");
    // Null maps are allowed and give the same text as maps without bindings.
    file_list_replay_hint(hint, nullptr);
    EXPECT_STREQ(hint, "(no key): add as ghost (up to 8), (no key): merge");
    keymaps_free(&maps);
}

TEST_F(FileLists, RefreshKeepsTheSelectedNameOrTheNextOne) {
    put("a.rec", "x");
    put("c.rec", "x");
    FileList& list = make(FILE_LIST_REPLAYS);
    event(list, PANEL_EV_SELECT, 1);
    put("b.rec", "x");
    // The rows go from a, c to a, b, c. The cursor follows the name "c" from row 1 to row 2
    // instead of staying on its number.
    event(list, PANEL_EV_REFRESH);
    EXPECT_STREQ(file_list_name(list, list.selected), "c");
    std::remove(path("c.rec").c_str());
    put("d.rec", "x");
    // Now the rows are a, b, d. As "c" is gone, the cursor takes the name that follows it in the
    // order.
    event(list, PANEL_EV_REFRESH);
    EXPECT_STREQ(file_list_name(list, list.selected), "d");
}

TEST_F(FileLists, PackListStartsWithTheBuiltInPack) {
    put("Across.lgr", "x");
    FileList& list = make(FILE_LIST_PACKS);
    // One row for the file and one for the built-in pack, which is there without a file.
    ASSERT_EQ(file_list_count(list), 2);
    char label[FILE_LIST_LABEL_SIZE];
    file_list_label(list, 0, label);
    EXPECT_STREQ(label, "<Default>");
    event(list, PANEL_EV_ACTIVATED, 0, "Across");
    EXPECT_EQ(list.selected, 1);
    event(list, PANEL_EV_RETURN);
    event(list, PANEL_EV_DELETE);
    event(list, PANEL_EV_SELECT, 0);
    event(list, PANEL_EV_DELETE);  // the built-in pack is not a file
    event(list, PANEL_EV_RETURN);
    event(list, PANEL_EV_CANCEL);
    // Six events after the activation give four commands: selecting row 0 and deleting on it say
    // nothing.
    EXPECT_EQ(rec_.take(), "lgr \"Across\" | deletelgr \"Across\" | lgr \"\" | focus sett");
}

}  // namespace

#include "render/font.h"
#include "ui/panel_glue.h"

namespace {

// A name the font cannot draw shows "?" for each missing character.
TEST(FileListLabels, CharactersTheFontLacksShowAsQuestionMarks) {
    Font font;
    // The glyph table starts at FONT_FIRST_BYTE, so a character's index is its code less that
    // value.
    for (int c = 'a'; c <= 'z'; ++c) font.glyphs[c - FONT_FIRST_BYTE].present = 1;
    font.glyphs['?' - FONT_FIRST_BYTE].present = 1;
    char shown[32];
    // Each missing byte gives one "?", here for \xE9, the space and \x01. The space also ends the
    // hex escape, which would otherwise take in any hex digits after it.
    panel_showable(shown, sizeof shown, "caf\xE9 run\x01", &font);
    EXPECT_STREQ(shown, "caf??run?");  // this font has no space either
    // A size of 4 leaves room for three characters and the closing zero.
    panel_showable(shown, 4, "abcdef", &font);  // cut to the buffer
    EXPECT_STREQ(shown, "abc");
    panel_showable(shown, sizeof shown, "caf\xE9", nullptr);  // no font: as it is
    EXPECT_STREQ(shown, "caf\xE9");
}

}  // namespace
