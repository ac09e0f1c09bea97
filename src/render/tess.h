// Triangulation of a level's open space with the GLU polygon tessellator.
// Every polygon that is not a grass edge is one contour of a single polygon
// tessellated with the odd winding rule: what lies inside an odd number of
// polygons is sky, everything else ground. Headless (GLU needs no context);
// the meshes that draw the result are render/scene_meshes.h.
#pragma once
#include <cstdint>

#include "base/array.h"
#include "base/errors.h"

struct LevelFile;

// Where the tessellator may add vertices at crossing edges. A level whose
// polygons cross more often than this loses the areas around the rest.
constexpr int TESS_COMBINE_POOL = 512;

struct TessPoint {
    float x, y;
};

// One primitive group the tessellator chose: GL_TRIANGLES, GL_TRIANGLE_FAN
// or GL_TRIANGLE_STRIP over points [first, first + count).
struct TessGroup {
    uint32_t primitive;
    uint64_t first;
    uint64_t count;
};

struct LevelTriangulation {
    Array<TessGroup> groups;
    Array<TessPoint> points;
    int combined = 0;  // crossing vertices taken from the pool
    int errors = 0;    // tessellator errors (logged)
};

[[nodiscard]] ErrorCode triangulation_init(LevelTriangulation* t);
void triangulation_free(LevelTriangulation* t);

// Replaces t's contents with the level's triangulation. ERR_MEMORY when memory runs
// out, ERR_SYSTEM when no tessellator can be made; tessellator errors are logged and
// counted, and what was produced is kept.
[[nodiscard]] ErrorCode level_triangulate(const LevelFile& level, LevelTriangulation* t);

// The number of triangles a group stands for.
uint64_t tess_group_triangles(const TessGroup& g);
