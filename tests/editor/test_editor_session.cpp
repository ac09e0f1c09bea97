// The editor as the mouse and keys work it, without a window: scripts of
// presses, drags and actions on a new level, what each leaves in the level,
// and that the changes undo to the level as it was, a drag or a paste as a
// single change, and redo to what they made.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor_session.h"
#include "editor_test_util.h"

namespace {

// A step of a script: a press, a move or a release at a world point, or an
// action of the keys.
struct Step {
    // CLICK is a press and a release at one point with no move between. DOWN, MOVE, UP and CLICK
    // use the point, ACTION uses only action, and TOOL only tool.
    enum Kind { DOWN, MOVE, UP, CLICK, ACTION, TOOL } kind;
    double x = 0, y = 0;
    int button = EDITOR_LEFT;
    // Passed on with a press or a click; a release has no modifiers to give.
    int modifiers = 0;
    std::function<void(EditorSession*)> action = nullptr;
    EditorTool tool = TOOL_SELECT;
};

// The helpers below fill Step by position, so a field added or moved in the struct must be
// followed in each of them.
Step down(double x, double y, int modifiers = 0) { return {Step::DOWN, x, y, EDITOR_LEFT, modifiers}; }
Step move(double x, double y) { return {Step::MOVE, x, y}; }
Step up(double x, double y) { return {Step::UP, x, y}; }
Step click(double x, double y, int button = EDITOR_LEFT, int modifiers = 0) {
    return {Step::CLICK, x, y, button, modifiers};
}
// The zeros only fill the places before action; run does not read them for this kind.
Step act(std::function<void(EditorSession*)> f) { return {Step::ACTION, 0, 0, 0, 0, std::move(f)}; }
Step tool(EditorTool t) { return {Step::TOOL, 0, 0, 0, 0, nullptr, t}; }

struct SessionCase {
    const char* name;
    std::vector<Step> steps;
    // An exact count, not a minimum: after this many undos the next one must find nothing.
    // Selecting and panning do not count, so a script that only pans has 0.
    int undos;  // the steps' changes, as undo counts them
    // Runs after the last step and before the first undo, so it sees the level as the script left
    // it.
    std::function<void(const LevelFile&, const EditorSession&)> check;
};

// The new level (see editor_new): polygon 0 the frame (-20,0) (20,0)
// (20,15) (-20,15); object 0 the flower at (15,0.5), object 1 the start at
// (-15,0.4). The camera: 20 pixels a unit, (0, 7.5) at the centre of 800x600.
std::vector<SessionCase> session_cases() {
    return {
        {"polygon drawn and closed on its first vertex",
         {tool(TOOL_POLYGON), click(0, 1), click(4, 1), click(4, 3), click(0.1, 1.1)},
         1,
         [](const LevelFile& l, const EditorSession& s) {
             ASSERT_EQ(level_polygon_count(l), 2u);
             const LevelPolygon& p = *level_polygon(l, 1);
             ASSERT_EQ(polygon_vertex_count(p), 3u);
             // The last click, at (0.1, 1.1), is 2 pixels off the first vertex each way at 20
             // pixels a unit. It closes the polygon and adds no fourth vertex, so (4, 3) stays the
             // last.
             EXPECT_EQ(*polygon_vertex(p, 2), at(4, 3));
             EXPECT_TRUE(s.drawing.empty());
             EXPECT_EQ(s.selection.size(), 3u);  // the new polygon
         }},
        {"polygon closed by enter, the same point twice taken once",
         {tool(TOOL_POLYGON), click(0, 1), click(0, 1), click(4, 1), click(2, 4), act(editor_finish_polygon)},
         1,
         [](const LevelFile& l, const EditorSession&) {
             // Four clicks leave three vertices, as the repeated (0, 1) counts once.
             ASSERT_EQ(level_polygon_count(l), 2u);
             EXPECT_EQ(polygon_vertex_count(*level_polygon(l, 1)), 3u);
         }},
        {"polygon closed by a right click; two vertices are not a polygon",
         {tool(TOOL_POLYGON), click(0, 1), click(4, 1), act(editor_finish_polygon), click(4, 4),
          click(9, 9, EDITOR_RIGHT)},
         1,
         [](const LevelFile& l, const EditorSession&) {
             ASSERT_EQ(level_polygon_count(l), 2u);
             // Finishing with two vertices keeps the drawing open, so (4, 4) becomes its third.
             // The right click then closes it without adding (9, 9).
             EXPECT_EQ(*polygon_vertex(*level_polygon(l, 1), 2), at(4, 4));
         }},
        {"a vertex dragged lands on the grid",
         {down(20, 15), move(21, 15.5), move(22.13, 16.2), up(22.13, 16.2)},
         1,
         [](const LevelFile& l, const EditorSession&) {
             // Snapped to half units, 22.13 becomes 22 and 16.2 becomes 16. The two moves and the
             // release together make one change.
             EXPECT_EQ(*polygon_vertex(*level_polygon(l, 0), 2), at(22, 16));
         }},
        {"a box of two vertices moves as one change",
         {down(15, 20), move(25, 10), up(25, 10), down(20, 15), move(21, 16), up(21, 16)},
         1,
         [](const LevelFile& l, const EditorSession& s) {
             // The first press is on empty space, so it opens a box from (15, 20) to (25, 10).
             // Selecting is no change, and the one undo belongs to the drag after it.
             EXPECT_EQ(s.selection.size(), 1u);  // the box caught (20, 15) only
             EXPECT_EQ(*polygon_vertex(*level_polygon(l, 0), 2), at(21, 16));
         }},
        {"the whole polygon dragged by an edge, one change",
         {down(0, 0), move(0, -1), up(0, -1)},
         1,
         [](const LevelFile& l, const EditorSession&) {
             const LevelPolygon& p = *level_polygon(l, 0);
             // The press at (0, 0) is on the floor, far from its ends, so the polygon moves as a
             // whole: each vertex by (0, -1), here from (-20, 0) to (-20, -1).
             EXPECT_EQ(*polygon_vertex(p, 0), at(-20, -1));
             EXPECT_EQ(*polygon_vertex(p, 3), at(-20, 14));
         }},
        {"ctrl+click on an edge inserts a vertex and drags it",
         {down(0, 0, EDITOR_MOD_CTRL), move(0, -2), up(0, -2)},
         2,
         [](const LevelFile& l, const EditorSession&) {
             const LevelPolygon& p = *level_polygon(l, 0);
             // Four vertices become five, with the new one between the two ends of the floor. The
             // insertion and the drag count as two changes.
             ASSERT_EQ(polygon_vertex_count(p), 5u);
             EXPECT_EQ(*polygon_vertex(p, 1), at(0, -2));
         }},
        {"an apple with its gravity and animation",
         {act([](EditorSession* s) { editor_set_apple(s, GRAVITY_UP, 4); }), tool(TOOL_APPLE), click(3, 2)},
         1,
         [](const LevelFile& l, const EditorSession&) {
             ASSERT_EQ(level_object_count(l), 3u);
             // The slot less one is the apple just placed. Setting gravity and animation with
             // nothing selected changes no object, so the script has a single undo.
             const LevelObject& apple = *level_object(l, level_object_slot(l, OBJECT_APPLE) - 1);
             EXPECT_EQ(apple.type, OBJECT_APPLE);
             EXPECT_EQ(apple.pos, at(3, 2));
             EXPECT_EQ(apple.gravity, GRAVITY_UP);
             EXPECT_EQ(apple.animation, 4);
         }},
        {"the start tool moves the one start",
         {tool(TOOL_START), click(-10, 2)},
         1,
         [](const LevelFile& l, const EditorSession&) {
             // Still two objects: the click moved the start and did not add a second one.
             ASSERT_EQ(level_object_count(l), 2u);
             EXPECT_EQ(level_object(l, 1)->pos, at(-10, 2));
         }},
        {"the flower dragged, then deleted",
         {down(15, 0.5), move(10, 2.5), up(10, 2.5), act(editor_delete_selection)},
         2,
         [](const LevelFile& l, const EditorSession& s) {
             // The flower stays selected after its drag, so the delete finds it. The start then
             // moves down from index 1 to 0.
             ASSERT_EQ(level_object_count(l), 1u);
             EXPECT_EQ(level_object(l, 0)->type, OBJECT_START);
             EXPECT_TRUE(s.selection.empty());
         }},
        {"a polygon selected by its edge and deleted",
         {tool(TOOL_POLYGON), click(0, 1), click(4, 1), click(4, 3), act(editor_finish_polygon), tool(TOOL_SELECT),
          click(2, 1), act(editor_delete_selection)},
         2,
         [](const LevelFile& l, const EditorSession&) { EXPECT_EQ(level_polygon_count(l), 1u); }},
        {"a vertex deleted from a triangle takes the triangle",
         {tool(TOOL_POLYGON), click(0, 1), click(4, 1), click(4, 3), act(editor_finish_polygon), tool(TOOL_SELECT),
          click(4, 3), act(editor_delete_selection)},
         2,
         [](const LevelFile& l, const EditorSession&) { EXPECT_EQ(level_polygon_count(l), 1u); }},
        {"a vertex deleted from the frame",
         {click(20, 15), act(editor_delete_selection)},
         1,
         [](const LevelFile& l, const EditorSession&) {
             ASSERT_EQ(polygon_vertex_count(*level_polygon(l, 0)), 3u);
             // With (20, 15) gone, (-20, 15) moves from index 3 to 2.
             EXPECT_EQ(*polygon_vertex(*level_polygon(l, 0), 2), at(-20, 15));
         }},
        {"copied and pasted at the pointer, as one change",
         {tool(TOOL_POLYGON), click(0, 1), click(4, 1), click(4, 3), act(editor_finish_polygon), act(editor_copy),
          move(10, 5), act(editor_paste)},
         2,
         [](const LevelFile& l, const EditorSession& s) {
             // The frame, the drawn triangle and its copy. Copying needs no click first, because a
             // finished polygon is left selected.
             ASSERT_EQ(level_polygon_count(l), 3u);
             // The copy's centre, (2, 2), goes to the pointer.
             EXPECT_EQ(*polygon_vertex(*level_polygon(l, 2), 0), at(8, 4));
             // The selection passes from the source to the copy, so a following action would work
             // on the pasted polygon.
             EXPECT_EQ(editor_selected_polygons(s), std::vector<uint64_t>{2});
         }},
        {"grass and reverse on the selected polygon",
         {click(0, 0), act(editor_toggle_grass), act(editor_reverse)},
         2,
         [](const LevelFile& l, const EditorSession&) {
             const LevelPolygon& p = *level_polygon(l, 0);
             EXPECT_EQ(p.grass, 1);
             // The frame's vertices now run backwards, so the old last one, (-20, 15), comes
             // first. Grass and reverse are undone separately.
             EXPECT_EQ(*polygon_vertex(p, 0), at(-20, 15));
         }},
        {"select all and delete empties the level",
         {act(editor_select_all), act(editor_delete_selection)},
         1,
         [](const LevelFile& l, const EditorSession&) {
             // The flower and the start go as well. Editing allows such a level; it is saving that
             // refuses one without a flower.
             EXPECT_EQ(level_polygon_count(l), 0u);
             EXPECT_EQ(level_object_count(l), 0u);
         }},
        // The view moves under the pointer: after the drag, (5, 5) is where
        // (8, 5) was.
        {"a press that only pans changes nothing",
         {click(5, 5, EDITOR_RIGHT), {Step::DOWN, 5, 5, EDITOR_MIDDLE}, move(8, 5), {Step::UP, 5, 5, EDITOR_MIDDLE}},
         0,
         [](const LevelFile&, const EditorSession& s) { EXPECT_NEAR(s.camera.x, -3, 1e-9); }},
    };
}

// Holds a document and the session that works on it, and plays script steps through the same
// pointer calls for each test.
class EditorSessionTest : public ::testing::Test {
protected:
    EditorDoc doc;
    EditorSession session;
    void SetUp() override {
        ASSERT_EQ(editor_new(&doc), ERR_OK);
        // The session only points at the document, which therefore has to stay open for as long as
        // the session is used.
        session.doc = &doc;
        // The checks rely on these numbers: with 20 pixels a unit and x = 0 at pixel 400, world x
        // = 3 is pixel 460. The script test sets the same camera again for each case.
        session.camera = EditorCamera{0, 7.5, 20, 800, 600};
    }
    void TearDown() override { editor_close(&doc); }
    void run(const Step& step) {
        // The screen point of the world point, at the camera as it is.
        const EditorPoint p = editor_to_screen(session.camera, step.x, step.y);
        switch (step.kind) {
        case Step::DOWN: editor_pointer_down(&session, step.button, step.modifiers, p.x, p.y); break;
        case Step::MOVE: editor_pointer_move(&session, p.x, p.y); break;
        case Step::UP: editor_pointer_up(&session, step.button, p.x, p.y); break;
        case Step::CLICK:
            // Both calls get the same screen point, worked out before the press, even if the press
            // were to move the view.
            editor_pointer_down(&session, step.button, step.modifiers, p.x, p.y);
            editor_pointer_up(&session, step.button, p.x, p.y);
            break;
        case Step::ACTION: step.action(&session); break;
        case Step::TOOL: editor_set_tool(&session, step.tool); break;
        }
    }
};

TEST_F(EditorSessionTest, ScriptsChangeTheLevelAndUndoAsWholeChanges) {
    for (const SessionCase& c : session_cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(editor_new(&doc), ERR_OK);
        // A new session drops the tool, selection and unfinished drawing of the case before, so
        // the cases do not depend on their order.
        session = EditorSession{};
        session.doc = &doc;
        session.camera = EditorCamera{0, 7.5, 20, 800, 600};
        const std::string before = level_dump(doc.level);
        for (const Step& step : c.steps) run(step);
        // The check must come before the undos, which take away what it looks at.
        c.check(doc.level, session);
        const std::string after = level_dump(doc.level);
        for (int i = 0; i < c.undos; ++i) EXPECT_EQ(editor_undo(&doc), ERR_OK) << "undo " << i;
        // One undo too many has to fail; otherwise the script made more changes than its case
        // declares.
        EXPECT_EQ(editor_undo(&doc), ERR_NOT_FOUND) << "more changes than counted";
        EXPECT_EQ(level_dump(doc.level), before);
        for (int i = 0; i < c.undos; ++i) EXPECT_EQ(editor_redo(&doc), ERR_OK) << "redo " << i;
        // Redo is held to the full dump taken after the script, so a change that comes back only
        // in part shows up here.
        EXPECT_EQ(level_dump(doc.level), after);
    }
}

TEST_F(EditorSessionTest, ZoomKeepsThePointUnderThePointer) {
    // Pixel 100 is 300 left of the centre, which is world x = -15 at scale 20. At scale 50 the
    // same pixel is 6 units left, so the camera has to move to x = -9.
    const EditorPoint before = editor_to_world(session.camera, 100, 450);
    editor_zoom_at(&session.camera, 2.5, 100, 450);
    const EditorPoint after = editor_to_world(session.camera, 100, 450);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
    EXPECT_DOUBLE_EQ(session.camera.scale, 50);
    // A huge factor must stop at the limit and not multiply the scale by 1e9.
    editor_zoom_at(&session.camera, 1e9, 0, 0);
    EXPECT_DOUBLE_EQ(session.camera.scale, EDITOR_SCALE_MAX);
}

TEST_F(EditorSessionTest, PickingFindsVerticesBeforeObjectsBeforeEdges) {
    const auto pick = [&](double x, double y) {
        const EditorPoint p = editor_to_screen(session.camera, x, y);
        return editor_pick_at(session, p.x, p.y, 8);
    };
    // The frame's top and right edges meet in this corner too, but the vertex wins. Its numbers
    // are polygon 0, vertex 2.
    EXPECT_EQ(pick(20, 15), (EditorPick{PICK_VERTEX, 0, 2}));
    EXPECT_EQ(pick(15, 0.5), (EditorPick{PICK_OBJECT, 0, 0}));  // the flower, beside the floor's edge
    // An edge goes by the vertex it starts from: the floor runs from vertex 0 to vertex 1, so it
    // is edge 0.
    EXPECT_EQ(pick(5, 0), (EditorPick{PICK_EDGE, 0, 0}));
    // Inside the frame but away from its outline and objects, nothing is picked, which equals a
    // default EditorPick.
    EXPECT_EQ(pick(5, 7), (EditorPick{}));
    // With the grid on, the pointer snaps to half units.
    editor_pointer_move(&session, 400 + 0.3 * 20, 300);
    // Pixel 406 is world x = 0.3, which is nearer to 0.5 than to 0.
    EXPECT_EQ(session.pointer, at(0.5, 7.5));
    // The same move is sent again, as the pointer's place is worked out when it moves.
    session.grid = false;
    editor_pointer_move(&session, 400 + 0.3 * 20, 300);
    EXPECT_EQ(session.pointer, at(0.3, 7.5));
}

// Edit groups undo together only while they are next to each other.
TEST(EditorHistory, GroupsUndoAndRedoTogether) {
    EditorDoc doc;
    ASSERT_EQ(editor_new(&doc), ERR_OK);
    const std::string start = level_dump(doc.level);
    // The number comes from this document's history, and each command that should undo with the
    // others must carry it.
    const uint64_t g = edit_new_group(&doc.history);
    for (int i = 0; i < 3; ++i) {
        // Vertices 0, 1 and 2 go to (0, -1), (1, -1) and (2, -1), as three commands that share one
        // group.
        EditCommand c = edit_move_vertex(0, uint64_t(i), at(i, -1));
        c.group = g;
        ASSERT_EQ(editor_apply(&doc, std::move(c)), ERR_OK);
    }
    // Applied without the group's number, so it stays a change of its own on top of the three
    // moves.
    ASSERT_EQ(editor_apply(&doc, edit_toggle_grass(0)), ERR_OK);
    const std::string done = level_dump(doc.level);
    ASSERT_EQ(editor_undo(&doc), ERR_OK);  // the grass alone
    EXPECT_EQ(level_polygon(doc.level, 0)->grass, 0);
    // The moves are still in place, so the first undo did not reach into the group below.
    EXPECT_EQ(*polygon_vertex(*level_polygon(doc.level, 0), 2), at(2, -1));
    ASSERT_EQ(editor_undo(&doc), ERR_OK);  // the three moves
    EXPECT_EQ(level_dump(doc.level), start);
    // Two undos used up four commands, and nothing is left.
    EXPECT_EQ(editor_undo(&doc), ERR_NOT_FOUND);
    // Redo takes the group as a whole too: one call brings back the last of the three moves, and
    // the next call the grass.
    ASSERT_EQ(editor_redo(&doc), ERR_OK);
    EXPECT_EQ(*polygon_vertex(*level_polygon(doc.level, 0), 2), at(2, -1));
    ASSERT_EQ(editor_redo(&doc), ERR_OK);
    EXPECT_EQ(level_dump(doc.level), done);
    EXPECT_TRUE(editor_changed(doc));
    editor_close(&doc);
}

}  // namespace
