// Documents from nothing and from files: a saved level reads back with the
// game's reader as the same level (content and identity), a level that breaks
// a rule is refused with its faults and leaves the old file, and the
// document knows when it has changed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/console_out.h"
#include "base/stream.h"
#include "editor/editor_doc.h"
#include "editor_test_util.h"
#include "output_capture.h"
#include "sim/level_write.h"
#include "temp_dir.h"

namespace {

// Gives each test a temporary folder, a fresh level in doc_ and a captured console. A test edits
// doc_ through apply, saves it under path(), then looks at the file in one of two ways: read_back
// parses it with the game's reader, and bytes takes it raw.
class EditorSave : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The captured lines outlive a test, so they are emptied here. The capture is set before
        // editor_new so that anything printed there lands in it too.
        test_output::lines().clear();
        console_output_set(&test_output::kCapture);
        ASSERT_EQ(editor_new(&doc_), ERR_OK);
    }
    void TearDown() override {
        // The document is closed while the capture is still set, and the base class comes last:
        // the reverse of SetUp.
        editor_close(&doc_);
        console_output_set(nullptr);
        TempDirTest::TearDown();
    }
    // The file as the game reads it.
    ErrorCode read_back(const std::string& file, LevelFile* level) {
        Stream s;
        // Codes above zero are failures. Once open, the stream is closed whether or not the level
        // parsed; after a good read the caller frees the level with level_free.
        if (stream_open(&s, path(file).c_str(), STREAM_READ) > 0) return ERR_NOT_FOUND;
        const ErrorCode e = level_read(level, &s);
        stream_close(&s);
        return e;
    }
    std::string bytes(const std::string& file) {
        // Binary mode keeps line ends as they are, so two results compare byte for byte. A file
        // that is not there gives an empty string.
        std::ifstream in(path(file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A failed ASSERT returns from this helper alone: the test is marked as failed, but its body
    // runs on.
    void apply(EditCommand c) { ASSERT_EQ(editor_apply(&doc_, std::move(c)), ERR_OK); }
    EditorDoc doc_;
};

TEST_F(EditorSave, EditedLevelReadsBackTheSame) {
    const FixedVec2 ramp[] = {at(-5, 0), at(0, 0), at(0, 2.25)};
    apply(edit_add_polygon(0, ramp));
    apply(edit_insert_vertex(0, 1, at(0, -1.5)));
    apply(edit_add_polygon(1, ramp));
    apply(edit_add_object(OBJECT_APPLE, at(3, 1), GRAVITY_LEFT, 7));
    apply(edit_add_object(OBJECT_KILLER, at(8, 3)));
    // An apple and a killer have been added by now, yet the start is still the last object, so its
    // index is taken from the count.
    apply(edit_move_object(level_object_count(doc_.level) - 1, at(-12, 0.4)));  // the start
    LevelPicture tree;
    std::snprintf(tree.name, sizeof tree.name, "%s", "tree");
    tree.pos = at(4, 6);
    tree.distance = 600;
    tree.clipping = 2;
    apply(edit_add_picture(tree));
    LevelProperties props = level_properties(doc_.level);
    std::snprintf(props.title, sizeof props.title, "%s", "Fifty characters of title, the most a file holds!!");
    apply(edit_set_properties(props));
    ASSERT_TRUE(editor_changed(doc_));

    ASSERT_EQ(editor_save(&doc_, path("ramps.lev").c_str()), ERR_OK);
    EXPECT_FALSE(editor_changed(doc_));
    LevelFile read;
    ASSERT_EQ(read_back("ramps.lev", &read), ERR_OK);
    EXPECT_EQ(level_dump(read), level_dump(doc_.level));
    EXPECT_EQ(read.identity, doc_.level.identity);
    // Computed afresh, the identity must match the edited content; the comparison above would also
    // pass if file and document shared an outdated one.
    EXPECT_EQ(read.identity, level_compute_identity(doc_.level));
    EXPECT_EQ(read.apple_count, 1u);
    EXPECT_EQ(read.start, at(-12, 0.4));
    level_free(&read);

    // Opened again, it is the same document, unchanged.
    EditorDoc again;
    ASSERT_EQ(editor_open(&again, path("ramps.lev").c_str()), ERR_OK);
    EXPECT_FALSE(editor_changed(again));
    EXPECT_EQ(level_dump(again.level), level_dump(doc_.level));
    editor_close(&again);
}

TEST_F(EditorSave, NewLevelSavesAndReadsBack) {
    EXPECT_TRUE(editor_changed(doc_));  // never saved
    ASSERT_EQ(editor_save(&doc_, path("fresh.lev").c_str()), ERR_OK);
    LevelFile read;
    ASSERT_EQ(read_back("fresh.lev", &read), ERR_OK);
    EXPECT_EQ(read.identity, doc_.level.identity);
    EXPECT_EQ(level_dump(read), level_dump(doc_.level));
    level_free(&read);
    // Changed, then changed back by undo: nothing to lose.
    apply(edit_toggle_grass(0));
    EXPECT_TRUE(editor_changed(doc_));
    ASSERT_EQ(editor_undo(&doc_), ERR_OK);
    EXPECT_FALSE(editor_changed(doc_));
}

TEST_F(EditorSave, BrokenLevelIsRefusedAndTheOldFileStays) {
    ASSERT_EQ(editor_save(&doc_, path("kept.lev").c_str()), ERR_OK);
    const std::string old = bytes("kept.lev");
    apply(edit_delete_object(0));                               // the flower
    apply(edit_add_object(OBJECT_START, at(2.5, 1)));           // a second start
    test_output::lines().clear();
    EXPECT_EQ(editor_save(&doc_, path("kept.lev").c_str()), ERR_INVALID);
    EXPECT_EQ(bytes("kept.lev"), old);
    // The faults do not follow the order of the edits: the flower went first but is reported last.
    // With no flower to point at, its line gives (-15.00, 0.40), the place of the new level's
    // start.
    const std::vector<std::string> expected = {
        "error: The level breaks 2 rules and was not saved:",
        "error:   A level has only one start (at 2.50, 1.00)",
        "error:   The level has no flower (at -15.00, 0.40)",
    };
    EXPECT_EQ(test_output::lines(), expected);
    // A refused save must not mark the document as saved.
    EXPECT_TRUE(editor_changed(doc_));
    EXPECT_EQ(editor_save(&doc_, path("other.lev").c_str()), ERR_INVALID);
    EXPECT_FALSE(std::ifstream(path("other.lev")).good());
}

TEST_F(EditorSave, NamesAndFilesThatCannotBeUsed) {
    EXPECT_EQ(editor_save(&doc_, path("no good.lev").c_str()), ERR_NAME);
    EXPECT_EQ(editor_save(&doc_, path("much_too_long_name.lev").c_str()), ERR_NAME);
    // The file name is acceptable here and the folder is what is missing, hence a different code
    // from the two above.
    EXPECT_EQ(editor_save(&doc_, path("missing/dir.lev").c_str()), ERR_IO);
    const std::string before = level_dump(doc_.level);
    put("junk.lev", "JUNK and then nothing a level holds");
    test_output::lines().clear();
    EXPECT_EQ(editor_open(&doc_, path("junk.lev").c_str()), ERR_GENERAL);
    // An ASSERT, because the next line indexes the first captured line.
    ASSERT_FALSE(test_output::lines().empty());
    EXPECT_EQ(test_output::lines()[0], "error: Failed to read level: \"" + path("junk.lev") + "\": not a level file");
    EXPECT_EQ(editor_open(&doc_, path("absent.lev").c_str()), ERR_GENERAL);
    EXPECT_EQ(level_dump(doc_.level), before);  // the document is kept
}

}  // namespace
