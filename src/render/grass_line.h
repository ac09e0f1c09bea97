// Grass edges without GL: the lines that grass polygons become, the pieces'
// sizes, and the walk that lays pieces one after another along a line,
// choosing at each step the piece whose rise best follows it. The walk is
// the same every frame for a line and a set of effective piece sizes, so it
// is tested here by table, away from the drawing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "render/gl_texture.h"
#include "base/fixed.h"

constexpr int GRASS_PIECES_MAX = 128;
constexpr int32_t GRASS_PIXELS_PER_UNIT = 48;
// A piece's line starts this far above its picture's bottom on its low side.
constexpr int32_t GRASS_BASE_PX = 20;
// Pieces are taller than their rise by this much (the band below the line).
constexpr int32_t GRASS_HEIGHT_EXTRA_PX = 52;
// How far the last piece may reach past a line's last point.
constexpr double GRASS_END_MARGIN = 0.14583;

// One grass picture of the active pack.
struct GrassPiece {
    Texture* picture = nullptr;  // the pack's; clamped to its edges
    Texture edge_mask{};         // ours: opaque white above the contour, clear below
    int32_t width_px = 0;
    int32_t height_px = 0;       // |rise_px| + GRASS_HEIGHT_EXTRA_PX
    int32_t picture_height = 0;  // the picture's own height in pixels
    Fixed width{};               // width_px / 48
    Fixed rise{};                // rise_px / 48, negative for a falling piece
    Fixed width_eff{};           // the sizes the walk uses this frame
    Fixed rise_eff{};
    Fixed base{};  // base_px / 48: where the line enters the picture, above its bottom
    float base_px = 0;
};

struct GrassPoint {
    Fixed x, y;
    Fixed slope;  // dy/dx of the segment to the next point
};

// The upper edge of one grass polygon, left to right.
struct GrassLine {
    GrassPoint* points = nullptr;  // owned
    uint32_t point_count = 0;
    Fixed end_x{};  // no piece reaches this far
    Fixed min_x{}, min_y{}, width{}, height{};  // bounding box of what the line's pieces may cover
};

// "qup_N" gives N, "qdown_N" gives -N (any case, N its leading digits);
// false for any other name.
[[nodiscard]] bool grass_piece_rise(const char* name, int32_t* rise_px);

// Fills a piece's fixed sizes from its picture size and rise (edge mask and
// picture are left alone). Effective sizes start as the plain ones.
void grass_piece_set_size(GrassPiece& piece, int32_t width_px, int32_t picture_height, int32_t rise_px);

// This frame's effective sizes: as they are with zoomgrass, else scaled by
// 1/zoom so that pieces keep their size on the screen.
void grass_pieces_scale(GrassPiece* pieces, int count, bool zoomgrass, float zoom);

// The edge mask of an RGBA picture (rows bottom first, as GL stores them):
// walking each column down from the top row, pixels are opaque white until
// the first one with any alpha, which and everything below it is clear.
void grass_edge_mask(const uint8_t* rgba, uint8_t* mask, uint32_t width, uint32_t height);

// The line along the polygon's top: from its leftmost to its rightmost
// vertex along the chain without the polygon's longest (in x) edge. ERR_MEMORY when
// the points cannot be had; the line then stays empty.
[[nodiscard]] ErrorCode grass_line_build(GrassLine& line, const FixedVec2* vertices, size_t count);
void grass_line_free(GrassLine& line);

// The slope dy/dx, with one raw unit standing in for a zero dx.
Fixed grass_slope(FixedVec2 from, FixedVec2 to);

// Walking a line: one piece per step, left to right.
struct GrassWalk {
    Fixed x{}, y{};
    uint32_t segment = 0;  // no segment before this one can hold x or anything right of it
    bool done = false;
};

struct GrassStep {
    int piece = 0;  // index of the piece chosen
    Fixed x{}, y{};  // where the piece's line starts
};

GrassWalk grass_walk_start(const GrassLine& line);
// The line's height at x: on the first segment that holds x, else on the last one.
Fixed grass_line_height(const GrassLine& line, uint32_t first_segment, Fixed x);
// The next piece, or false when the walk has finished (no points, no pieces,
// or the next piece would reach end_x). Uses the pieces' effective sizes.
bool grass_walk_next(GrassWalk& walk, const GrassLine& line, const GrassPiece* pieces, int piece_count,
                     GrassStep* step);
