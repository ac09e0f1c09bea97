// The open cells behind the ground quad's scissor boxes: a rectangle is
// known to be open space only when it lies inside an odd number of the
// level's polygons (grass edges aside) and no polygon edge comes near it;
// anything else, including everything outside the level, may show ground.
#include <gtest/gtest.h>

#include "render/scene_sky_cells.h"
#include "scene_fixture.h"

namespace {

struct Rect {
    double x0, y0, x1, y1;
    bool open;
    const char* what;
};

void expect_cover(const SkyCells& c, std::initializer_list<Rect> cases) {
    for (const Rect& r : cases) EXPECT_EQ(sky_cells_cover(c, r.x0, r.y0, r.x1, r.y1), r.open) << r.what;
}

TEST(SkyCells, OpenSpaceAwayFromEdgesOnly) {
    // Open space from x = -30 to 30, y = -1 to 12, with a ground block and,
    // inside that, an open pocket (inside three polygons); a grass edge that
    // does not count.
    scene_test::Level l;
    l.rect(-30, -1, 30, 12);
    l.rect(3, -1, 9, 6);
    l.rect(5, 1, 7, 3);
    l.rect(-20, 2, -10, 4, true);
    SkyCells c;
    ASSERT_EQ(sky_cells_build(&c, l.level), ERR_OK);
    expect_cover(c, {
                        {-8, 5, -2, 10, true, "open space"},
                        {-19, 2.5, -11, 3.5, true, "over the grass edge"},
                        {-29, 0, -27, 2, true, "near the outer corner, clear of its edges"},
                        {-29, -1.2, -27, 2, false, "over the outer bottom edge"},
                        {-5, -5, 0, -2, false, "ground below the level"},
                        {40, 0, 45, 5, false, "outside the level's box"},
                        {3.5, 3.5, 8.5, 5.5, false, "inside the ground block"},
                        {5.2, 1.2, 6.8, 2.8, false, "the pocket is too small for a cell clear of edges"},
                        {1, 0, 2.9, 5, false, "a cell the block's edge runs through"},
                        {-8, 5, 2.5, 10, false, "reaching into a cell with the block's edge"},
                    });
    sky_cells_free(&c);
    EXPECT_EQ(c.open, nullptr);
    EXPECT_FALSE(sky_cells_cover(c, -8, 5, -2, 10)) << "an empty grid knows nothing to be open";
}

// A diagonal edge marks every cell it passes through; the odd rule makes
// overlapping polygons ground where they overlap; a bigger pocket is open.
TEST(SkyCells, DiagonalsOverlapsAndPockets) {
    scene_test::Level l;
    l.polygon({{0, 0}, {40, 0}, {40, 40}});  // below the diagonal y = x
    l.rect(20, 2, 38, 6);                      // overlaps the triangle: ground inside
    l.rect(-40, -40, -2, -2);
    l.rect(-36, -36, -6, -6);
    l.rect(-30, -30, -12, -12);  // inside all three: open
    SkyCells c;
    ASSERT_EQ(sky_cells_build(&c, l.level), ERR_OK);
    expect_cover(c, {
                        {30, 10, 36, 18, true, "under the diagonal"},
                        {12, 14, 13, 15, false, "above the diagonal"},
                        {19.5, 19.5, 20.5, 20.5, false, "on the diagonal"},
                        {29.5, 29.0, 30.5, 29.9, false, "just under the diagonal, within a cell of it"},
                        {24, 3, 34, 5, false, "where the rectangle overlaps the triangle"},
                        {-38, -20, -37.5, -19, true, "inside the first"},
                        {-34, -20, -33, -19, false, "inside two"},
                        {-25, -25, -17, -17, true, "inside all three"},
                    });
    sky_cells_free(&c);
}

TEST(SkyCells, ALevelWithoutPolygonsHasNoGrid) {
    scene_test::Level l;
    l.rect(0, 0, 10, 10, true);  // grass only
    SkyCells c;
    ASSERT_EQ(sky_cells_build(&c, l.level), ERR_OK);
    EXPECT_EQ(c.open, nullptr);
    EXPECT_FALSE(sky_cells_cover(c, 2, 2, 3, 3));
}

}  // namespace
