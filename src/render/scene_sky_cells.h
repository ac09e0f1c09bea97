// Where the ground cannot show: a grid over the level's polygons that marks
// each cell no polygon edge comes near and that lies in open space (inside
// an odd number of polygons, as the triangulation's rule has it). The scene
// draws its screen-sized ground quad behind the sky only over the parts of
// the screen that are not wholly in such cells (scissor boxes), so the
// pixels the sky covers are not shaded a second time for nothing; the quad
// is the same one, so every pixel it gives is as before. Headless.
#pragma once
#include <cstdint>

#include "base/errors.h"

struct LevelFile;

// Cells are at least this many level units on a side, more on a large level.
constexpr double SKY_CELL_SIZE = 1.0;
constexpr uint64_t SKY_CELLS_MAX = uint64_t{1} << 21;

struct SkyCells {
    double origin[2] = {};
    double cell = SKY_CELL_SIZE;
    int64_t columns = 0, rows = 0;
    uint8_t* open = nullptr;  // columns x rows, row by row from the bottom: 1 wholly open space
};

// Replaces c's grid with the level's. ERR_MEMORY leaves c empty (nothing is
// then known to be open space).
[[nodiscard]] ErrorCode sky_cells_build(SkyCells* c, const LevelFile& level);
void sky_cells_free(SkyCells* c);

// Whether the world rectangle [x0, x1] x [y0, y1] lies wholly in open cells.
bool sky_cells_cover(const SkyCells& c, double x0, double y0, double x1, double y1);
