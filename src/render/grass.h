// Grass edges in the scene: the pieces of the active pack (with the edge
// masks made from their pictures), the lines of the level's grass polygons,
// and the drawing that lays pieces along every visible line and fills the
// ground under them with the pack's "qgrass" texture. Grass is drawn at the
// depth of pictures, so it shows over ground only.
#pragma once
#include <cstdint>

#include "render/grass_line.h"

struct LevelFile;
struct CvarValues;
struct SceneState;
struct SceneView;

struct GrassState {
    GrassPiece pieces[GRASS_PIECES_MAX];
    int piece_count = 0;
    const Texture* fill = nullptr;  // "qgrass" of the active pack, or none
    GrassLine* lines = nullptr;     // owned, one per grass polygon
    uint64_t line_count = 0;
    uint8_t* scratch = nullptr;  // a picture read back, grown as needed
    uint64_t scratch_bytes = 0;
    uint64_t pieces_drawn = 0;   // by the last grass_draw
};

extern GrassState grass;

// The pieces of the active pack, in table order, at most 128. Pictures that
// cannot be read back for memory are left out.
void grass_pieces_build();
// The lines of the level's grass polygons; one that cannot be had for
// memory stays without points.
void grass_lines_build(const LevelFile& level);
// Every visible line's pieces; nothing without "qgrass" or without pieces.
// Leaves the default program in use, depth writes on and GL_LESS.
// The scene's settings come as cvars (null: the defaults).
void grass_draw(const SceneView& view, const CvarValues* cvars);
// Deletes the masks and frees the lines (the GL context must still be current).
void grass_shutdown();

// The scene's grass stages (pack change, level change, draw), with the
// scene as the overlays' user.
void grass_hooks_install(SceneState* scene);
