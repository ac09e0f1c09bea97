/*
 * Tests how polygons become collision segments plus a lookup grid, and what a circle query over
 * that data returns. Levels come from ready-made fixtures or from a small builder that adds
 * polygons in memory and frees everything when it goes out of scope. Two slow references stand
 * behind the checks: a bounding-box filter that recomputes the content of the grid cells, and a
 * walk over all segments that recomputes query answers without the grid. Positions are fixed-point
 * numbers and are compared bit for bit, so rounding and the order of segments are part of what is
 * being tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/stream.h"
#include "level_fixtures.h"
#include "level_test_util.h"
#include "sim/bike_checks.h"
#include "sim/collision.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "sim/level_write.h"

namespace {

// 1.0 in the fixed-point format with 32 fraction bits: 2^32. Raw expectations below are multiples
// of it, so 50 * ONE is exactly 50 units.
constexpr int64_t ONE = 4294967296;
const Fixed R = fixed_raw(1717986918);  // 0.4, the wheel radius
// Squared with fixed_mul, not written as a literal, so that it carries the same rounding as the
// library's own products; the tests at exactly r depend on that.
const Fixed RSQ = fixed_mul(R, R);

// Goes through double, so a value such as 0.1 is rounded to the fixed-point format; raw() below is
// for expectations that must be exact to the last bit.
FixedVec2 at(double x, double y) { return FixedVec2{fixed_from_double(x), fixed_from_double(y)}; }
FixedVec2 raw(int64_t x, int64_t y) { return FixedVec2{fixed_raw(x), fixed_raw(y)}; }

// A level record with the given polygons, built in memory (collision_build
// does not need a validated level).
struct Shapes {
    LevelFile level;
    LevelCollision collision;
    Shapes() { EXPECT_EQ(level_init(&level), 0); }
    // Also runs when build() failed or was never called, so releasing a collision that holds
    // nothing has to work.
    ~Shapes() {
        collision_release(&collision);
        level_free(&level);
    }
    // Order matters: segments are numbered in the order the polygons are added, and a query stops
    // at its second separate contact. A polygon with nonzero grass contributes no segments.
    void add(std::vector<FixedVec2> v, int32_t grass = 0) {
        EXPECT_EQ(level_add_polygon(&level, grass, v.data(), v.size()), 0);
    }
    // INT64_MAX as the size limit means no level here is refused for its size; the limit has its
    // own test.
    ErrorCode build() { return collision_build(&collision, level, INT64_MAX); }
};

// The query's walk over every segment in order, without the grid.
CircleHits query_all(const LevelCollision& c, FixedVec2 p, Fixed r, Fixed q) {
    CircleHits hits;
    for (uint64_t i = 0; i < c.segment_count; ++i) {
        FixedVec2 contact;
        if (!collision_circle_segment(c.segments[i], p, r, q, &contact)) continue;
        // The first contact is only stored; merging needs a second one to compare with.
        if (hits.count == 0) {
            hits.p1 = contact;
            hits.count = 1;
            continue;
        }
        // p2 is written before the distance test, so after a merge it still holds the latest
        // contact although count stays 1.
        hits.p2 = contact;
        Fixed dx = hits.p1.x - hits.p2.x, dy = hits.p1.y - hits.p2.y;
        // Contacts farther apart than the merge distance are two separate ones, and the walk ends
        // there: later segments cannot change the answer, even if they are closer.
        if (fixed_mul(dx, dx) + fixed_mul(dy, dy) > MERGE_DIST_SQ) {
            hits.count = 2;
            return hits;
        }
        // Halves before adding, so the sum cannot overflow, at the cost of the low bits: raw 3 and
        // 5 give 1 + 2 = 3, not 4. The average becomes the new p1, which the next contact is
        // measured against, so three close contacts do not weigh equally.
        hits.p1 = raw((hits.p1.x.raw >> 1) + (hits.p2.x.raw >> 1), (hits.p1.y.raw >> 1) + (hits.p2.y.raw >> 1));
    }
    return hits;
}

// Compares only the points that count covers, since the others may hold leftovers. The ASSERT
// leaves just this helper, not the calling test.
void expect_same(const CircleHits& a, const CircleHits& b, const std::string& where) {
    ASSERT_EQ(a.count, b.count) << where;
    if (a.count >= 1) {
        EXPECT_EQ(a.p1, b.p1) << where;
    }
    if (a.count == 2) {
        EXPECT_EQ(a.p2, b.p2) << where;
    }
}

// Every cell's list must be exactly the segments, in segment order, whose
// bounding box meets the cell's rectangle: what a direct filter would give.
void expect_grid_is_direct_filter(const LevelCollision& c, const std::string& what) {
    const CollisionGrid* g = c.grid;
    ASSERT_NE(g, nullptr) << what;
    // One more than the whole cells that fit, so the far edge still lies inside a cell. An extent
    // of zero therefore gives one column, not none.
    EXPECT_EQ(g->cols, static_cast<uint64_t>(c.width.raw) / CELL_SIZE.raw + 1) << what;
    EXPECT_EQ(g->rows, static_cast<uint64_t>(c.height.raw) / CELL_SIZE.raw + 1) << what;
    uint64_t running = 0, largest = 0;
    for (uint64_t row = 0; row < g->rows; ++row) {
        for (uint64_t col = 0; col < g->cols; ++col) {
            const CollisionCell& cell = g->cells[row * g->cols + col];
            // A cell's rectangle is its square widened by GRID_MARGIN on all four sides, so
            // neighbours overlap and a segment near a border is listed in both. That lets a query
            // look at a single cell.
            const Fixed lo_x = c.min_x + fixed_raw(static_cast<int64_t>(col) * CELL_SIZE.raw) - GRID_MARGIN;
            const Fixed lo_y = c.min_y + fixed_raw(static_cast<int64_t>(row) * CELL_SIZE.raw) - GRID_MARGIN;
            ASSERT_EQ(cell.lo_x, lo_x) << what;
            ASSERT_EQ(cell.lo_y, lo_y) << what;
            ASSERT_EQ(cell.hi_x, lo_x + CELL_SIZE + GRID_MARGIN + GRID_MARGIN) << what;
            ASSERT_EQ(cell.hi_y, lo_y + CELL_SIZE + GRID_MARGIN + GRID_MARGIN) << what;
            std::vector<const Segment*> direct;
            for (uint64_t i = 0; i < c.segment_count; ++i) {
                const Segment& s = c.segments[i];
                // Outside in x only if both ends lie strictly on the same side; a segment that
                // just touches the edge stays in. The y line below states the same rule in its
                // negated form. Only the bounding box is tested, so a diagonal may be listed in a
                // cell it never crosses.
                bool out_x = (cell.hi_x < s.p1.x && cell.hi_x < s.p2.x) || (cell.lo_x > s.p1.x && cell.lo_x > s.p2.x);
                bool in_y = (cell.hi_y >= s.p1.y || cell.hi_y >= s.p2.y) && (cell.lo_y <= s.p1.y || cell.lo_y <= s.p2.y);
                if (!out_x && in_y) direct.push_back(&s);
            }
            // Lists are packed without gaps in one entries array, row by row, so a cell starts
            // where the counts of the cells before it end.
            ASSERT_EQ(cell.first, running) << what;
            ASSERT_EQ(cell.count, direct.size()) << what << " cell " << col << "," << row;
            if (cell.count == 0) {
                EXPECT_EQ(cell.list, nullptr);
            } else {
                EXPECT_EQ(cell.list, g->entries + cell.first);
                // Compares addresses, not values: the entries must point into c.segments itself,
                // and in ascending order, because the query result depends on which segment comes
                // first.
                for (uint64_t i = 0; i < cell.count; ++i) ASSERT_EQ(cell.list[i], direct[i]) << what;
            }
            running += cell.count;
            if (cell.count > largest) largest = cell.count;
        }
    }
    EXPECT_EQ(g->entry_count, running) << what;
    EXPECT_EQ(g->max_cell_count, largest) << what;
}

}  // namespace

TEST(CollisionBuild, FlatFixtureSegmentsBoundsAndGrid) {
    LoadedFixture f(Fixture::flat);
    ASSERT_EQ(f.result, 0);
    const LevelCollision& c = f.collision;
    ASSERT_EQ(c.segment_count, 4u);
    const Segment& floor = c.segments[0];
    EXPECT_EQ(floor.p1, raw(-50 * ONE, 0));
    EXPECT_EQ(floor.p2, raw(50 * ONE, 0));
    EXPECT_EQ(floor.dir, raw(ONE, 0));
    // The normal is the direction turned a quarter to the left, (-dir.y, dir.x): the floor runs
    // along +x and its normal points up, and the next edge runs up with its normal toward -x.
    EXPECT_EQ(floor.normal, raw(0, ONE));
    EXPECT_EQ(floor.length, fixed_raw(100 * ONE));
    EXPECT_EQ(c.segments[1].dir, raw(0, ONE));
    EXPECT_EQ(c.segments[1].normal, raw(-ONE, 0));
    EXPECT_EQ(c.segments[3].p2, floor.p1);  // closed back to vertex 0
    // Bounds are padded by raw 1803886263, about 0.42, on each side. The width is then 100.84, and
    // with cells 2 units wide 100.84 / 2 = 50.42 gives 50 + 1 = 51 columns; the height of 20.84
    // gives 11 rows.
    EXPECT_EQ(c.min_x.raw, -50 * ONE - 1803886263);
    EXPECT_EQ(c.min_y.raw, -1803886263);
    EXPECT_EQ(c.max_x.raw, 50 * ONE + 1803886263);
    EXPECT_EQ(c.max_y.raw, 20 * ONE + 1803886263);
    EXPECT_EQ(c.width.raw, 100 * ONE + 2 * 1803886263LL);
    EXPECT_EQ(c.cell_size, CELL_SIZE);
    ASSERT_NE(c.grid, nullptr);
    EXPECT_EQ(c.grid->cols, 51u);
    EXPECT_EQ(c.grid->rows, 11u);
    EXPECT_EQ(c.start, raw(0, 1717986918));
    EXPECT_EQ(c.apple_count, 1u);
    EXPECT_EQ(c.flower_count, 1u);
    EXPECT_EQ(c.killer_count, 0u);
    expect_grid_is_direct_filter(c, "flat");
}

TEST(CollisionBuild, SegmentDirectionUsesSqrtAndTrueDivision) {
    Shapes s;
    s.add({at(0, 0), at(3, 4), at(3, 5), at(2, 6)});
    ASSERT_EQ(s.build(), 0);
    const Segment& a = s.collision.segments[0];  // 3-4-5
    EXPECT_EQ(a.length.raw, 5 * ONE);
    // 3/5 and 4/5 with the fraction cut off: 0.6 * 2^32 is 2576980377.6 and is stored as
    // 2576980377.
    EXPECT_EQ(a.dir, raw(2576980377, 3435973836));
    EXPECT_EQ(a.normal, raw(-3435973836, 2576980377));
    const Segment& b = s.collision.segments[1];  // (3,4) -> (3,5)
    EXPECT_EQ(b.dir, raw(0, ONE));
    const Segment& d = s.collision.segments[2];  // (3,5) -> (2,6): length sqrt 2
    EXPECT_EQ(d.length.raw, 6074000999);
    // The length is sqrt 2 rounded down, so dividing by it gives a slightly larger quotient: about
    // 3037000500.45, cut to 3037000500. The exact 1/sqrt 2 would be cut to 3037000499.
    EXPECT_EQ(d.dir, raw(-3037000500, 3037000500));
}

TEST(CollisionBuild, DegenerateEdgeHasZeroLengthAndDirection) {
    LoadedFixture f(Fixture::tiny);
    ASSERT_EQ(f.result, 0);
    // Two equal neighbouring vertices still produce a segment, so indexes stay in step with the
    // vertices. Its direction is set to zero, as there is no length to divide by.
    const Segment& s = f.collision.segments[1];
    EXPECT_EQ(s.p1, s.p2);
    EXPECT_EQ(s.length.raw, 0);
    EXPECT_EQ(s.dir, raw(0, 0));
    EXPECT_EQ(s.normal, raw(0, 0));
    // Only its end-point tests can hit.
    FixedVec2 contact;
    EXPECT_TRUE(collision_circle_segment(s, at(4.1, 0.1), R, RSQ, &contact));
    EXPECT_EQ(contact, s.p2);
    EXPECT_FALSE(collision_circle_segment(s, at(4, 0.4), R, RSQ, &contact));
    expect_grid_is_direct_filter(f.collision, "tiny");
}

TEST(CollisionBuild, HillyObjectListsAndGrassSkipped) {
    LoadedFixture f(Fixture::hilly);
    ASSERT_EQ(f.result, 0);
    const LevelCollision& c = f.collision;
    EXPECT_EQ(c.segment_count, 205u);  // the grass polygon emits nothing
    ASSERT_EQ(c.killer_count, 1u);
    ASSERT_EQ(c.flower_count, 1u);
    ASSERT_EQ(c.apple_count, 3u);
    EXPECT_EQ(c.killers[0], at(67.5, 3));
    EXPECT_EQ(c.flowers[0], at(115, 1));
    EXPECT_EQ(c.apples[0], at(-20, 1));
    EXPECT_EQ(c.apples[1], at(55, 4));
    EXPECT_EQ(c.apples[2], at(110, 1));
    EXPECT_EQ(c.flowers, c.killers + 1);  // one block: killers, flowers, apples
    EXPECT_EQ(c.apples, c.flowers + 1);
    EXPECT_EQ(c.apple_gravity[0], GRAVITY_NONE);
    EXPECT_EQ(c.apple_gravity[1], GRAVITY_UP);
    EXPECT_EQ(c.apple_gravity[2], GRAVITY_NONE);
    EXPECT_EQ(c.start, at(0, 0.4));
    expect_grid_is_direct_filter(c, "hilly");
}

TEST(CollisionBuild, GridMatchesTheFilterOfEachCellForEveryGridSize) {
    // Widths giving 1 to 9 columns (and rows), power-of-two and odd counts,
    // segments across cell edges and corners, plus a long wavy level.
    for (int w = 0; w <= 17; w += 1) {
        Shapes s;
        // With the padding of 0.42 on both sides, size 0.1 spans 0.94 and fits one column, while
        // 17.1 spans 17.94 and needs 8 + 1 = 9.
        double size = 0.1 + w;
        s.add({at(0, 0), at(size, 0), at(size, size * 0.5), at(size * 0.3, size * 0.8), at(0, size)});
        s.add({at(size * 0.4, size * 0.4), at(size * 0.45, size * 0.41), at(size * 0.42, size * 0.5)});
        ASSERT_EQ(s.build(), 0);
        expect_grid_is_direct_filter(s.collision, "width " + std::to_string(size));
    }
    Shapes s;
    std::vector<FixedVec2> wave;
    for (int i = 0; i <= 600; ++i) {
        // Steps of a third of a unit up to about x = 200, with a sine of height 4 on top. The
        // padded width of about 200.84 makes 101 columns, well past the 64 checked below.
        Fixed x = fixed_raw(i * (ONE / 3));
        wave.push_back(FixedVec2{x, fixed_mul(fixed_int(4), fixed_sin(fixed_raw(i * (ONE / 7))))});
    }
    wave.push_back(at(200, 40));
    wave.push_back(at(0, 40));
    s.add(wave);
    ASSERT_EQ(s.build(), 0);
    EXPECT_GT(s.collision.grid->cols, 64u);
    expect_grid_is_direct_filter(s.collision, "wave");
}

TEST(CollisionBuild, OnlyGrassGivesEmptyBoundsAndOneEmptyCell) {
    Shapes s;
    s.add({at(0, 0), at(5, 0), at(5, 5)}, 1);
    ASSERT_EQ(s.build(), 0);
    const LevelCollision& c = s.collision;
    EXPECT_EQ(c.segment_count, 0u);
    EXPECT_EQ(c.segments, nullptr);
    // The OR of the raw values is zero only if all six are zero.
    EXPECT_EQ(c.min_x.raw | c.min_y.raw | c.max_x.raw | c.max_y.raw | c.width.raw | c.height.raw, 0);
    ASSERT_NE(c.grid, nullptr);
    EXPECT_EQ(c.grid->cols, 1u);
    EXPECT_EQ(c.grid->rows, 1u);
    EXPECT_EQ(c.grid->cells[0].count, 0u);
    for (FixedVec2 p : {at(0, 0), at(0.1, 0.1), at(1, 1), at(-1, 0)})
        EXPECT_EQ(collision_query_circle(c, p, R, RSQ).count, 0);
}

TEST(CollisionBuild, SizeLimitAndHugeLevels) {
    Shapes s;
    s.add({at(0, 0), at(10, 0), at(10, 4)});
    ASSERT_EQ(s.build(), 0);
    // The limit is inclusive: a level exactly as wide as the limit builds, and one raw unit less
    // is refused. Width decides here because it is larger than the height.
    const int64_t width = s.collision.width.raw;
    EXPECT_EQ(collision_build(&s.collision, s.level, width), 0);
    EXPECT_EQ(collision_build(&s.collision, s.level, width - 1), ERR_LEVEL_SIZE);
    // A failed rebuild must not leave the previous data behind: the pointers are null and a query
    // reports no contact.
    EXPECT_EQ(s.collision.segments, nullptr);
    EXPECT_EQ(s.collision.grid, nullptr);
    EXPECT_EQ(collision_query_circle(s.collision, at(1, 0.1), R, RSQ).count, 0);

    // Coordinates 4e9 units apart would need billions of cells.
    LevelFile src;
    ASSERT_EQ(fixture_build(Fixture::tiny, &src), 0);
    // Each coordinate fits the signed format, which ends just below 2^31 units, but their distance
    // of 4e9 units does not; it fits only when read as unsigned.
    polygon_vertex(*level_polygon(src, 0), 3)->x = fixed_raw(2000000000LL * ONE);
    polygon_vertex(*level_polygon(src, 0), 0)->x = fixed_raw(-2000000000LL * ONE);
    std::vector<uint8_t> b(level_write_size(src));
    Stream w;
    stream_open_memory(&w, b.data(), b.size(), 0, STREAM_WRITE);
    ASSERT_EQ(level_write(&w, src), 0);
    level_free(&src);
    ConsoleCapture console;
    LevelFile level;
    LevelCollision collision;
    Stream r;
    stream_open_memory(&r, b.data(), b.size(), b.size(), STREAM_READ);
    EXPECT_EQ(level_load(&collision, &level, &r, "huge.lev"), 1);
    EXPECT_EQ(console.last_error(), "Failed to build level data for level: \"huge.lev\"");
    EXPECT_EQ(collision.grid, nullptr);
    // Both are released after the failed load too, so the load must leave them in a state that can
    // be freed.
    collision_release(&collision);
    level_free(&level);
}

TEST(CollisionBuild, RebuildAndReleaseAreRepeatable) {
    LoadedFixture f(Fixture::hilly);
    ASSERT_EQ(f.result, 0);
    // An unchanged entry count after the second build shows that the lists are replaced, not
    // appended to.
    const uint64_t entries = f.collision.grid->entry_count;
    ASSERT_EQ(collision_build(&f.collision, f.level, INT64_MAX), 0);
    EXPECT_EQ(f.collision.grid->entry_count, entries);
    collision_release(&f.collision);
    // The second release and the query after it act on an already emptied collision; both must
    // cope with the missing grid.
    collision_release(&f.collision);
    EXPECT_EQ(collision_query_circle(f.collision, at(0, 0.3), R, RSQ).count, 0);
}

TEST(CollisionGrid, CellBoundaries) {
    LoadedFixture f(Fixture::flat);
    ASSERT_EQ(f.result, 0);
    const LevelCollision& c = f.collision;
    const CollisionGrid& g = *c.grid;
    const Fixed y = c.min_y + fixed_int(1);
    // Turns the returned cell pointer back into a column through its offset in the row-by-row
    // array; -1 stands for a point outside the grid.
    auto cell_col = [&](Fixed x) -> int64_t {
        const CollisionCell* cell = collision_cell_at(c, FixedVec2{x, y});
        return cell ? static_cast<int64_t>((cell - g.cells) % g.cols) : -1;
    };
    EXPECT_EQ(cell_col(c.min_x), 0);
    EXPECT_EQ(cell_col(c.min_x - fixed_raw(1)), -1);  // left of the bounds: outside, not column 0
    // Cells are half open: a point exactly on a shared edge belongs to the higher column, and one
    // raw unit less to the lower.
    EXPECT_EQ(cell_col(c.min_x + CELL_SIZE + CELL_SIZE), 2);
    EXPECT_EQ(cell_col(c.min_x + CELL_SIZE + CELL_SIZE - fixed_raw(1)), 1);
    // The grid ends at a whole number of cells, 51 * 2 = 102 units from min_x, which lies beyond
    // max_x at 100.84. Points in that strip still find the last column.
    const Fixed last = c.min_x + fixed_raw(static_cast<int64_t>(g.cols) * CELL_SIZE.raw);
    EXPECT_EQ(cell_col(last - fixed_raw(1)), static_cast<int64_t>(g.cols) - 1);
    EXPECT_EQ(cell_col(last), -1);
    EXPECT_EQ(collision_cell_at(c, FixedVec2{c.min_x, c.min_y - fixed_raw(1)}), nullptr);
    // No contact is lost by answering none out here: the padding of about 0.42 is larger than the
    // radius of 0.4, so the circle cannot reach the level.
    EXPECT_EQ(collision_query_circle(c, FixedVec2{c.min_x - fixed_raw(1), fixed_raw(0)}, R, RSQ).count, 0);
}

TEST(CollisionQuery, CircleSegmentTestBoundaries) {
    Shapes s;
    s.add({at(0, 0), at(1, 0), at(1, -1), at(0, -1)});
    ASSERT_EQ(s.build(), 0);
    const Segment& top = s.collision.segments[0];  // (0,0) -> (1,0)
    FixedVec2 contact;
    struct Case {
        const char* what;
        FixedVec2 point;
        bool hit;
        FixedVec2 contact;
    };
    // The two rules differ at the limit. Beside the segment a distance of exactly r is a hit, from
    // either side; beyond an end the distance must be less than r. A point level with p2 counts as
    // beyond the end and reports p2 itself.
    const Case cases[] = {
        {"interior exactly r away", FixedVec2{fixed_raw(ONE / 2), R}, true, raw(ONE / 2, 0)},
        {"interior exactly r below", FixedVec2{fixed_raw(ONE / 2), -R}, true, raw(ONE / 2, 0)},
        {"interior just beyond r", FixedVec2{fixed_raw(ONE / 2), R + fixed_raw(1)}, false, {}},
        {"before p1 exactly r away", FixedVec2{-R, fixed_raw(0)}, false, {}},
        {"before p1 just inside", FixedVec2{-R + fixed_raw(1), fixed_raw(0)}, true, raw(0, 0)},
        {"after p2 exactly r away", FixedVec2{fixed_raw(ONE) + R, fixed_raw(0)}, false, {}},
        {"after p2 just inside", FixedVec2{fixed_raw(ONE) + R - fixed_raw(1), fixed_raw(0)}, true, raw(ONE, 0)},
        {"at t = length uses p2", FixedVec2{fixed_raw(ONE), fixed_raw(ONE / 4)}, true, raw(ONE, 0)},
    };
    for (const Case& c : cases) {
        // Cleared so that a contact left from the previous case cannot satisfy the comparison.
        contact = FixedVec2{};
        EXPECT_EQ(collision_circle_segment(top, c.point, R, RSQ, &contact), c.hit) << c.what;
        if (c.hit) {
            EXPECT_EQ(contact, c.contact) << c.what;
        }
    }
}

TEST(CollisionQuery, FloorContact) {
    LoadedFixture f(Fixture::flat);
    ASSERT_EQ(f.result, 0);
    CircleHits h = collision_query_circle(f.collision, at(0, 0.3), R, RSQ);
    EXPECT_EQ(h.count, 1);
    // The contact is the centre projected onto the floor, not the lowest point of the circle: (0,
    // 0.3) gives (0, 0).
    EXPECT_EQ(h.p1, raw(0, 0));
    h = collision_query_circle(f.collision, FixedVec2{fixed_raw(3 * ONE), R}, R, RSQ);
    EXPECT_EQ(h.count, 1);
    EXPECT_EQ(h.p1, raw(3 * ONE, 0));
    EXPECT_EQ(collision_query_circle(f.collision, at(0, 0.5), R, RSQ).count, 0);
}

TEST(CollisionQuery, ConvexCornerMergesToOnePoint) {
    Shapes s;
    s.add({at(0, 0), at(1, 0), at(1, -1), at(0, -1)});
    ASSERT_EQ(s.build(), 0);
    // Beyond the corner (1, 0): both edges hit it through their end points.
    CircleHits h = collision_query_circle(s.collision, at(1.2, 0.2), R, RSQ);
    // The centre is about 0.28 from the corner, so both edges report (1, 0). Their distance is
    // zero, they merge, and halving the even raw value twice adds back to exactly 1.
    EXPECT_EQ(h.count, 1);
    EXPECT_EQ(h.p1, raw(ONE, 0));
}

TEST(CollisionQuery, NearbyContactsAverageByHalving) {
    Shapes s;
    s.add({at(0, 0), at(2, 0), at(4, 0.1), at(4, -1), at(0, -1)});
    ASSERT_EQ(s.build(), 0);
    // The centre is level with the shared vertex (2, 0). The flat edge reports that vertex, while
    // the sloping one reports its own projection, about (2.015, 0.0007), close enough to merge.
    const FixedVec2 p = at(2, 0.3);
    FixedVec2 a, b;
    ASSERT_TRUE(collision_circle_segment(s.collision.segments[0], p, R, RSQ, &a));
    ASSERT_TRUE(collision_circle_segment(s.collision.segments[1], p, R, RSQ, &b));
    EXPECT_EQ(a, raw(2 * ONE, 0));
    EXPECT_NE(a, b);
    CircleHits h = collision_query_circle(s.collision, p, R, RSQ);
    EXPECT_EQ(h.count, 1);
    EXPECT_EQ(h.p1, raw((a.x.raw >> 1) + (b.x.raw >> 1), (a.y.raw >> 1) + (b.y.raw >> 1)));
    // p2 keeps the second contact although count is 1, so callers must go by count.
    EXPECT_EQ(h.p2, b);
}

TEST(CollisionQuery, NarrowGapGivesTwoAndStops) {
    Shapes s;
    s.add({at(0, 0), at(10, 0), at(10, -1), at(0, -1)});        // floor y = 0 first
    s.add({at(0, 0.6), at(0, 1.6), at(10, 1.6), at(10, 0.6)});  // ceiling y = 0.6 last
    s.add({at(5.3, -0.5), at(5.3, 1.5), at(6, 1.5), at(6, -0.5)});  // a wall, also touched
    ASSERT_EQ(s.build(), 0);
    // Floor, ceiling and wall are all 0.3 from the centre, so only the segment order decides which
    // two are reported. Floor and ceiling contacts are 0.6 apart and end the walk.
    CircleHits h = collision_query_circle(s.collision, at(5, 0.3), R, RSQ);
    EXPECT_EQ(h.count, 2);
    EXPECT_EQ(h.p1, raw(5 * ONE, 0));
    EXPECT_EQ(h.p2, (FixedVec2{fixed_int(5), fixed_from_double(0.6)}));  // the wall came too late
}

TEST(CollisionQuery, GridAnswersAsAWalkOverAllSegments) {
    for (Fixture which : {Fixture::flat, Fixture::hilly, Fixture::tiny}) {
        LoadedFixture f(which);
        ASSERT_EQ(f.result, 0);
        const LevelCollision& c = f.collision;
        // Points around every segment (along it and across it, corners
        // included), plus a coarse sweep of the whole grid and beyond.
        std::vector<FixedVec2> points;
        for (uint64_t i = 0; i < c.segment_count; ++i) {
            const Segment& s = c.segments[i];
            // From a quarter length before p1 to a quarter past p2, so both ends are passed.
            for (int along = -1; along <= 5; ++along) {
                FixedVec2 base = s.p1 + vec2_scale(s.p2 - s.p1, fixed_raw(along * (ONE / 4)));
                // Three sevenths is about 0.43, just over the wheel radius, so the outermost
                // points fall on the far side of the limit. The extra 1111 raw units keep points
                // off exact distances.
                for (int across = -3; across <= 3; ++across)
                    points.push_back(base + vec2_scale(s.normal, fixed_raw(across * (ONE / 7) + 1111)));
            }
        }
        // Starts one unit outside the bounds. The step is slightly more than a unit, so the
        // samples drift across cell edges and do not repeat the same position within a cell.
        for (int64_t x = c.min_x.raw - ONE; x <= c.max_x.raw + ONE; x += ONE + 12345)
            for (int64_t y = c.min_y.raw - ONE; y <= c.max_y.raw + ONE; y += ONE + 6789) points.push_back(raw(x, y));
        // Both circles the bike asks about: its wheels and its head.
        int hits = 0, doubles = 0, mismatches = 0;
        for (auto [r, rsq] : {std::pair{R, RSQ}, std::pair{HEAD_RADIUS, HEAD_RADIUS_SQ}})
        for (FixedVec2 p : points) {
            CircleHits grid = collision_query_circle(c, p, r, rsq);
            CircleHits all = query_all(c, p, r, rsq);
            hits += grid.count > 0;
            doubles += grid.count == 2;
            bool same = grid.count == all.count && (grid.count < 1 || grid.p1 == all.p1) &&
                        (grid.count < 2 || grid.p2 == all.p2);
            // Counts each mismatch but reports only the first five, so a broken grid does not
            // flood the output; the total is checked after the loop.
            if (!same && mismatches++ < 5)
                expect_same(grid, all, std::string(fixture_name(which)) + " " + std::to_string(p.x.raw) + "," +
                                           std::to_string(p.y.raw));
        }
        EXPECT_EQ(mismatches, 0);
        // Guards against an empty success: two walks that find nothing would agree as well, so
        // enough points must hit and some must give two contacts.
        EXPECT_GT(hits, 100) << fixture_name(which);
        EXPECT_GT(doubles, 0) << fixture_name(which);
    }
}
