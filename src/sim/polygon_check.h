// Finds ground polygon edges that cross: a polygon crossing itself or another
// one turns part of the level inside out (the space inside an odd number of
// polygons is air), which is almost never what the author meant. Grass
// edges are not checked: they never collide and often lie along the ground.
#pragma once
#include <cstdint>
#include <vector>
#include "sim/level_file.h"

struct PolygonCrossing {
    uint64_t polygon_a = 0, polygon_b = 0;  // indexes into the level's polygons; equal for a self-crossing
    double x = 0, y = 0;                    // where the edges cross
};

// At most `limit` crossings, in polygon order.
std::vector<PolygonCrossing> find_polygon_crossings(const LevelFile& level, size_t limit);

// True when a point lies in open air: inside an odd number of ground polygons.
bool level_point_in_air(const LevelFile& level, FixedVec2 point);
