// The editor's commands drive a document as the editor would: a new level
// built, checked, undone and redone, saved and opened again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/cmd_editor.h"
#include "csys_fixture.h"
#include "editor/editor_doc.h"

namespace {

// Adds a document and a scratch folder to the interpreter fixture. The commands find the document
// through a pointer set outside the interpreter, so it has to be attached and detached around each
// test.
class EditorCommands : public csys_test::CsysFixture {
protected:
    void SetUp() override {
        CsysFixture::SetUp();
        ASSERT_EQ(editor_register_commands(&cs), ERR_OK);
        editor_commands_set_document(&doc);
        std::string templ = (std::filesystem::temp_directory_path() / "vurix_edit_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the folder's real name is in templ only
        // after this call.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
    }
    void TearDown() override {
        // Detached before the document closes, so no command can reach a closed one.
        editor_commands_set_document(nullptr);
        editor_close(&doc);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        CsysFixture::TearDown();
    }
    EditorDoc doc;
    std::string dir;
};

TEST_F(EditorCommands, BuildCheckUndoSaveAndOpen) {
    EXPECT_EQ(run("editnew"), "");
    EXPECT_EQ(run("editcheck"), "the level keeps every rule");
    EXPECT_EQ(run("editobject start 3 1"), "");
    EXPECT_EQ(run("editpolygon 10 -5 30 -5 30 5 10 5"), "");
    // The new rectangle spans x = 10 to 30 and y = -5 to 5. It meets the first polygon's floor at
    // (10, 0) and its right wall at (20, 5); the second start breaks a further rule.
    EXPECT_EQ(run("editcheck"),
              "Polygons 0 and 1 cross (at 10.00, 0.00)\n"
              "Polygons 0 and 1 cross (at 20.00, 5.00)\n"
              "A level has only one start (at 3.00, 1.00)");
    const std::string file = dir + "/mine.lev";
    EXPECT_EQ(run("editsave \"" + file + "\""), "");
    // The refused save printed nothing, so the absence of the file is what proves it.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(run("editundo"), "");
    EXPECT_EQ(run("editundo"), "");
    // Two edits give two undo steps; the checks, the failed save and editnew add none.
    EXPECT_EQ(run("editundo"), "error: nothing to undo");
    EXPECT_EQ(run("editredo"), "");  // the start again
    EXPECT_EQ(run("editundo"), "");
    EXPECT_EQ(run("editobject apple 1 2"), "");
    // A fresh edit after an undo discards what could be redone.
    EXPECT_EQ(run("editredo"), "error: nothing to redo");
    EXPECT_EQ(run("editsave \"" + file + "\""), "saved \"" + file + "\"");
    EXPECT_EQ(run("editnew"), "");
    EXPECT_EQ(run("editopen \"" + file + "\""), "");
    // Two objects came with the new level. The apple was added last but is found at index 0 after
    // reopening.
    EXPECT_EQ(level_object_count(doc.level), 3u);
    EXPECT_EQ(level_object(doc.level, 0)->type, OBJECT_APPLE);
    // Without a name, the save goes to the file that was opened.
    EXPECT_EQ(run("editsave"), "saved \"" + file + "\"");
}

TEST_F(EditorCommands, BadArgumentsSayWhatIsWrong) {
    const struct {
        const char* line;
        const char* output;
    } cases[] = {
        {"editobject tree 1 1", "error: unknown object: \"tree\""},
        {"editobject apple 1", "error: usage: editobject flower|apple|killer|start x y"},
        {"editobject apple one 1", "error: not a coordinate: \"one\""},
        {"editobject apple 1 9e9", "error: not a coordinate: \"9e9\""},
        {"editpolygon 0 0 1 1", "error: usage: editpolygon x y x y x y [x y...]"},
        {"editopen", "error: usage: editopen file"},
        {"editsave", "error: usage: editsave file"},
    };
    // The cases share this one level. 9e9 parses as a number but is still refused as a coordinate.
    ASSERT_EQ(run("editnew"), "");
    for (const auto& c : cases) EXPECT_EQ(run(c.line), c.output) << c.line;
    editor_commands_set_document(nullptr);
    EXPECT_EQ(run("editnew"), "error: no level is being edited");
}

}  // namespace
