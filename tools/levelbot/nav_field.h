// Navigation fields for the level bot: the level's open space on a fine grid
// and, for each object the bot must reach, the travel distance through that
// space (so a maze is scored by the way round, not the straight line).
#pragma once
#include <cstdint>
#include <vector>
#include "sim/level_file.h"

struct NavGrid {
    double min_x = 0, min_y = 0;
    double cell = 0.25;  // 0.25, or coarser for huge levels
    int cols = 0, rows = 0;
    std::vector<uint8_t> air;        // inside an odd number of ground polygons
    std::vector<float> clearance;    // distance to the nearest ground edge, capped
};

// A travel-distance field towards one point; +inf where it cannot be reached.
struct NavField {
    std::vector<float> dist;
};

void nav_grid_build(NavGrid* grid, const LevelFile& level);
void nav_field_build(NavField* field, const NavGrid& grid, double x, double y);
// The distance at a world point: the cell's value, or the best of its
// neighbours when the point sits in a wall cell; a large value off the grid.
double nav_field_at(const NavField& field, const NavGrid& grid, double x, double y);
