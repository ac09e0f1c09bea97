/*
 * Lays a grid over a level's open space and spreads travel costs through it from a target point.
 * nav_grid_build comes first and marks which cell centres are open and how far each lies from the
 * nearest ground edge. nav_field_build then runs Dijkstra's search over those cells, and
 * nav_field_at reads the result back at a world point. A field is indexed by row * cols + column
 * of its grid, so it has meaning only with the grid it was built from. The costs are lengths
 * weighted by how tight the passage is, not plain distances.
 */
#include "nav_field.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace {

// Keep this above the widest clearance limit in nav_field_build (0.7). With a cap below it, even
// cells in wide open space would count as narrow.
constexpr float CLEARANCE_CAP = 1.0f;
constexpr float INF = std::numeric_limits<float>::infinity();

struct Edge {
    double x1, y1, x2, y2;
};

// The modulo joins the last vertex back to the first, so each polygon gives a closed ring. Grass
// is left out and so neither flips the fill nor narrows a passage.
std::vector<Edge> ground_edges(const LevelFile& level) {
    std::vector<Edge> edges;
    for (uint64_t p = 0; p < level_polygon_count(level); ++p) {
        const LevelPolygon& poly = *level_polygon(level, p);
        if (poly.grass) continue;
        const uint64_t n = polygon_vertex_count(poly);
        for (uint64_t i = 0; i < n; ++i) {
            const FixedVec2 a = *polygon_vertex(poly, i);
            const FixedVec2 b = *polygon_vertex(poly, (i + 1) % n);
            edges.push_back({fixed_to_double(a.x), fixed_to_double(a.y), fixed_to_double(b.x), fixed_to_double(b.y)});
        }
    }
    return edges;
}

double point_segment_distance(double px, double py, const Edge& e) {
    const double dx = e.x2 - e.x1, dy = e.y2 - e.y1;
    const double len2 = dx * dx + dy * dy;
    // A zero-length edge would divide by zero; t = 0 makes it the distance to its one point.
    double t = len2 > 0 ? ((px - e.x1) * dx + (py - e.y1) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = e.x1 + t * dx - px, qy = e.y1 + t * dy - py;
    return std::sqrt(qx * qx + qy * qy);
}

}  // namespace

void nav_grid_build(NavGrid* grid, const LevelFile& level) {
    const std::vector<Edge> edges = ground_edges(level);
    double lo_x = 1e300, lo_y = 1e300, hi_x = -1e300, hi_y = -1e300;
    for (const Edge& e : edges) {
        // The first end points are enough: in a closed ring every vertex starts one edge.
        lo_x = std::min(lo_x, e.x1);
        lo_y = std::min(lo_y, e.y1);
        hi_x = std::max(hi_x, e.x1);
        hi_y = std::max(hi_y, e.y1);
    }
    // Without edges the bounds would still be +-1e300. Zeros give a 9 by 9 grid with no open cell.
    if (edges.empty()) lo_x = lo_y = hi_x = hi_y = 0;
    // Fine cells for ordinary levels; coarser ones for huge levels, so the
    // grid stays within a few hundred megabytes.
    constexpr double MAX_CELLS = 16e6;
    const double area = (hi_x - lo_x + 2) * (hi_y - lo_y + 2);
    // Up to an area of 1e6 the cell stays 0.25; an area of 16e6 gives sqrt(1) = 1.0.
    grid->cell = std::max(0.25, std::sqrt(area / MAX_CELLS));
    grid->min_x = lo_x - 1;
    grid->min_y = lo_y - 1;
    grid->cols = int((hi_x - lo_x + 2) / grid->cell) + 1;
    grid->rows = int((hi_y - lo_y + 2) / grid->cell) + 1;
    const size_t cells = size_t(grid->cols) * size_t(grid->rows);
    grid->air.assign(cells, 0);
    grid->clearance.assign(cells, CLEARANCE_CAP);

    // Even-odd fill row by row: a point inside an odd number of polygons is
    // open space, which is the same as an odd number of edge crossings.
    std::vector<double> xs;
    for (int r = 0; r < grid->rows; ++r) {
        const double y = grid->min_y + (r + 0.5) * grid->cell;
        xs.clear();
        for (const Edge& e : edges) {
            // One end counts as above and the other does not, so a vertex exactly on the row is
            // not counted twice and a level edge, which would divide by zero, is skipped.
            if ((e.y1 > y) != (e.y2 > y)) xs.push_back(e.x1 + (y - e.y1) * (e.x2 - e.x1) / (e.y2 - e.y1));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Takes the cells whose centres lie between the two crossings. With 0.25 cells and
            // crossings 1.0 and 2.0 from min_x, that is columns 4 (centre 1.125) to 7 (centre
            // 1.875).
            int c0 = int(std::ceil((xs[i] - grid->min_x) / grid->cell - 0.5));
            int c1 = int(std::floor((xs[i + 1] - grid->min_x) / grid->cell - 0.5));
            c0 = std::max(c0, 0);
            c1 = std::min(c1, grid->cols - 1);
            for (int c = c0; c <= c1; ++c) grid->air[size_t(r) * grid->cols + c] = 1;
        }
    }
    for (const Edge& e : edges) {
        // Only cells within the cap of the edge's bounding box can get a smaller value; the others
        // keep the cap.
        const int c0 = std::max(0, int((std::min(e.x1, e.x2) - CLEARANCE_CAP - grid->min_x) / grid->cell));
        const int c1 = std::min(grid->cols - 1, int((std::max(e.x1, e.x2) + CLEARANCE_CAP - grid->min_x) / grid->cell));
        const int r0 = std::max(0, int((std::min(e.y1, e.y2) - CLEARANCE_CAP - grid->min_y) / grid->cell));
        const int r1 = std::min(grid->rows - 1, int((std::max(e.y1, e.y2) + CLEARANCE_CAP - grid->min_y) / grid->cell));
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const double px = grid->min_x + (c + 0.5) * grid->cell, py = grid->min_y + (r + 0.5) * grid->cell;
                float& slot = grid->clearance[size_t(r) * grid->cols + c];
                slot = std::min(slot, float(point_segment_distance(px, py, e)));
            }
        }
    }
}

// If no open cell centre lies within 0.8 of the point, nothing is seeded and the whole field stays
// infinite.
void nav_field_build(NavField* field, const NavGrid& grid, double x, double y) {
    const size_t cells = grid.air.size();
    field->dist.assign(cells, INF);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    // Seed every open cell within reach of the object: an object may sit
    // close to a wall where the cell under it is partly ground.
    const int tc = int((x - grid.min_x) / grid.cell), tr = int((y - grid.min_y) / grid.cell);
    const int reach = int(0.8 / grid.cell) + 1;
    for (int r = tr - reach; r <= tr + reach; ++r) {
        for (int c = tc - reach; c <= tc + reach; ++c) {
            if (r < 0 || c < 0 || r >= grid.rows || c >= grid.cols) continue;
            const int i = r * grid.cols + c;
            const double cx = grid.min_x + (c + 0.5) * grid.cell - x, cy = grid.min_y + (r + 0.5) * grid.cell - y;
            const double d = std::sqrt(cx * cx + cy * cy);
            if (!grid.air[size_t(i)] || d > 0.8) continue;
            field->dist[size_t(i)] = float(d);
            queue.push({float(d), i});
        }
    }
    // The four straight moves come first; the k < 4 test below relies on that order.
    static const int DC[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static const int DR[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    while (!queue.empty()) {
        const auto [d, i] = queue.top();
        queue.pop();
        // A cell is queued again whenever its cost drops, so an older, dearer entry is skipped
        // here.
        if (d > field->dist[size_t(i)]) continue;
        const int r = i / grid.cols, c = i % grid.cols;
        for (int k = 0; k < 8; ++k) {
            const int nr = r + DR[k], nc = c + DC[k];
            if (nr < 0 || nc < 0 || nr >= grid.rows || nc >= grid.cols) continue;
            const int j = nr * grid.cols + nc;
            // A slit narrower than a wheel is no way through, however short.
            if (!grid.air[size_t(j)] || grid.clearance[size_t(j)] < 0.3f) continue;
            // Passages too narrow for the bike cost more, so the way round
            // through open space is preferred when there is one.
            const float clear = grid.clearance[size_t(j)];
            // With 0.25 cells a straight step costs 0.25 in the open, 0.375 at clearance 0.5 and
            // 1.5 at clearance 0.4.
            const float penalty = clear < 0.45f ? 6.0f : clear < 0.7f ? 1.5f : 1.0f;
            const float step = (k < 4 ? 1.0f : 1.41421356f) * float(grid.cell) * penalty;
            if (d + step < field->dist[size_t(j)]) {
                field->dist[size_t(j)] = d + step;
                queue.push({d + step, j});
            }
        }
    }
}

double nav_field_at(const NavField& field, const NavGrid& grid, double x, double y) {
    // Rounds down rather than towards zero, so a point just left of or below the grid gets index
    // -1 and not cell 0.
    const int c = int(std::floor((x - grid.min_x) / grid.cell)), r = int(std::floor((y - grid.min_y) / grid.cell));
    double best = 1e9;
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            const int rr = r + dr, cc = c + dc;
            if (rr < 0 || cc < 0 || rr >= grid.rows || cc >= grid.cols) continue;
            const float v = field.dist[size_t(rr) * grid.cols + cc];
            // A neighbour competes with the point's own cell at one cell extra, diagonal or not:
            // 4.7 next door beats 5.0 here, as 4.95. If none of the nine is reachable the result
            // stays 1e9.
            const double extra = (dr || dc) ? grid.cell : 0;
            if (std::isfinite(v)) best = std::min(best, double(v) + extra);
        }
        }
    return best;
}
