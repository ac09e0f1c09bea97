// The rule checks: each fault a level can have, with its message and the
// point of the map where the editor shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor_doc.h"
#include "editor/editor_rules.h"
#include "editor_test_util.h"

namespace {

// Breaks a new level in one way at a time and checks the fault list that level_faults returns: its
// length, and the kind, message and map position of its first entry. Each table row edits the
// document through ordinary editor commands, so undoing them all must bring back a level without
// faults. Separate tests fill the record past a limit directly and check the codes and messages of
// the count limits.
struct RuleCase {
    const char* name;
    std::function<void(EditorDoc*)> make;
    LevelFaultKind kind;
    const char* message;
    double x, y;
    size_t count;  // faults expected in all
};

// A failed assertion returns from this helper only; the calling row and the test carry on after
// it.
void apply(EditorDoc* doc, EditCommand c) { ASSERT_EQ(editor_apply(doc, std::move(c)), ERR_OK); }

// The position in a row is where the first fault is shown. In "a polygon crossing itself" the
// moved vertex makes an edge from (-30,10) to (20,15), which meets the left side x = -20 at y = 10
// + 5 * 10/50 = 11.
std::vector<RuleCase> rule_cases() {
    return {
        {"second start", [](EditorDoc* d) { apply(d, edit_add_object(OBJECT_START, at(3, 1))); }, FAULT_EXTRA_START,
         "A level has only one start", 3, 1, 1},
        {"no start", [](EditorDoc* d) { apply(d, edit_delete_object(1)); }, FAULT_NO_START, "The level has no start",
         -20, 0, 1},
        {"no flower", [](EditorDoc* d) { apply(d, edit_delete_object(0)); }, FAULT_NO_FLOWER,
         "The level has no flower", -15, 0.4, 1},
        {"a polygon crossing itself", [](EditorDoc* d) { apply(d, edit_move_vertex(0, 1, at(-30, 10))); },
         FAULT_CROSSING, "Polygon 0 crosses itself", -20, 11, 1},
        {"two polygons crossing",
         [](EditorDoc* d) {
             // The square's left side cuts the ground's bottom edge at (10,0) and its top cuts the
             // ground's right side at (20,5), hence two faults with (10,0) first.
             const FixedVec2 square[] = {at(10, -5), at(30, -5), at(30, 5), at(10, 5)};
             apply(d, edit_add_polygon(0, square));
         },
         FAULT_CROSSING, "Polygons 0 and 1 cross", 10, 0, 2},
        {"grass may cross the ground",
         [](EditorDoc* d) {
             // This is the same square as above but marked as grass, so its crossings must not be
             // reported. The second start supplies the single fault that the row expects.
             const FixedVec2 square[] = {at(10, -5), at(30, -5), at(30, 5), at(10, 5)};
             apply(d, edit_add_polygon(1, square));
             apply(d, edit_add_object(OBJECT_START, at(0, 2)));
         },
         FAULT_EXTRA_START, "A level has only one start", 0, 2, 1},
        {"a polygon of two vertices",
         [](EditorDoc* d) {
             // The second call also uses index 0 because the vertices shift down. (-20,0) and
             // (20,0) go, leaving (20,15) first, which is where the fault is shown.
             apply(d, edit_delete_vertex(0, 0));
             apply(d, edit_delete_vertex(0, 0));
         },
         FAULT_SMALL_POLYGON, "Polygon 0 has fewer than 3 vertices", 20, 15, 1},
        {"an object too far away", [](EditorDoc* d) { apply(d, edit_move_object(0, at(3000000, 1))); },
         FAULT_FAR_POINT, "Too far from the middle of the map (over 2097152 units)", 3000000, 1, 1},
        {"too many apples",
         [](EditorDoc* d) {
             // The inclusive bound adds 257 apples, one over the limit. The fault belongs to the
             // last one added, at x = 256 * 0.05 - 10 = 2.8.
             for (int i = 0; i <= 256; ++i) apply(d, edit_add_object(OBJECT_APPLE, at(i * 0.05 - 10, 1)));
         },
         FAULT_APPLES, "More than 256 apples", 256 * 0.05 - 10, 1, 1},
    };
}

TEST(EditorRules, NewLevelKeepsEveryRule) {
    EditorDoc doc;
    ASSERT_EQ(editor_new(&doc), ERR_OK);
    EXPECT_TRUE(level_faults(doc.level, 100).empty());
    editor_close(&doc);
}

TEST(EditorRules, EachFaultHasItsMessageAndPlace) {
    for (const RuleCase& c : rule_cases()) {
        SCOPED_TRACE(c.name);
        EditorDoc doc;
        ASSERT_EQ(editor_new(&doc), ERR_OK);
        c.make(&doc);
        const std::vector<LevelFault> faults = level_faults(doc.level, 100);
        // Must be fatal, since faults[0] is read next and an empty list has no such element.
        ASSERT_EQ(faults.size(), c.count);
        EXPECT_EQ(faults[0].kind, c.kind);
        EXPECT_STREQ(faults[0].message, c.message);
        // A small tolerance absorbs the rounding of values such as 0.4 to fixed point.
        EXPECT_NEAR(fixed_to_double(faults[0].pos.x), c.x, 1e-6);
        EXPECT_NEAR(fixed_to_double(faults[0].pos.y), c.y, 1e-6);
        // Undoing the change mends the level.
        while (editor_undo(&doc) == ERR_OK) {
        }
        EXPECT_TRUE(level_faults(doc.level, 100).empty());
        editor_close(&doc);
    }
}

TEST(EditorRules, LimitsAreTheReadersAndSitOnTheFirstElementPastThem) {
    EditorDoc doc;
    ASSERT_EQ(editor_new(&doc), ERR_OK);
    // The editor refuses to go past a limit, so the record is filled directly.
    for (uint64_t i = 0; i < LEVEL_OBJECT_LIMIT; ++i)
        ASSERT_EQ(level_add_object(&doc.level, at(static_cast<double>(i) / 100, 2), OBJECT_KILLER), ERR_OK);
    const std::vector<LevelFault> faults = level_faults(doc.level, 100);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].kind, FAULT_LIMIT);
    EXPECT_STREQ(faults[0].message, "Level exceeds object limit (1000)");
    // Object 1000 of flower, start and the killers is killer 998.
    EXPECT_EQ(faults[0].pos, at(9.98, 2));
    // The second argument caps the number of faults returned, so zero gives an empty list even for
    // this faulty level.
    EXPECT_EQ(level_faults(doc.level, 0).size(), 0u);
    editor_close(&doc);
}

TEST(EditorRules, ReaderAndEditorShareTheLimitCodesAndMessages) {
    const struct {
        uint64_t polygons, vertices, objects, pictures;
        ErrorCode code;
        const char* message;
    } cases[] = {
        {LEVEL_POLYGON_LIMIT, LEVEL_VERTEX_LIMIT, LEVEL_OBJECT_LIMIT, LEVEL_PICTURE_LIMIT, ERR_OK, nullptr},
        {LEVEL_POLYGON_LIMIT + 1, 0, 0, 0, ERR_LEVEL_POLYGONS, "Level exceeds polygon limit (100000)"},
        {0, LEVEL_VERTEX_LIMIT + 1, 0, 0, ERR_LEVEL_VERTICES, "Level exceeds vertex limit (100000)"},
        {0, 0, LEVEL_OBJECT_LIMIT + 1, 0, ERR_LEVEL_OBJECTS, "Level exceeds object limit (1000)"},
        {0, 0, 0, LEVEL_PICTURE_LIMIT + 1, ERR_LEVEL_PICTURES, "Level exceeds picture limit (100000)"},
        {UINT64_MAX, UINT64_MAX, 0, 0, ERR_LEVEL_POLYGONS, "Level exceeds polygon limit (100000)"},
    };
    for (const auto& c : cases) {
        // Counts equal to the limits pass and one more fails. When polygons and vertices are both
        // over, the polygon code is the one returned.
        const ErrorCode e = level_check_counts(c.polygons, c.vertices, c.objects, c.pictures);
        EXPECT_EQ(e, c.code);
        const char* m = level_limit_message(e);
        // A null message in the table marks the accepted row, for which level_limit_message must
        // return null as well.
        if (c.message) {
            EXPECT_STREQ(m, c.message);
        } else {
            EXPECT_EQ(m, nullptr);
        }
    }
}

}  // namespace
