// Helpers of the editor suite: points in units, and a level record written
// out as text so that two records compare whole and a difference reads.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fixed.h"
#include "sim/level_file.h"

// Builds fixed-point test points from decimal units and flattens a level record into one string,
// so that two records can be compared with a single string comparison. The dump walks the names,
// polygons, objects and pictures in stored order, so a changed index shows up as well as a changed
// value. Coordinates are printed as raw fixed-point integers, which keeps a difference of the
// smallest step visible.
inline FixedVec2 at(double x, double y) { return FixedVec2{fixed_from_double(x), fixed_from_double(y)}; }

inline std::string level_dump(const LevelFile& l) {
    std::string out;
    char line[256];
    // Reads at most the size of the field, so a name that fills its array without a terminator is
    // still read within bounds.
    auto text = [](const char* s, size_t n) { return std::string(s, strnlen(s, n)); };
    out += "title=" + text(l.title, sizeof l.title) + " lgr=" + text(l.lgr_name, sizeof l.lgr_name) +
           " ground=" + text(l.ground_name, sizeof l.ground_name) + " sky=" + text(l.sky_name, sizeof l.sky_name) +
           "\n";
    for (uint64_t i = 0; i < level_polygon_count(l); ++i) {
        const LevelPolygon& p = *level_polygon(l, i);
        std::snprintf(line, sizeof line, "polygon grass=%d:", p.grass);
        out += line;
        // Vertices are appended one by one because a polygon can have more of them than the 256
        // characters of the line buffer could hold.
        for (uint64_t k = 0; k < polygon_vertex_count(p); ++k) {
            std::snprintf(line, sizeof line, " %lld,%lld", static_cast<long long>(polygon_vertex(p, k)->x.raw),
                          static_cast<long long>(polygon_vertex(p, k)->y.raw));
            out += line;
        }
        out += "\n";
    }
    for (uint64_t i = 0; i < level_object_count(l); ++i) {
        const LevelObject& o = *level_object(l, i);
        std::snprintf(line, sizeof line, "object %d at %lld,%lld gravity=%d animation=%d\n", o.type,
                      static_cast<long long>(o.pos.x.raw), static_cast<long long>(o.pos.y.raw), o.gravity,
                      o.animation);
        out += line;
    }
    for (uint64_t i = 0; i < level_picture_count(l); ++i) {
        const LevelPicture& p = *level_picture(l, i);
        std::snprintf(line, sizeof line, "picture %s/%s/%s at %lld,%lld distance=%d clipping=%d\n",
                      text(p.name, sizeof p.name).c_str(), text(p.texture, sizeof p.texture).c_str(),
                      text(p.mask, sizeof p.mask).c_str(), static_cast<long long>(p.pos.x.raw),
                      static_cast<long long>(p.pos.y.raw), p.distance, p.clipping);
        out += line;
    }
    return out;
}
