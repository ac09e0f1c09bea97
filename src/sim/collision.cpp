#include "sim/collision.h"

#include <cstring>

#include "base/allocator.h"
#include "sim/level_file.h"

namespace {

void* allocate(size_t size) {
    Allocator* a = heap_allocator();
    return a->allocate(a->user, size);
}
void release(void* p) {
    if (!p) return;
    Allocator* a = heap_allocator();
    a->release(a->user, p);
}

// The grid's flat list while it is being filled.
struct EntryList {
    const Segment** data = nullptr;
    uint64_t count = 0;
    uint64_t capacity = 0;
};

void grid_free(CollisionGrid* grid) {
    if (!grid) return;
    release(grid->cells);
    release(grid->entries);
    release(grid);
}

// The cells come back uninitialised; build_grid assigns each one before reading it. On failure
// nothing stays allocated.
CollisionGrid* grid_new(uint64_t cols, uint64_t rows) {
    CollisionGrid* grid = static_cast<CollisionGrid*>(allocate(sizeof(CollisionGrid)));
    if (!grid) return nullptr;
    *grid = CollisionGrid{};
    grid->cols = cols;
    grid->rows = rows;
    grid->cells = static_cast<CollisionCell*>(allocate(cols * rows * sizeof(CollisionCell)));
    if (!grid->cells) {
        release(grid);
        return nullptr;
    }
    return grid;
}

// Hands the filled list to the grid and points every cell into it.
void grid_finish(CollisionGrid* grid, EntryList* list) {
    // Ownership of the array moves to the grid. Emptying the list afterwards keeps a later error
    // path from freeing the array twice and makes the next grid's indices start at 0.
    grid->entries = list->data;
    grid->entry_count = list->count;
    *list = EntryList{};
    uint64_t cells = grid->cols * grid->rows;
    for (uint64_t i = 0; i < cells; ++i) {
        CollisionCell& cell = grid->cells[i];
        // Pointers can be formed only now: push may move the array while it grows, so until this
        // point a cell knows its entries by index alone.
        cell.list = cell.count ? grid->entries + cell.first : nullptr;
        if (cell.count > grid->max_cell_count) grid->max_cell_count = cell.count;
    }
}

// Inclusive overlap of a segment's bounding box with a rectangle.
bool overlaps(const Segment& s, Fixed lo_x, Fixed lo_y, Fixed hi_x, Fixed hi_y) {
    // Only the bounding box is compared, so a diagonal segment may be listed in a cell it misses.
    // That costs one extra circle test, while leaving out a segment within reach would lose
    // contacts.
    if (hi_x < s.p1.x && hi_x < s.p2.x) return false;
    if (lo_x > s.p1.x && lo_x > s.p2.x) return false;
    return (hi_y >= s.p1.y || hi_y >= s.p2.y) && (lo_y <= s.p1.y || lo_y <= s.p2.y);
}

Fixed times(Fixed size, uint64_t n) { return Fixed{static_cast<int64_t>(static_cast<uint64_t>(size.raw) * n)}; }

// Column m and row l count from the lower bounds. With size 2.0 and m = 3 the x range is min_x + 6
// - 0.42 to min_x + 8 + 0.42.
void set_rect(CollisionCell* cell, const LevelCollision& c, Fixed size, uint64_t m, uint64_t l) {
    cell->lo_x = c.min_x + times(size, m) - GRID_MARGIN;
    cell->hi_x = c.min_x + times(size, m + 1) + GRID_MARGIN;
    cell->lo_y = c.min_y + times(size, l) - GRID_MARGIN;
    cell->hi_y = c.min_y + times(size, l + 1) + GRID_MARGIN;
}

// The extra cell covers the far edge: an extent of exactly 4.0 with size 2.0 gives 3 cells, and a
// point at offset 4.0 falls into index 2. An extent of 0 still gives one cell.
uint64_t cells_across(Fixed extent, uint64_t size) { return static_cast<uint64_t>(extent.raw) / size + 1; }

ErrorCode build_objects(LevelCollision* c, const LevelFile& level) {
    uint64_t counts[4] = {};
    for (uint64_t i = 0; i < level.objects.size(); ++i) {
        const LevelObject& o = *level_object(level, i);
        if (o.type == OBJECT_START) c->start = o.pos;
        else if (o.type < OBJECT_START) ++counts[o.type];
    }
    c->flower_count = counts[OBJECT_FLOWER];
    c->apple_count = counts[OBJECT_APPLE];
    c->killer_count = counts[OBJECT_KILLER];
    uint64_t total = c->killer_count + c->flower_count + c->apple_count;
    if (total == 0) return ERR_OK;
    FixedVec2* block = static_cast<FixedVec2*>(allocate(total * sizeof(FixedVec2)));
    if (!block) return ERR_MEMORY;
    c->killers = block;
    c->flowers = block + c->killer_count;
    c->apples = c->flowers + c->flower_count;
    uint64_t k = 0, f = 0, a = 0;
    for (uint64_t i = 0; i < level.objects.size(); ++i) {
        const LevelObject& o = *level_object(level, i);
        if (o.type == OBJECT_KILLER) c->killers[k++] = o.pos;
        else if (o.type == OBJECT_FLOWER) c->flowers[f++] = o.pos;
        else if (o.type == OBJECT_APPLE) {
            if (a < sizeof c->apple_gravity) c->apple_gravity[a] = o.gravity;
            c->apples[a++] = o.pos;
        }
    }
    return ERR_OK;
}

ErrorCode build_segments(LevelCollision* c, const LevelFile& level) {
    uint64_t count = 0;
    for (uint64_t i = 0; i < level.polygons.size(); ++i) {
        const LevelPolygon& p = *level_polygon(level, i);
        if (p.grass == 0) count += p.vertices.size();
    }
    if (count == 0) return ERR_OK;
    c->segments = static_cast<Segment*>(allocate(count * sizeof(Segment)));
    if (!c->segments) return ERR_MEMORY;
    c->segment_count = count;
    Segment* out = c->segments;
    for (uint64_t i = 0; i < level.polygons.size(); ++i) {
        const LevelPolygon& p = *level_polygon(level, i);
        if (p.grass != 0) continue;
        const FixedVec2* v = p.vertices.begin();
        uint64_t n = p.vertices.size();
        for (uint64_t k = 0; k < n; ++k) {
            Segment& s = *out++;
            s.p1 = v[k];
            s.p2 = v[k + 1 < n ? k + 1 : 0];
            Fixed dx = s.p2.x - s.p1.x;
            Fixed dy = s.p2.y - s.p1.y;
            Fixed sq = fixed_mul(dy, dy) + fixed_mul(dx, dx);
            Fixed len = fixed_sqrt(static_cast<uint64_t>(sq.raw));
            Fixed d = len.raw == 0 ? Fixed{1} : len;
            s.dir = FixedVec2{fixed_div(dx, d), fixed_div(dy, d)};
            s.normal = FixedVec2{-s.dir.y, s.dir.x};
            s.length = len;
        }
    }
    return ERR_OK;
}

void build_bounds(LevelCollision* c) {
    if (c->segment_count == 0) return;  // all bounds stay 0
    Fixed min_x = c->segments[0].p1.x, max_x = min_x;
    Fixed min_y = c->segments[0].p1.y, max_y = min_y;
    for (uint64_t i = 1; i < c->segment_count; ++i) {
        // Looking at p1 alone is enough: polygons are closed, so every vertex is the start of one
        // edge.
        const FixedVec2& p = c->segments[i].p1;
        if (p.x < min_x) min_x = p.x;
        if (p.x > max_x) max_x = p.x;
        if (p.y < min_y) min_y = p.y;
        if (p.y > max_y) max_y = p.y;
    }
    c->min_x = min_x - GRID_MARGIN;
    c->min_y = min_y - GRID_MARGIN;
    c->max_x = max_x + GRID_MARGIN;
    c->max_y = max_y + GRID_MARGIN;
}

// The cells a segment's bounding box [lo, hi] overlaps along one axis once
// each cell is widened by the margin: cell k spans [origin + k*size - margin,
// origin + (k+1)*size + margin], so k runs from ceil(a/size) - 1 to
// floor(b/size) with a = lo - origin - margin and b = hi - origin + margin,
// clamped to the grid. Every end point lies inside the bounds, so a and b
// are not negative. The exact test still decides each cell.
void cell_span(Fixed p, Fixed q, Fixed origin, uint64_t cells, uint64_t* first, uint64_t* last) {
    const Fixed lo = p < q ? p : q;
    const Fixed hi = p < q ? q : p;
    const uint64_t size = static_cast<uint64_t>(CELL_SIZE.raw);
    const uint64_t a = static_cast<uint64_t>((lo - origin - GRID_MARGIN).raw);
    const uint64_t b = static_cast<uint64_t>((hi - origin + GRID_MARGIN).raw);
    *first = a == 0 ? 0 : (a - 1) / size;
    *last = b / size < cells ? b / size : cells - 1;
}

// Calls fn(cell index) for each cell whose filter rectangle the segment's
// bounding box overlaps, in increasing index order.
template <class Fn>
void each_cell_of(const LevelCollision& c, const CollisionGrid& grid, const Segment& s, Fn&& fn) {
    uint64_t m0, m1, l0, l1;
    cell_span(s.p1.x, s.p2.x, c.min_x, grid.cols, &m0, &m1);
    cell_span(s.p1.y, s.p2.y, c.min_y, grid.rows, &l0, &l1);
    for (uint64_t l = l0; l <= l1; ++l) {
        for (uint64_t m = m0; m <= m1; ++m) {
            CollisionCell r;
            set_rect(&r, c, CELL_SIZE, m, l);
            if (overlaps(s, r.lo_x, r.lo_y, r.hi_x, r.hi_y)) fn(l * grid.cols + m);
        }
    }
}

// Each cell lists, in segment order, every segment whose bounding box
// overlaps the cell widened by GRID_MARGIN: counted first, then filled, in
// two passes over the segments and only the cells near each one.
ErrorCode build_grid(LevelCollision* c) {
    const uint64_t cell = static_cast<uint64_t>(CELL_SIZE.raw);
    const uint64_t cols = cells_across(c->width, cell);
    const uint64_t rows = cells_across(c->height, cell);
    if (cols > COLLISION_MAX_CELLS || rows > COLLISION_MAX_CELLS || cols * rows > COLLISION_MAX_CELLS)
        return ERR_MEMORY;
    CollisionGrid* grid = grid_new(cols, rows);
    if (!grid) return ERR_MEMORY;
    const uint64_t cells = cols * rows;
    for (uint64_t i = 0; i < cells; ++i) grid->cells[i] = CollisionCell{};
    uint64_t total = 0;
    for (uint64_t i = 0; i < c->segment_count; ++i) {
        each_cell_of(*c, *grid, c->segments[i], [&](uint64_t k) {
            grid->cells[k].count++;
            total++;
        });
    }
    EntryList list;
    if (total > 0) {
        list.data = static_cast<const Segment**>(allocate(total * sizeof *list.data));
        if (!list.data) {
            grid_free(grid);
            return ERR_MEMORY;
        }
        list.capacity = total;
    }
    for (uint64_t i = 0; i < cells; ++i) {
        CollisionCell& r = grid->cells[i];
        set_rect(&r, *c, CELL_SIZE, i % cols, i / cols);
        r.first = list.count;
        list.count += r.count;
        r.count = 0;  // counted again as the cell fills
    }
    for (uint64_t i = 0; i < c->segment_count; ++i) {
        const Segment* s = &c->segments[i];
        each_cell_of(*c, *grid, *s, [&](uint64_t k) {
            CollisionCell& r = grid->cells[k];
            list.data[r.first + r.count++] = s;
        });
    }
    grid_finish(grid, &list);
    c->grid = grid;
    return ERR_OK;
}

}  // namespace

// The final reset clears the pointers, so releasing twice is harmless. The record must have been
// initialised before the first call, as collision_build also starts with a release.
void collision_release(LevelCollision* c) {
    release(c->segments);
    release(c->killers);
    grid_free(c->grid);
    *c = LevelCollision{};
}

ErrorCode collision_build(LevelCollision* c, const LevelFile& level, int64_t size_limit) {
    collision_release(c);
    ErrorCode e = build_objects(c, level);
    if (e <= 0) e = build_segments(c, level);
    if (e <= 0) {
        build_bounds(c);
        c->width = c->max_x - c->min_x;
        c->height = c->max_y - c->min_y;
        if (c->width.raw > size_limit || c->height.raw > size_limit) e = ERR_LEVEL_SIZE;
    }
    if (e <= 0) e = build_grid(c);
    if (e > 0) {
        collision_release(c);
        return e;
    }
    c->cell_size = CELL_SIZE;
    return ERR_OK;
}

namespace {

// The circle-segment test. Inline in the query, which runs it on every
// segment of a cell three times a step.
inline bool circle_hits_segment(const Segment& s, FixedVec2 point, Fixed radius, Fixed radius_sq,
                                FixedVec2* contact) {
    const Fixed dx = point.x - s.p1.x;
    const Fixed dy = point.y - s.p1.y;
    // t is the distance along the edge from p1 to the foot of the perpendicular, and it selects
    // the nearest feature: p1, the interior or p2. For an edge from (0, 0) to (4, 0) and the point
    // (1, 0.3), t is 1, the normal distance is 0.3 and the contact is (1, 0).
    const Fixed t = fixed_mul(s.dir.x, dx) + fixed_mul(s.dir.y, dy);
    if (t.raw < 0) {
        if (fixed_mul(dx, dx) + fixed_mul(dy, dy) < radius_sq) {
            *contact = s.p1;
            return true;
        }
        return false;
    }
    // A zero-length edge has t = 0 and fails this test, so it is handled as the single point p2.
    // The interior accepts a distance equal to the radius, the end points do not.
    if (t < s.length) {
        const Fixed e = fixed_mul(dx, s.normal.x) + fixed_mul(dy, s.normal.y);
        if (-radius <= e && e <= radius) {
            *contact = FixedVec2{s.p1.x + fixed_mul(t, s.dir.x), s.p1.y + fixed_mul(t, s.dir.y)};
            return true;
        }
        return false;
    }
    const Fixed ex = point.x - s.p2.x;
    const Fixed ey = point.y - s.p2.y;
    if (fixed_mul(ex, ex) + fixed_mul(ey, ey) < radius_sq) {
        *contact = s.p2;
        return true;
    }
    return false;
}

// The column or row of an offset from the grid's lower bound. The offset is
// taken as unsigned, so a point left of or below the bounds lands far
// outside. The built grid's cell size is always CELL_SIZE, a power of two:
// an unsigned division by it is exactly the shift.
inline uint64_t cell_index(Fixed offset, uint64_t size) {
    // Ties the constant shift below to CELL_SIZE, so changing the cell size stops the build here.
    // An offset of 5.0 gives index 2.
    static_assert(CELL_SIZE.raw == int64_t{1} << 33);
    const uint64_t v = static_cast<uint64_t>(offset.raw);
    return size == uint64_t{1} << 33 ? v >> 33 : v / size;
}

inline const CollisionCell* cell_at(const LevelCollision& c, FixedVec2 point) {
    const CollisionGrid* grid = c.grid;
    if (!grid || c.cell_size.raw == 0) return nullptr;
    const uint64_t size = static_cast<uint64_t>(c.cell_size.raw);
    const uint64_t col = cell_index(point.x - c.min_x, size);
    const uint64_t row = cell_index(point.y - c.min_y, size);
    // Also rejects points below the lower bounds: a negative offset becomes an index of at least
    // 2^30, while a grid has at most 2^22 columns or rows.
    if (col >= grid->cols || row >= grid->rows) return nullptr;
    return &grid->cells[row * grid->cols + col];
}

}  // namespace

bool collision_circle_segment(const Segment& s, FixedVec2 point, Fixed radius, Fixed radius_sq,
                              FixedVec2* contact) {
    return circle_hits_segment(s, point, radius, radius_sq, contact);
}

const CollisionCell* collision_cell_at(const LevelCollision& c, FixedVec2 point) { return cell_at(c, point); }

CircleHits collision_query_circle(const LevelCollision& c, FixedVec2 point, Fixed radius, Fixed radius_sq) {
    CircleHits hits;
    // One cell is enough because its list was filtered with a rectangle widened by GRID_MARGIN,
    // which covers a circle centred anywhere in the cell.
    const CollisionCell* cell = cell_at(c, point);
    if (!cell) return hits;
    const Segment* const* list = cell->list;
    const uint64_t count = cell->count;
    for (uint64_t i = 0; i < count; ++i) {
        FixedVec2 contact;
        if (!circle_hits_segment(*list[i], point, radius, radius_sq, &contact)) continue;
        if (hits.count == 0) {
            hits.p1 = contact;
            hits.count = 1;
            continue;
        }
        hits.p2 = contact;
        const Fixed ddx = hits.p1.x - hits.p2.x;
        const Fixed ddy = hits.p1.y - hits.p2.y;
        // Adjacent edges often report their shared vertex twice; the distance is then 0 and the
        // two become one contact. The first pair further apart ends the search, so the order of
        // the cell's list decides which contacts are returned.
        if (fixed_mul(ddx, ddx) + fixed_mul(ddy, ddy) > MERGE_DIST_SQ) {
            hits.count = 2;
            return hits;
        }
        // The midpoint replaces p1 and later contacts are compared with it. Halving before adding
        // avoids overflow but floors each half: raw 3 and 5 give 3. p2 keeps the merged contact,
        // so it is meaningful only when count is 2.
        hits.p1 = FixedVec2{Fixed{(hits.p1.x.raw >> 1) + (hits.p2.x.raw >> 1)},
                            Fixed{(hits.p1.y.raw >> 1) + (hits.p2.y.raw >> 1)}};
    }
    return hits;
}
