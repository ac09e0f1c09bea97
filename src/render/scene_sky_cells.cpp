/*
 * Builds a byte grid over the level's non-grass polygons by counting edge crossings along each
 * row, and answers whether a rectangle lies wholly in open cells. The edges are walked twice,
 * first for the bounds, then to mark the cells near them and collect crossings, which are sorted
 * and swept row by row. Doubt falls on one side: cells near an edge and places outside the grid
 * are not open, so a false answer means only that openness is not established. A build first frees
 * the old grid, so the SkyCells must be initialised before its first build.
 */
#include "render/scene_sky_cells.h"

#include <cmath>
#include <cstdlib>

#include "base/array.h"
#include "sim/level_file.h"

namespace {

struct Crossing {
    int64_t row;
    double x;
};

// Row first, then x, is the order in which the sweep consumes the crossings with a single forward
// index.
int compare_crossings(const void* a, const void* b) {
    const Crossing& p = *static_cast<const Crossing*>(a);
    const Crossing& q = *static_cast<const Crossing*>(b);
    if (p.row != q.row) return p.row < q.row ? -1 : 1;
    return p.x < q.x ? -1 : p.x > q.x ? 1 : 0;
}

struct Edge {
    double x0, y0, x1, y1;
};

// The modulo closes each polygon: three vertices give edges 0-1, 1-2 and 2-0. Every vertex is thus
// the start of exactly one edge.
template <typename F>
void for_each_edge(const LevelFile& level, F f) {
    for (uint64_t i = 0; i < level_polygon_count(level); ++i) {
        const LevelPolygon& p = *level_polygon(level, i);
        const uint64_t n = polygon_vertex_count(p);
        if (p.grass || n == 0) continue;
        for (uint64_t k = 0; k < n; ++k) {
            const FixedVec2 a = *polygon_vertex(p, k), b = *polygon_vertex(p, (k + 1) % n);
            f(Edge{fixed_to_double(a.x), fixed_to_double(a.y), fixed_to_double(b.x), fixed_to_double(b.y)});
        }
    }
}

int64_t clamp_index(double v, int64_t count) {
    // Clamping comes before the cast, since converting an out-of-range double to an integer is
    // undefined. The negated test also sends NaN to 0. With a count of 10, -3 gives 0, 4.6 gives 4
    // and 12.7 gives 9.
    if (!(v > 0)) return 0;
    return v >= double(count - 1) ? count - 1 : int64_t(v);
}

// Every cell within reach of the edge: the cells of the bounding boxes of
// pieces no longer than half a cell, each widened by a little, so rounding
// never leaves out a cell the edge passes through.
void mark_near(uint8_t* near, const SkyCells& c, const Edge& e) {
    const double dx = e.x1 - e.x0, dy = e.y1 - e.y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    // One box around a long diagonal would mark the whole rectangle it spans. With cell 1, an edge
    // of length 3 becomes 7 pieces, and a zero-length edge still gets one.
    const int64_t pieces = int64_t(length / (c.cell / 2)) + 1;
    const double slack = c.cell * 1e-6;
    for (int64_t s = 0; s < pieces; ++s) {
        const double t0 = double(s) / double(pieces), t1 = double(s + 1) / double(pieces);
        const double ax = e.x0 + dx * t0, ay = e.y0 + dy * t0, bx = e.x0 + dx * t1, by = e.y0 + dy * t1;
        const int64_t cx0 = clamp_index(std::floor(((ax < bx ? ax : bx) - slack - c.origin[0]) / c.cell), c.columns);
        const int64_t cx1 = clamp_index(std::floor(((ax < bx ? bx : ax) + slack - c.origin[0]) / c.cell), c.columns);
        const int64_t cy0 = clamp_index(std::floor(((ay < by ? ay : by) - slack - c.origin[1]) / c.cell), c.rows);
        const int64_t cy1 = clamp_index(std::floor(((ay < by ? by : ay) + slack - c.origin[1]) / c.cell), c.rows);
        for (int64_t y = cy0; y <= cy1; ++y)
            for (int64_t x = cx0; x <= cx1; ++x) near[y * c.columns + x] = 1;
    }
}

}  // namespace

void sky_cells_free(SkyCells* c) {
    std::free(c->open);
    *c = SkyCells{};
}

ErrorCode sky_cells_build(SkyCells* c, const LevelFile& level) {
    sky_cells_free(c);
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    bool any = false;
    for_each_edge(level, [&](const Edge& e) {
        if (!any) lo[0] = hi[0] = e.x0, lo[1] = hi[1] = e.y0;
        any = true;
        // Start points are enough for the bounds, because each polygon is closed.
        lo[0] = std::fmin(lo[0], e.x0), lo[1] = std::fmin(lo[1], e.y0);
        hi[0] = std::fmax(hi[0], e.x0), hi[1] = std::fmax(hi[1], e.y0);
    });
    // Without edges c stays empty, and sky_cells_cover answers false.
    if (!any) return ERR_OK;
    SkyCells g;
    g.origin[0] = lo[0];
    g.origin[1] = lo[1];
    // The cell doubles until the grid fits the limit. A 2000 by 2000 level needs 2001 x 2001 =
    // 4,004,001 cells at size 1, over the limit of 2,097,152, but 1001 x 1001 at size 2.
    for (;;) {
        g.columns = int64_t((hi[0] - lo[0]) / g.cell) + 1;
        g.rows = int64_t((hi[1] - lo[1]) / g.cell) + 1;
        if (uint64_t(g.columns) * uint64_t(g.rows) <= SKY_CELLS_MAX) break;
        g.cell *= 2;
    }
    const uint64_t cells = uint64_t(g.columns) * uint64_t(g.rows);
    uint8_t* near = static_cast<uint8_t*>(std::calloc(cells, 1));
    g.open = static_cast<uint8_t*>(std::calloc(cells, 1));
    Array<Crossing> crossings;
    ErrorCode err = near && g.open ? crossings.init(1024) : ERR_MEMORY;
    // Where each edge crosses the middle line of a row of cells, counted
    // half-open at the lower end so a vertex on the line counts once.
    for_each_edge(level, [&](const Edge& e) {
        if (err > 0) return;
        mark_near(near, g, e);
        // Horizontal edges cross no middle line, and the division below needs differing heights.
        if (e.y0 == e.y1) return;
        const double ymin = std::fmin(e.y0, e.y1), ymax = std::fmax(e.y0, e.y1);
        // Row r has its middle at r + 0.5 cells, hence the 0.5. The range is generous, and the
        // test in the loop decides.
        const int64_t r0 = clamp_index(std::floor((ymin - g.origin[1]) / g.cell - 0.5), g.rows);
        const int64_t r1 = clamp_index(std::ceil((ymax - g.origin[1]) / g.cell - 0.5), g.rows);
        for (int64_t r = r0; r <= r1 && err <= 0; ++r) {
            const double y = g.origin[1] + (double(r) + 0.5) * g.cell;
            // For a line at 1.5, an edge from 1.5 to 3 counts and one from 0 to 1.5 does not, so
            // an outline passing through that vertex is counted once. A peak touching the line
            // counts zero times and a valley twice, which keeps the parity.
            if ((e.y0 <= y) == (e.y1 <= y)) continue;
            const Crossing x{r, e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0)};
            err = crossings.push(x);
        }
    });
    if (err <= 0) {
        std::qsort(crossings.data(), crossings.size(), sizeof(Crossing), compare_crossings);
        uint64_t next = 0;
        // Crossings to the right of a row's last centre are left unread, so each row first skips
        // those of earlier rows.
        for (int64_t r = 0; r < g.rows; ++r) {
            uint64_t left = 0;  // crossings left of the cell's centre on this row
            while (next < crossings.size() && crossings[next].row < r) ++next;
            for (int64_t k = 0; k < g.columns; ++k) {
                const double x = g.origin[0] + (double(k) + 0.5) * g.cell;
                // The count carries on from cell to cell. With origin 0, cell 1 and crossings at
                // 1.2 and 4.7, centre 0.5 has none to its left, 2.5 has one (odd, open) and 5.5
                // has two (even, ground).
                while (next < crossings.size()) {
                    const Crossing& p = crossings[next];
                    if (p.row != r || p.x >= x) break;
                    ++left;
                    ++next;
                }
                const uint64_t i = uint64_t(r) * uint64_t(g.columns) + uint64_t(k);
                // Parity is taken at the centre only. It holds for the whole cell because cells
                // near an edge, which may be part sky and part ground, are refused.
                g.open[i] = !near[i] && (left & 1);
            }
        }
        *c = g;
        // The grid now belongs to c, and the null keeps the shared cleanup from freeing it. After
        // an error the cleanup frees it instead and c stays empty.
        g.open = nullptr;
    }
    crossings.free();
    std::free(near);
    std::free(g.open);
    return err;
}

bool sky_cells_cover(const SkyCells& c, double x0, double y0, double x1, double y1) {
    if (!c.open) return false;
    const double fx0 = std::floor((x0 - c.origin[0]) / c.cell), fx1 = std::floor((x1 - c.origin[0]) / c.cell);
    const double fy0 = std::floor((y0 - c.origin[1]) / c.cell), fy1 = std::floor((y1 - c.origin[1]) / c.cell);
    // The negated form rejects NaN as well, and the range is checked before the casts. Callers
    // must pass x0 <= x1 and y0 <= y1, since an inverted rectangle inside the grid can skip the
    // loops and give true.
    if (!(fx0 >= 0 && fy0 >= 0 && fx1 < double(c.columns) && fy1 < double(c.rows))) return false;
    for (int64_t y = int64_t(fy0); y <= int64_t(fy1); ++y)
        for (int64_t x = int64_t(fx0); x <= int64_t(fx1); ++x)
            if (!c.open[y * c.columns + x]) return false;
    return true;
}
