#include "sim/polygon_check.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

struct Edge {
    double x1, y1, x2, y2;
    uint64_t polygon;
    uint64_t index;  // vertex index of the edge's start within its polygon
    uint64_t count;  // vertices of its polygon
};

// +1, -1 or 0 for the turn a -> b -> c.
int orientation(double ax, double ay, double bx, double by, double cx, double cy) {
    const double v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Proper crossings only: edges that merely touch at an end point or run
// along each other are left alone, since neighbouring edges always share
// their end points.
bool crosses(const Edge& a, const Edge& b, double* x, double* y) {
    const int o1 = orientation(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1);
    const int o2 = orientation(a.x1, a.y1, a.x2, a.y2, b.x2, b.y2);
    const int o3 = orientation(b.x1, b.y1, b.x2, b.y2, a.x1, a.y1);
    const int o4 = orientation(b.x1, b.y1, b.x2, b.y2, a.x2, a.y2);
    if (o1 * o2 >= 0 || o3 * o4 >= 0) return false;
    const double dx = a.x2 - a.x1, dy = a.y2 - a.y1;
    const double ex = b.x2 - b.x1, ey = b.y2 - b.y1;
    const double t = ((b.x1 - a.x1) * ey - (b.y1 - a.y1) * ex) / (dx * ey - dy * ex);
    *x = a.x1 + t * dx;
    *y = a.y1 + t * dy;
    return true;
}

bool neighbours(const Edge& a, const Edge& b) {
    if (a.polygon != b.polygon) return false;
    const uint64_t n = a.count;
    return (a.index + 1) % n == b.index || (b.index + 1) % n == a.index;
}

// Calls visit(edge) for every edge of the ground polygons (grass never
// collides), in polygon order.
template <typename Visit>
void for_each_ground_edge(const LevelFile& level, Visit&& visit) {
    for (uint64_t p = 0; p < level_polygon_count(level); ++p) {
        const LevelPolygon& poly = *level_polygon(level, p);
        if (poly.grass) continue;
        const uint64_t n = polygon_vertex_count(poly);
        for (uint64_t i = 0; i < n; ++i) {
            const FixedVec2 a = *polygon_vertex(poly, i), b = *polygon_vertex(poly, (i + 1) % n);
            visit(Edge{fixed_to_double(a.x), fixed_to_double(a.y), fixed_to_double(b.x), fixed_to_double(b.y), p, i, n});
        }
    }
}

// Calls visit(column, row) for each cell of a square grid of `cell` units
// that the edge passes through (and those a rounding step beside it): the
// cells of each column between the edge's heights at the column's sides, so
// a long slanted edge takes about (width + height) / cell cells rather than
// every cell of its bounding box.
template <typename Visit>
void for_each_cell(const Edge& e, double cell, Visit&& visit) {
    const double slack = cell * 1e-9;
    const double x_lo = std::min(e.x1, e.x2), x_hi = std::max(e.x1, e.x2);
    const int64_t c0 = int64_t(std::floor((x_lo - slack) / cell)), c1 = int64_t(std::floor((x_hi + slack) / cell));
    for (int64_t c = c0; c <= c1; ++c) {
        double y_lo = std::min(e.y1, e.y2), y_hi = std::max(e.y1, e.y2);
        if (e.x1 != e.x2) {
            // The edge's heights where it enters and leaves this column.
            const double a = std::clamp(double(c) * cell, x_lo, x_hi), b = std::clamp(double(c + 1) * cell, x_lo, x_hi);
            const double ya = e.y1 + (a - e.x1) * (e.y2 - e.y1) / (e.x2 - e.x1);
            const double yb = e.y1 + (b - e.x1) * (e.y2 - e.y1) / (e.x2 - e.x1);
            y_lo = std::max(y_lo, std::min(ya, yb));
            y_hi = std::min(y_hi, std::max(ya, yb));
        }
        const int64_t r0 = int64_t(std::floor((y_lo - slack) / cell)), r1 = int64_t(std::floor((y_hi + slack) / cell));
        for (int64_t r = r0; r <= r1; ++r) visit(c, r);
    }
}

}  // namespace

std::vector<PolygonCrossing> find_polygon_crossings(const LevelFile& level, size_t limit) {
    std::vector<Edge> edges;
    for_each_ground_edge(level, [&](const Edge& e) { edges.push_back(e); });
    // Edges meet only where they share a cell of a coarse grid, so only those
    // pairs are tested. The cell is at least the edges' mean extent: the
    // cells all edges pass through together then stay a few per edge, even
    // with edges a million units long.
    double extent = 0;
    for (const Edge& e : edges) extent += std::fabs(e.x2 - e.x1) + std::fabs(e.y2 - e.y1);
    const double cell = std::max(4.0, edges.empty() ? 0.0 : extent / double(edges.size()));
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
    auto key = [](int64_t cx, int64_t cy) { return (uint64_t(cx) << 32) ^ uint64_t(uint32_t(cy)); };
    for (size_t i = 0; i < edges.size(); ++i)
        for_each_cell(edges[i], cell, [&](int64_t c, int64_t r) { cells[key(c, r)].push_back(uint32_t(i)); });
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::vector<PolygonCrossing> found;
    for (const auto& [k, list] : cells) {
        for (size_t i = 0; i < list.size(); ++i) {
            for (size_t j = i + 1; j < list.size(); ++j) {
                const Edge& a = edges[list[i]];
                const Edge& b = edges[list[j]];
                double x, y;
                if (neighbours(a, b) || !crosses(a, b, &x, &y)) continue;
                // A pair sharing several cells is found in each: keep it once.
                pairs.push_back({std::min(list[i], list[j]), std::max(list[i], list[j])});
                found.push_back({std::min(a.polygon, b.polygon), std::max(a.polygon, b.polygon), x, y});
            }
        }
    }
    std::vector<size_t> order(found.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pairs[a] < pairs[b]; });
    std::vector<PolygonCrossing> result;
    for (size_t n = 0; n < order.size() && result.size() < limit; ++n) {
        if (n > 0 && pairs[order[n]] == pairs[order[n - 1]]) continue;
        result.push_back(found[order[n]]);
    }
    return result;
}

bool level_point_in_air(const LevelFile& level, FixedVec2 point) {
    const double px = fixed_to_double(point.x), py = fixed_to_double(point.y);
    bool inside = false;
    for_each_ground_edge(level, [&](const Edge& e) {
        if ((e.y1 > py) != (e.y2 > py) && px < e.x1 + (py - e.y1) * (e.x2 - e.x1) / (e.y2 - e.y1)) inside = !inside;
    });
    return inside;
}
