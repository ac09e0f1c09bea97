/*
 * Collects everything that keeps a level from being accepted, each fault with a message and a
 * position on the map. level_faults runs the checks in a fixed order, and all of them add to one
 * FaultList that stops growing at the caller's limit. The checks only read the level, and several
 * skip their work once the list is full.
 */
#include "editor/editor_rules.h"

#include <cstdio>

#include "sim/polygon_check.h"

namespace {

// Faults past the limit are dropped silently, so a full list means there may be more.
struct FaultList {
    std::vector<LevelFault> faults;
    size_t limit;

    bool full() const { return faults.size() >= limit; }
    // The arguments must match the format as for printf. A message too long for its buffer is cut,
    // still terminated.
    void add(LevelFaultKind kind, FixedVec2 pos, const char* format, auto... args) {
        if (full()) return;
        LevelFault f;
        f.kind = kind;
        f.pos = pos;
        std::snprintf(f.message, sizeof f.message, format, args...);
        faults.push_back(f);
    }
};

// The n-th vertex over all polygons (n below the vertex count).
FixedVec2 nth_vertex(const LevelFile& level, uint64_t n) {
    // Walks the polygons and takes off the size of each one passed: with sizes 4 and 3, n = 5
    // becomes 1 in the second polygon. Past the last vertex the result is the origin.
    for (uint64_t i = 0; i < level_polygon_count(level); ++i) {
        const LevelPolygon& p = *level_polygon(level, i);
        if (n < polygon_vertex_count(p)) return *polygon_vertex(p, n);
        n -= polygon_vertex_count(p);
    }
    return FixedVec2{};
}

// The polygon index must exist, but the polygon may be empty; its fault is then placed at the
// origin.
FixedVec2 first_vertex(const LevelFile& level, uint64_t polygon) {
    const LevelPolygon& p = *level_polygon(level, polygon);
    return polygon_vertex_count(p) ? *polygon_vertex(p, 0) : FixedVec2{};
}

void check_limits(const LevelFile& level, FaultList* out) {
    const uint64_t polygons = level_polygon_count(level), vertices = level_vertex_count(level);
    const uint64_t objects = level_object_count(level), pictures = level_picture_count(level);
    // Each count on its own, so every limit broken is reported; the fault
    // sits on the first element past the limit.
    struct Count {
        uint64_t polygons, vertices, objects, pictures;
    };
    // One call returns one code, so a single call with all four counts could name only one broken
    // limit. The zeros keep the other counts out of each call.
    const Count each[] = {{polygons, 0, 0, 0}, {0, vertices, 0, 0}, {0, 0, objects, 0}, {0, 0, 0, pictures}};
    for (const Count& c : each) {
        const ErrorCode e = level_check_counts(c.polygons, c.vertices, c.objects, c.pictures);
        if (e <= 0) continue;
        FixedVec2 pos{};
        // The count is over its limit here, so an element with the limit as its index exists.
        if (e == ERR_LEVEL_POLYGONS) pos = first_vertex(level, LEVEL_POLYGON_LIMIT);
        if (e == ERR_LEVEL_VERTICES) pos = nth_vertex(level, LEVEL_VERTEX_LIMIT);
        if (e == ERR_LEVEL_OBJECTS) pos = level_object(level, LEVEL_OBJECT_LIMIT)->pos;
        if (e == ERR_LEVEL_PICTURES) pos = level_picture(level, LEVEL_PICTURE_LIMIT)->pos;
        out->add(FAULT_LIMIT, pos, "%s", level_limit_message(e));
    }
}

void check_crossings(const LevelFile& level, FaultList* out) {
    // Ensures that the remaining room passed below is at least 1.
    if (out->full()) return;
    for (const PolygonCrossing& c : find_polygon_crossings(level, out->limit - out->faults.size())) {
        const FixedVec2 pos{fixed_from_double(c.x), fixed_from_double(c.y)};
        if (c.polygon_a == c.polygon_b) {
            out->add(FAULT_CROSSING, pos, "Polygon %llu crosses itself", static_cast<unsigned long long>(c.polygon_a));
        } else {
            out->add(FAULT_CROSSING, pos, "Polygons %llu and %llu cross", static_cast<unsigned long long>(c.polygon_a),
                     static_cast<unsigned long long>(c.polygon_b));
        }
    }
}

// The reader's object rules (level_tally_playable), each broken one shown
// where it is: every start after the first, the apple past the limit, and a
// missing start or flower at the start or the map's first point.
void check_objects(const LevelFile& level, FaultList* out) {
    const LevelObjectTally tally = level_tally_objects(level);
    // A playable tally means no object rule is broken, so the scan is needed only to place the
    // faults.
    if (level_tally_playable(tally)) return;
    FixedVec2 start{};
    bool have_start = false;
    uint64_t apples = 0;
    for (uint64_t i = 0; i < level_object_count(level); ++i) {
        const LevelObject& o = *level_object(level, i);
        if (o.type == OBJECT_START) {
            if (have_start) out->add(FAULT_EXTRA_START, o.pos, "%s", "A level has only one start");
            if (!have_start) start = o.pos;
            have_start = true;
        }
        // Equality rather than greater-than gives one fault for the whole level, placed on the
        // first apple too many, however many follow.
        if (o.type == OBJECT_APPLE && ++apples == LEVEL_APPLE_LIMIT + 1)
            out->add(FAULT_APPLES, o.pos, "More than %d apples", static_cast<int>(LEVEL_APPLE_LIMIT));
    }
    // Something missing has no position of its own, so the fault goes to the start, else to the
    // first vertex, else to the origin.
    const FixedVec2 somewhere = have_start ? start : level_vertex_count(level) ? nth_vertex(level, 0) : FixedVec2{};
    if (tally.starts == 0) out->add(FAULT_NO_START, somewhere, "%s", "The level has no start");
    if (tally.flowers == 0) out->add(FAULT_NO_FLOWER, somewhere, "%s", "The level has no flower");
}

// Polygon numbers in the messages count from 0, like the indices used by the edit commands.
void check_polygon_sizes(const LevelFile& level, FaultList* out) {
    for (uint64_t i = 0; i < level_polygon_count(level) && !out->full(); ++i) {
        if (polygon_vertex_count(*level_polygon(level, i)) < 3)
            out->add(FAULT_SMALL_POLYGON, first_vertex(level, i), "Polygon %llu has fewer than 3 vertices",
                     static_cast<unsigned long long>(i));
    }
}

// Compares raw fixed-point values, where one unit is 1 << 32. Each axis is tested on its own, so
// the allowed area is a square, and a coordinate exactly on the bound still passes.
bool far(FixedVec2 p) {
    const int64_t bound = EDIT_COORDINATE_LIMIT << 32;
    return p.x.raw > bound || p.x.raw < -bound || p.y.raw > bound || p.y.raw < -bound;
}

// Reports each far vertex, object and picture separately. Stopping the polygon loop early only
// saves time; it is FaultList::add that keeps the list within its limit.
void check_far_points(const LevelFile& level, FaultList* out) {
    constexpr const char* MESSAGE = "Too far from the middle of the map (over %d units)";
    constexpr int BOUND = static_cast<int>(EDIT_COORDINATE_LIMIT);
    for (uint64_t i = 0; i < level_polygon_count(level) && !out->full(); ++i) {
        const LevelPolygon& p = *level_polygon(level, i);
        for (uint64_t k = 0; k < polygon_vertex_count(p); ++k) {
            if (far(*polygon_vertex(p, k))) out->add(FAULT_FAR_POINT, *polygon_vertex(p, k), MESSAGE, BOUND);
        }
    }
    for (uint64_t i = 0; i < level_object_count(level); ++i) {
        if (far(level_object(level, i)->pos)) out->add(FAULT_FAR_POINT, level_object(level, i)->pos, MESSAGE, BOUND);
    }
    for (uint64_t i = 0; i < level_picture_count(level); ++i) {
        if (far(level_picture(level, i)->pos)) out->add(FAULT_FAR_POINT, level_picture(level, i)->pos, MESSAGE, BOUND);
    }
}

}  // namespace

// An empty result for a non-zero limit means that no check found a fault, which editor_save relies
// on before writing. With a small limit the earlier checks win: counts come first, then crossings,
// objects, polygon sizes and far points.
std::vector<LevelFault> level_faults(const LevelFile& level, size_t limit) {
    FaultList out{{}, limit};
    if (limit == 0) return {};
    check_limits(level, &out);
    check_crossings(level, &out);
    check_objects(level, &out);
    check_polygon_sizes(level, &out);
    check_far_points(level, &out);
    return out.faults;
}
