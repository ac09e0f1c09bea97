// The editor's commands on a new document: what each does to the record, and
// that undo puts back exactly what was there and redo exactly what it made.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor_doc.h"
#include "editor_test_util.h"

namespace {

// Runs editor commands through a document and checks the level record, the returned codes and the
// undo history together. Each row of the main table holds commands to prepare the document, the
// command under test and a check of its result; a shared loop applies them and compares text dumps
// around undo and redo. The other tests cover refused commands, a history of 2000 steps, the loss
// of redo after a new change and the object limit. Tests build their own documents with editor_new
// and end with editor_close, so they share no state.
struct EditCase {
    const char* name;
    std::vector<EditCommand> setup;
    EditCommand command;
    std::function<void(const LevelFile&)> check;
};

// Gives the picture a distance of 500 and a clipping of 1, both different from the 650 and 2 that
// the "set picture" case writes, so that case cannot pass on values already there. The texture and
// mask keep whatever LevelPicture starts with.
LevelPicture picture(const char* name, double x, double y) {
    LevelPicture p;
    std::snprintf(p.name, sizeof p.name, "%s", name);
    p.pos = at(x, y);
    p.distance = 500;
    p.clipping = 1;
    return p;
}

// The new document: polygon 0 is (-20,0) (20,0) (20,15) (-20,15); object 0
// the flower at (15,0.5), object 1 the start at (-15,0.4).
std::vector<EditCase> edit_cases() {
    // The add and delete polygon cases share this triangle, so where two copies are present only
    // their grass flag tells them apart.
    const FixedVec2 ramp[] = {at(0, 0), at(5, 0), at(5, 2)};
    LevelProperties props;
    std::snprintf(props.title, sizeof props.title, "%s", "Ramps");
    std::snprintf(props.lgr_name, sizeof props.lgr_name, "%s", "mypack");
    std::snprintf(props.ground_name, sizeof props.ground_name, "%s", "stone");
    std::snprintf(props.sky_name, sizeof props.sky_name, "%s", "night");
    return {
        {"insert vertex", {}, edit_insert_vertex(0, 1, at(0, -2)),
         [](const LevelFile& l) {
             // The new vertex takes index 1 and the old vertex 1, (20,0), moves up to index 2. The
             // count is asserted first because the reads after it dereference the returned
             // pointers; a failed assertion leaves only this check function.
             ASSERT_EQ(polygon_vertex_count(*level_polygon(l, 0)), 5u);
             EXPECT_EQ(*polygon_vertex(*level_polygon(l, 0), 1), at(0, -2));
             EXPECT_EQ(*polygon_vertex(*level_polygon(l, 0), 2), at(20, 0));
         }},
        {"add vertex at the end", {}, edit_insert_vertex(0, EDIT_AT_END, at(-25, 5)),
         [](const LevelFile& l) { EXPECT_EQ(*polygon_vertex(*level_polygon(l, 0), 4), at(-25, 5)); }},
        {"move vertex", {}, edit_move_vertex(0, 2, at(22, 16)),
         [](const LevelFile& l) { EXPECT_EQ(*polygon_vertex(*level_polygon(l, 0), 2), at(22, 16)); }},
        {"delete vertex", {}, edit_delete_vertex(0, 0),
         [](const LevelFile& l) {
             // Removing (-20,0) at index 0 shifts the rest down by one, so (20,0) becomes the
             // first vertex.
             ASSERT_EQ(polygon_vertex_count(*level_polygon(l, 0)), 3u);
             EXPECT_EQ(*polygon_vertex(*level_polygon(l, 0), 0), at(20, 0));
         }},
        {"add polygon", {}, edit_add_polygon(1, ramp),
         [](const LevelFile& l) {
             ASSERT_EQ(level_polygon_count(l), 2u);
             EXPECT_EQ(level_polygon(l, 1)->grass, 1);
             EXPECT_EQ(*polygon_vertex(*level_polygon(l, 1), 2), at(5, 2));
         }},
        {"delete polygon between others", {edit_add_polygon(0, ramp), edit_add_polygon(1, ramp)},
         edit_delete_polygon(1),
         [](const LevelFile& l) {
             // The setup gives ground, plain ramp and grass ramp at indices 0, 1 and 2. After
             // index 1 is deleted the grass ramp must have moved down to it, and its flag proves
             // that the right ramp went.
             ASSERT_EQ(level_polygon_count(l), 2u);
             EXPECT_EQ(level_polygon(l, 1)->grass, 1);
         }},
        {"toggle grass", {}, edit_toggle_grass(0), [](const LevelFile& l) { EXPECT_NE(level_polygon(l, 0)->grass, 0); }},
        {"reverse polygon", {}, edit_reverse_polygon(0),
         [](const LevelFile& l) {
             // The order becomes (-20,15), (20,15), (20,0), (-20,0): the whole list is turned
             // round, so the old first vertex ends up last.
             EXPECT_EQ(*polygon_vertex(*level_polygon(l, 0), 0), at(-20, 15));
             EXPECT_EQ(*polygon_vertex(*level_polygon(l, 0), 3), at(-20, 0));
         }},
        {"add apple goes before the flower", {}, edit_add_object(OBJECT_APPLE, at(1, 1), GRAVITY_UP, 3),
         [](const LevelFile& l) {
             // Objects are not simply appended: the apple lands at index 0 and pushes the flower
             // to 1 and the start to 2. Commands that address objects by index after an add depend
             // on this order.
             ASSERT_EQ(level_object_count(l), 3u);
             const LevelObject& o = *level_object(l, 0);
             EXPECT_EQ(o.type, OBJECT_APPLE);
             EXPECT_EQ(o.pos, at(1, 1));
             EXPECT_EQ(o.gravity, GRAVITY_UP);
             EXPECT_EQ(o.animation, 3);
         }},
        {"add killer goes first", {edit_add_object(OBJECT_APPLE, at(1, 1))}, edit_add_object(OBJECT_KILLER, at(2, 1)),
         [](const LevelFile& l) {
             // The apple from the setup already sits at index 0, so this shows that a killer is
             // placed ahead of apples too, not just ahead of the flower.
             EXPECT_EQ(level_object(l, 0)->type, OBJECT_KILLER);
             EXPECT_EQ(level_object(l, 1)->type, OBJECT_APPLE);
         }},
        {"move object", {}, edit_move_object(1, at(-10, 3)),
         [](const LevelFile& l) { EXPECT_EQ(level_object(l, 1)->pos, at(-10, 3)); }},
        {"delete object", {}, edit_delete_object(0),
         [](const LevelFile& l) {
             ASSERT_EQ(level_object_count(l), 1u);
             // With the flower gone, the start slides from index 1 to index 0.
             EXPECT_EQ(level_object(l, 0)->type, OBJECT_START);
         }},
        {"set apple", {edit_add_object(OBJECT_APPLE, at(1, 1))}, edit_set_apple(0, GRAVITY_RIGHT, 9),
         [](const LevelFile& l) {
             // Index 0 is the apple here, since the setup's add put it before the flower. On a new
             // document the same index is the flower, and the command is refused there.
             EXPECT_EQ(level_object(l, 0)->gravity, GRAVITY_RIGHT);
             EXPECT_EQ(level_object(l, 0)->animation, 9);
         }},
        {"add picture", {}, edit_add_picture(picture("tree", 3, 4)),
         [](const LevelFile& l) {
             ASSERT_EQ(level_picture_count(l), 1u);
             EXPECT_STREQ(level_picture(l, 0)->name, "tree");
         }},
        {"move picture", {edit_add_picture(picture("tree", 3, 4))}, edit_move_picture(0, at(-3, 2)),
         [](const LevelFile& l) { EXPECT_EQ(level_picture(l, 0)->pos, at(-3, 2)); }},
        {"delete picture", {edit_add_picture(picture("a", 3, 4)), edit_add_picture(picture("b", 1, 1))},
         edit_delete_picture(0),
         [](const LevelFile& l) {
             ASSERT_EQ(level_picture_count(l), 1u);
             // The two names differ so that the check can tell which picture was left.
             EXPECT_STREQ(level_picture(l, 0)->name, "b");
         }},
        {"set picture", {edit_add_picture(picture("tree", 3, 4))}, edit_set_picture(0, 650, 2),
         [](const LevelFile& l) {
             EXPECT_EQ(level_picture(l, 0)->distance, 650);
             EXPECT_EQ(level_picture(l, 0)->clipping, 2);
         }},
        {"set properties", {}, edit_set_properties(props),
         [](const LevelFile& l) {
             EXPECT_STREQ(l.title, "Ramps");
             EXPECT_STREQ(l.lgr_name, "mypack");
             EXPECT_STREQ(l.ground_name, "stone");
             EXPECT_STREQ(l.sky_name, "night");
         }},
    };
}

// Takes a dump on each side of the command and requires undo and redo to land on exactly those two
// texts.
TEST(EditorEdit, EachCommandUndoesAndRedoesExactly) {
    for (const EditCase& c : edit_cases()) {
        SCOPED_TRACE(c.name);
        EditorDoc doc;
        ASSERT_EQ(editor_new(&doc), ERR_OK);
        for (const EditCommand& s : c.setup) ASSERT_EQ(editor_apply(&doc, s), ERR_OK);
        // Taken after the setup, so that one undo has to remove the command alone and leave the
        // setup in place.
        const std::string before = level_dump(doc.level);
        ASSERT_EQ(editor_apply(&doc, c.command), ERR_OK);
        c.check(doc.level);
        const std::string after = level_dump(doc.level);
        // Without this, a command that did nothing would pass the undo and redo comparisons below.
        EXPECT_NE(after, before);
        // The second round shows that an undo followed by a redo leaves the history fit to be
        // walked again.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(editor_undo(&doc), ERR_OK);
            EXPECT_EQ(level_dump(doc.level), before);
            ASSERT_EQ(editor_redo(&doc), ERR_OK);
            EXPECT_EQ(level_dump(doc.level), after);
        }
        // Undoing the setup too leaves the new level.
        for (size_t i = 0; i <= c.setup.size(); ++i) ASSERT_EQ(editor_undo(&doc), ERR_OK);
        // The loop above makes one undo more than there are setup commands, because the last redo
        // left the tested command applied. For "delete polygon between others" that is three
        // undos, after which the history must be empty.
        EXPECT_EQ(editor_undo(&doc), ERR_NOT_FOUND);
        EditorDoc fresh;
        ASSERT_EQ(editor_new(&fresh), ERR_OK);
        EXPECT_EQ(level_dump(doc.level), level_dump(fresh.level));
        editor_close(&fresh);
        editor_close(&doc);
    }
}

TEST(EditorEdit, RefusedCommandsChangeNothing) {
    const char* long_title = "A title that is one character longer than fifty....";
    // Ties the literal to the limit: if the limit changes, the test stops here instead of trying a
    // title of the wrong length.
    ASSERT_EQ(std::string(long_title).size(), EDIT_TITLE_MAX + 1);
    LevelProperties too_long;
    std::snprintf(too_long.title, sizeof too_long.title, "%s", long_title);
    LevelPicture long_name;
    std::snprintf(long_name.name, sizeof long_name.name, "%s", "abcdefghi");
    // Replaces the terminator that snprintf wrote at index 9, as snprintf always ends its output
    // with one.
    long_name.name[9] = 'j';  // ten characters, unterminated
    const struct {
        const char* name;
        EditCommand command;
        ErrorCode expected;
    } cases[] = {
        {"vertex of a missing polygon", edit_move_vertex(1, 0, at(0, 0)), ERR_NOT_FOUND},
        {"vertex past the end", edit_delete_vertex(0, 4), ERR_NOT_FOUND},
        {"insert past the end", edit_insert_vertex(0, 5, at(0, 0)), ERR_NOT_FOUND},
        {"missing polygon", edit_reverse_polygon(3), ERR_NOT_FOUND},
        {"missing object", edit_move_object(2, at(0, 0)), ERR_NOT_FOUND},
        {"missing picture", edit_delete_picture(0), ERR_NOT_FOUND},
        {"unknown object kind", edit_add_object(5, at(0, 0)), ERR_INVALID},
        {"unknown gravity", edit_add_object(OBJECT_APPLE, at(0, 0), 5), ERR_INVALID},
        {"animation over 9", edit_add_object(OBJECT_APPLE, at(0, 0), 0, 10), ERR_INVALID},
        {"apple settings on a flower", edit_set_apple(0, GRAVITY_UP, 0), ERR_INVALID},
        {"title too long for the file", edit_set_properties(too_long), ERR_INVALID},
        {"picture name too long", edit_add_picture(long_name), ERR_INVALID},
    };
    // Several indices sit just past what a new document holds: it has polygon 0 with vertices 0 to
    // 3, objects 0 and 1, and no pictures.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDoc doc;
        ASSERT_EQ(editor_new(&doc), ERR_OK);
        const std::string before = level_dump(doc.level);
        EXPECT_EQ(editor_apply(&doc, c.command), c.expected);
        EXPECT_EQ(level_dump(doc.level), before);
        // A refused command must not leave a history entry either, so there is nothing to undo on
        // this otherwise untouched document.
        EXPECT_EQ(editor_undo(&doc), ERR_NOT_FOUND);
        editor_close(&doc);
    }
}

TEST(EditorEdit, LongHistoryUndoesToTheStartAndANewChangeDropsTheRedo) {
    EditorDoc doc;
    ASSERT_EQ(editor_new(&doc), ERR_OK);
    const std::string start = level_dump(doc.level);
    // The vertex index cycles through the four corners while x keeps growing, so every step
    // changes the record. Step 5 moves vertex 1 to (5,5), and the last, step 1999, moves vertex 3
    // to (1999,4).
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(editor_apply(&doc, edit_move_vertex(0, i % 4, at(i, i % 7))), ERR_OK);
    const std::string end = level_dump(doc.level);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(editor_undo(&doc), ERR_OK);
    EXPECT_EQ(level_dump(doc.level), start);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(editor_redo(&doc), ERR_OK);
    EXPECT_EQ(level_dump(doc.level), end);
    // One undo leaves exactly one step to redo. The new command must discard it, or the redo below
    // would replay a move onto a level it was not made for.
    ASSERT_EQ(editor_undo(&doc), ERR_OK);
    ASSERT_EQ(editor_apply(&doc, edit_toggle_grass(0)), ERR_OK);
    EXPECT_EQ(editor_redo(&doc), ERR_NOT_FOUND);
    editor_close(&doc);
}

TEST(EditorEdit, ObjectLimitRefusesOneMore) {
    EditorDoc doc;
    ASSERT_EQ(editor_new(&doc), ERR_OK);
    // Looping on the count allows for the flower and start already present. The assertion also
    // ends the test if an add is refused early, when the count would stop growing and the loop
    // would never finish.
    while (level_object_count(doc.level) < LEVEL_OBJECT_LIMIT)
        ASSERT_EQ(editor_apply(&doc, edit_add_object(OBJECT_KILLER, at(0, 5))), ERR_OK);
    // The add that reached the limit was accepted and the next is refused, which fixes the
    // boundary exactly.
    EXPECT_EQ(editor_apply(&doc, edit_add_object(OBJECT_KILLER, at(0, 5))), ERR_INVALID);
    EXPECT_EQ(level_object_count(doc.level), LEVEL_OBJECT_LIMIT);
    editor_close(&doc);
}

}  // namespace
