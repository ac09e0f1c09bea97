// The level's open space as the tessellator triangulates it: the odd rule
// over all contours, grass polygons left out, crossing and degenerate
// polygons still triangulated, and the crossing-vertex pool running dry.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "render/tess.h"
#include "scene_fixture.h"

namespace {

using scene_test::Level;

// Half the absolute cross product of two sides. Dropping the sign matters because neighbouring
// triangles of a strip wind in opposite directions and would otherwise cancel out.
double triangle_area(const TessPoint& a, const TessPoint& b, const TessPoint& c) {
    return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

// The area the groups cover, by the primitive each one is.
double covered_area(const LevelTriangulation& t) {
    double area = 0;
    for (uint64_t i = 0; i < t.groups.size(); ++i) {
        const TessGroup& g = t.groups[i];
        const TessPoint* p = &t.points[g.first];
        // A list takes three new points per triangle, a fan keeps p[0] and a strip slides along by
        // one. Four fan points give (0, 1, 2) and (0, 2, 3). Overlapping triangles would be
        // counted twice, so a matching area also speaks against overlaps.
        for (uint64_t k = 0; k < tess_group_triangles(g); ++k) {
            if (g.primitive == GL_TRIANGLES) area += triangle_area(p[3 * k], p[3 * k + 1], p[3 * k + 2]);
            else if (g.primitive == GL_TRIANGLE_FAN) area += triangle_area(p[0], p[k + 1], p[k + 2]);
            else area += triangle_area(p[k], p[k + 1], p[k + 2]);
        }
    }
    return area;
}

// Ties the triangulation's lifetime to a scope: built in the constructor, freed in the destructor.
// The result code is kept in err for the test to judge, since the ASSERT macros cannot be used in
// a constructor. Do not copy it, as both copies would free the same data.
struct Triangulated {
    LevelTriangulation t;
    ErrorCode err;
    explicit Triangulated(const LevelFile& level) {
        EXPECT_LE(triangulation_init(&t), 0);
        err = level_triangulate(level, &t);
    }
    ~Triangulated() { triangulation_free(&t); }
};

TEST(SceneTess, OddRuleOverAllContours) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*build)(Level&);
        double sky_area;
    };
    const Case cases[] = {
        {"one square", [](Level& l) { l.rect(0, 0, 10, 10); }, 100},
        {"nested: the inner one is ground again",
         [](Level& l) {
             l.rect(0, 0, 10, 10);
             l.rect(2, 2, 4, 4);
         },
         96},
        {"three deep: sky inside the innermost",
         [](Level& l) {
             // The ring between the second and third squares lies inside two polygons and is
             // ground, the innermost 2x2 inside three and is sky, leaving 68.
             l.rect(0, 0, 10, 10);
             l.rect(2, 2, 8, 8);
             l.rect(4, 4, 6, 6);
         },
         100 - 36 + 4},
        {"grass polygons are not sky",
         [](Level& l) {
             l.rect(0, 0, 10, 10);
             l.rect(2, 2, 4, 4, true);
         },
         100},
        {"clockwise and counter-clockwise alike",
         [](Level& l) {
             l.polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
             l.polygon({{20, 0}, {30, 0}, {30, 10}, {20, 10}});
         },
         200},
        {"overlapping squares: the overlap is ground",
         [](Level& l) {
             // The 5x10 overlap drops out of both squares: 100 + 100 - 2 x 50 = 100.
             l.rect(0, 0, 10, 10);
             l.rect(5, 0, 15, 10);
         },
         100},
        {"a self-crossing bow tie",
         [](Level& l) { l.polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}); }, 50},
        {"repeated and collinear vertices",
         [](Level& l) { l.polygon({{0, 0}, {5, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}}); }, 100},
        {"a polygon of zero area next to a square",
         [](Level& l) {
             l.rect(0, 0, 10, 10);
             // Three points on one line: the contour must add neither area nor an error.
             l.polygon({{20, 0}, {25, 0}, {30, 0}});
         },
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level level;
        c.build(level);
        Triangulated tr(level.level);
        EXPECT_LE(tr.err, 0);
        EXPECT_EQ(tr.t.errors, 0);
        EXPECT_NEAR(covered_area(tr.t), c.sky_area, 1e-3);
    }
}

TEST(SceneTess, CrossingsUseThePoolAndEmptyLevelGivesNothing) {
    Level crossing;
    crossing.rect(0, 0, 10, 10);
    crossing.rect(5, 5, 15, 15);
    Triangulated a(crossing.level);
    // The overlap is 5x5, so 100 + 100 - 2 x 25 = 150.
    EXPECT_NEAR(covered_area(a.t), 150, 1e-3);
    // The outlines cross at (10, 5) and (5, 10), which are vertices of neither square, so the
    // tessellator needs new points from the pool.
    EXPECT_GT(a.t.combined, 0);
    EXPECT_LE(a.t.combined, TESS_COMBINE_POOL);

    Level empty;
    Triangulated b(empty.level);
    EXPECT_LE(b.err, 0);
    EXPECT_EQ(b.t.groups.size(), 0u);
}

// A comb of thin bars across one long bar crosses far more often than the
// pool holds: the tessellator reports it, nothing crashes, and the level
// keeps whatever could be made.
TEST(SceneTess, MoreCrossingsThanThePoolHoldsIsReportedNotFatal) {
    Level level;
    level.rect(-1, 4, 701, 6);
    // Each bar's two sides cut the long bar's top and bottom, four crossings apiece and 1400 in
    // all. The last bar ends at 699, inside the long one.
    for (int i = 0; i < 350; ++i) level.rect(i * 2, 0, i * 2 + 1, 10);
    Triangulated tr(level.level);
    EXPECT_LE(tr.err, 0);
    // The count stops exactly at the pool's size; the shortage shows in errors, while err still
    // reports success.
    EXPECT_EQ(tr.t.combined, TESS_COMBINE_POOL);
    EXPECT_GT(tr.t.errors, 0);
}

}  // namespace
