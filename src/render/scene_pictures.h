// The level's placed pictures: sorted far to near and split into three
// groups (far ones behind the grass, middle ones behind the objects, near
// ones in front of or behind the kuskis), with their picture, texture and
// mask names resolved in the active pack, and drawn clipped against ground
// or sky through the depth buffer.
#pragma once
#include <cstdint>

#include "base/array.h"
#include "base/errors.h"

struct LevelFile;
struct LevelPicture;
struct SceneView;
struct Texture;

// Distance bounds of the groups: farther than 600 is far, 500 to 600 middle,
// nearer than 500 near.
constexpr int32_t PICTURE_FAR_BEYOND = 600;
constexpr int32_t PICTURE_NEAR_BELOW = 500;

struct LevelPictureRefs {
    const Texture* picture = nullptr;
    const Texture* texture = nullptr;
    const Texture* mask = nullptr;
};

struct SortedPictures {
    Array<const LevelPicture*> order;  // largest distance first
    Array<LevelPictureRefs> refs;      // in the same order
    uint64_t far_end = 0;
    uint64_t middle_end = 0;
    const Texture* level_ground = nullptr;  // the level's own names, resolved
    const Texture* level_sky = nullptr;
};

[[nodiscard]] ErrorCode sorted_pictures_init(SortedPictures* s);
void sorted_pictures_free(SortedPictures* s);
// Sorts the level's pictures (equal distances: the later one of the level's
// list first) and finds the group bounds. On failure (ERR_MEMORY) the list is empty.
[[nodiscard]] ErrorCode sorted_pictures_build(SortedPictures* s, const LevelFile& level);
// Resolves the names with `find` (the active pack's lookup).
void sorted_pictures_resolve(SortedPictures* s, const LevelFile& level,
                             const Texture* (*find)(const char* name));

struct PictureDrawSettings {
    bool zoomtex = true;
};
// Pictures [first, last) of the sorted list. Leaves the default program in
// use with depth writes on and GL_LESS.
void pictures_draw(const SortedPictures& s, uint64_t first, uint64_t last, const SceneView& view,
                   const PictureDrawSettings& settings);

// A level name field (not necessarily terminated) as a C string.
void picture_name(char (&out)[16], const char* field, int bytes);
