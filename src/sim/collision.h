// Level collision data: every edge of every ground polygon as a precomputed
// Segment, indexed by a uniform grid of 2x2-unit cells, plus the object
// positions as flat lists. The physics asks one question of the geometry —
// which segments touch a circle — and it is answered from a single cell.
#pragma once
#include <cstdint>
#include "base/errors.h"
#include "base/fixed.h"
#include "sim/level_file.h"

struct LevelFile;

constexpr Fixed GRID_MARGIN{1803886263};  // raw 0.4 plus raw 0.02: at least any query radius
constexpr Fixed CELL_SIZE{8589934592};    // 2.0
constexpr Fixed MERGE_DIST_SQ{42949671};  // contacts closer than about 0.1 merge

// A grid larger than this many cells is refused as out of memory: only a
// level with wild coordinates asks for it, and the allocation would be huge.
constexpr uint64_t COLLISION_MAX_CELLS = uint64_t{1} << 22;

struct Segment {
    FixedVec2 p1;
    FixedVec2 p2;
    FixedVec2 dir;     // unit vector p1 -> p2; (0, 0) for a degenerate edge
    FixedVec2 normal;  // (-dir.y, dir.x), the left-hand normal
    Fixed length;
};
static_assert(sizeof(Segment) == 9 * sizeof(Fixed));

struct CollisionCell {
    uint64_t first = 0;  // index into the grid's flat list
    uint64_t count = 0;
    const Segment* const* list = nullptr;  // the cell's first entry; null when empty
    Fixed lo_x{}, lo_y{}, hi_x{}, hi_y{};  // filter rectangle (cell widened by GRID_MARGIN)
};

struct CollisionGrid {
    uint64_t cols = 0;
    uint64_t rows = 0;
    CollisionCell* cells = nullptr;        // row-major: (col, row) at row * cols + col
    const Segment** entries = nullptr;     // the flat list the cells index into
    uint64_t entry_count = 0;              // statistics: total entries,
    uint64_t max_cell_count = 0;           // and the fullest cell's count
};

struct LevelCollision {
    uint64_t segment_count = 0;
    Segment* segments = nullptr;
    Fixed min_x{}, min_y{}, max_x{}, max_y{};  // segment start points widened by GRID_MARGIN
    Fixed width{}, height{};
    CollisionGrid* grid = nullptr;
    Fixed cell_size{};
    FixedVec2 start{};
    uint64_t killer_count = 0;
    uint64_t flower_count = 0;
    uint64_t apple_count = 0;
    FixedVec2* killers = nullptr;  // one block: killers, then flowers, then apples
    FixedVec2* flowers = nullptr;
    FixedVec2* apples = nullptr;
    uint8_t apple_gravity[256] = {};  // gravity byte of apple i
};

struct CircleHits {
    int32_t count = 0;  // 0, 1 or 2
    FixedVec2 p1;
    FixedVec2 p2;
};

// Releases what the record held and builds it from a loaded level. ERR_OK,
// ERR_MEMORY out of memory (record left released), or ERR_LEVEL_SIZE when
// width or height exceeds size_limit (raw Fixed).
ErrorCode collision_build(LevelCollision* collision, const LevelFile& level, int64_t size_limit);
void collision_release(LevelCollision* collision);

// Contact points of the level surface with a circle; radius must not exceed
// GRID_MARGIN. Touches one cell, allocates nothing.
CircleHits collision_query_circle(const LevelCollision& collision, FixedVec2 point, Fixed radius,
                                  Fixed radius_sq);

// The circle-segment test of the query, exposed for tests and the physics.
bool collision_circle_segment(const Segment& segment, FixedVec2 point, Fixed radius, Fixed radius_sq,
                              FixedVec2* contact);
// The grid cell holding a point, or null outside the grid.
const CollisionCell* collision_cell_at(const LevelCollision& collision, FixedVec2 point);
