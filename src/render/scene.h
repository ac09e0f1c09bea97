// The scene: one frame of the world, drawn back to front. Sky and ground from
// the level's triangulated polygons, the level's pictures in three distance
// groups (far, middle, near), grass edges, apples, killers and the exit, and
// every kuski on a bike, centred on the followed bike. The GPU copies of the
// level (meshes, sorted pictures, resolved textures) are rebuilt when the
// level or the graphics pack changes; per frame only uniforms change.
#pragma once
#include <cstdint>

#include "base/array.h"
#include "base/errors.h"
#include "render/bike_draw.h"
#include "render/gl_buffer.h"
#include "render/scene_pictures.h"
#include "render/scene_sky_cells.h"
#include "render/scene_view.h"
#include "sim/bike.h"

struct CvarValues;
struct Game;
struct LevelFile;
struct Texture;

constexpr int KUSKI_MARKS_MAX = 1024;

// Positions of the kuskis drawn this frame (other than the followed one),
// for the navigator.
struct KuskiMarks {
    FixedVec2* positions = nullptr;  // KUSKI_MARKS_MAX entries
    uint32_t count = 0;
};

// Textures resolved from the active pack.
struct SceneTextures {
    const Texture* ground = nullptr;  // the pack's default ground and sky
    const Texture* sky = nullptr;
    const Texture* apples[9] = {};
    const Texture* exit = nullptr;
    const Texture* killer = nullptr;
    const Texture* grass = nullptr;  // "qgrass", may be none
};

// Drawing stages that other modules plug in (grass edges, the timer).
// Each may be null.
struct SceneOverlays {
    void* user = nullptr;
    void (*grass_pieces_build)(void* user) = nullptr;                     // the pack changed
    void (*grass_lines_build)(void* user, const LevelFile& level) = nullptr;  // the level changed
    void (*grass_draw)(void* user, const SceneView& view) = nullptr;
    void (*timer_draw)(void* user, const SceneView& view, const BikeState* followed) = nullptr;
};

// Online players, as far as the scene draws them. Null functions: nobody.
struct SceneOnline {
    void* user = nullptr;
    int (*count)(void* user) = nullptr;
    // Player i: its live bike state when it is drawn (spied on, or its state
    // is being received), else null; *spied tells the spied player; *shirt
    // its shirt texture or null.
    const BikeState* (*player)(void* user, int i, bool* spied, const Texture** shirt) = nullptr;
    // The spied player's state and apple set (null: nobody is spied on).
    const BikeState* (*spied)(void* user, const uint8_t** apple_set) = nullptr;
    // The local player's apple set on the online level, or null.
    const uint8_t* (*own_apple_set)(void* user) = nullptr;
    // The shirt of a kuski record the game holds (its own kuski, a replay's
    // or the ghost's driver), or null.
    const Texture* (*kuski_shirt)(void* user, const void* kuski) = nullptr;
    // The name of such a record, or null when it has none.
    const char* (*kuski_name)(void* user, const void* kuski) = nullptr;
};

// The level editor's picture of a level: while `level` is set the scene
// shows it from this camera in place of the game's level and bikes, then
// runs `draw` for the editor's own marks over it.
struct SceneEditorView {
    const LevelFile* level = nullptr;
    uint64_t revision = 0;  // a new value rebuilds what the scene made of the level
    FixedVec2 center{};
    float zoom = 1;     // 1: 48 pixels a unit
    bool plain = false;  // no sky, ground, pictures, grass or objects: the editor draws lines only
    void* user = nullptr;
    // Runs first in every frame it is set: the editor brings the fields up
    // to date.
    void (*prepare)(void* user, SceneEditorView* view) = nullptr;
    void (*draw)(void* user, const SceneView& view) = nullptr;
};

struct LevelMesh {
    VertexBuffer vertices;
    VertexArray array;
    uint32_t primitive = 0;
    float bbox_min[2] = {};
    float bbox_size[2] = {};
};

struct SceneState {
    SceneView view;
    Array<LevelMesh> meshes;  // sized once per level, never moved
    SkyCells sky_cells;  // of the same level; empty when its triangulation is not whole
    SceneTextures textures;
    SortedPictures pictures;
    BikePartSet parts[2];  // "q1" (own) and "q2" (other)
    KuskiMarks marks;
    bool level_changed = true;
    bool pack_changed = true;
    const BikeState* followed = nullptr;      // chosen by scene_follow
    const uint8_t* second_apples = nullptr;  // 32 bytes of apple bits, or null
    const CvarValues* cvars = nullptr;       // null: the defaults
    SceneOverlays overlays;
    SceneOnline online;
    Game* game = nullptr;  // the game drawn (the program's); null: none
    SceneEditorView editor;
    bool drawn_editor = false;     // the meshes are of the editor's level
    uint64_t drawn_revision = 0;   // and of this revision of it
    bool started = false;
};

// The program keeps one scene (app/); tests make their own. Needs the
// renderer and the graphics packs. Also hooks the scene into the renderer's
// frame (follow, draw, view resize), with the record as the hooks' user.
[[nodiscard]] ErrorCode scene_init(SceneState* scene);
void scene_shutdown(SceneState* scene);
void scene_set_cvars(SceneState* scene, const CvarValues* cvars);

// Picks the followed bike state and the second apple set for this frame.
void scene_follow(SceneState* scene);
// The whole scene; grey without a level.
void scene_draw(SceneState* scene);

// The vertical offset of a moving object at step t (the bob of `movingobj`).
struct LevelObject;
Fixed scene_object_bob(const LevelObject& object, int64_t t);

// Appends a kuski position for the navigator; silently full at 1024.
void kuski_marks_add(KuskiMarks& marks, FixedVec2 pos);
