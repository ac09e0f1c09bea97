/*
 * Draws a level frame by frame: sky, ground, pictures, grass, objects, bikes and timer, or the
 * editor's view of its own level. scene_init hangs the scene on the renderer's hooks, and each
 * frame the renderer calls scene_follow, which picks the bike that sets camera, clock and taken
 * apples, and then scene_draw. Before drawing, scene_draw looks up textures again after a pack
 * change and rebuilds meshes, open cells and sorted pictures after a level change. The drawing
 * steps share the default program and its uniforms, and beyond sky and ground their order alone
 * decides what lies on top.
 */
#include "render/scene.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/log.h"
#include "console/cvar_table.h"
#include "render/fonts.h"
#include "render/gl_state.h"
#include "render/pack.h"
#include "render/renderer.h"
#include "render/scene_settings.h"
#include "render/tess.h"
#include "sim/game.h"


namespace {

// Screen pixels per world unit at zoom 1.
constexpr float UNIT_PIXELS = 48.0f;
// The ground lies further back than the sky, so GL_LESS rejects it wherever sky was drawn first.
constexpr float SKY_DEPTH = -0.8f;
constexpr float GROUND_DEPTH = -0.9f;
constexpr float PIXEL_BIAS = 0.375f;
constexpr float OBJECT_SIZE = 0.8f;
// Half of OBJECT_SIZE: an object is skipped only when its whole square is off the screen.
constexpr float OBJECT_CULL_MARGIN = 0.4f;
constexpr int64_t STEPS_PER_SECOND = 500;
constexpr int64_t OBJECT_FRAMES_PER_SECOND = 30;
// The bob of moving objects: 0.05 units at about 0.91 cycles a second, each
// object at its own phase taken from its position.
constexpr Fixed OBJECT_BOB{214748364};         // 0.05
// Raw values carry 32 fraction bits: 24557329305 / 2^32 is about 5.7177.
constexpr Fixed OBJECT_BOB_RATE{24557329305};  // 5.717698788 radians a second
// Keeps 36 raw bits, 32 of them fraction, so a phase runs from 0 up to just under 16 radians,
// about two and a half turns.
constexpr uint64_t OBJECT_PHASE_MASK = (uint64_t{1} << 36) - 1;

const CvarValues& cv(const SceneState& scene) { return scene.cvars ? *scene.cvars : cvar_defaults(); }

const Texture* or_missing(const Texture* t) { return t ? t : &renderer.missing; }

// The level on screen: the editor's while it has one, else the game's.
const LevelFile& shown_level(const SceneState& scene) { return scene.editor.level ? *scene.editor.level : game_level(scene.game); }

// One bit per apple, lowest bit first: apple 10 is bit 2 of byte 1. The index wraps at 32 bytes,
// so apple 256 shares the bit of apple 0. A null set means no apple is taken.
bool apple_bit(const uint8_t* bits, unsigned index) {
    return bits && (bits[(index / 8) % 32] >> (index % 8)) & 1;
}

// ---------------------------------------------------------------- meshes

void meshes_clear(SceneState& scene) {
    // Each array goes before the buffer it points at. This deletes GL objects, so the context must
    // be current.
    for (uint64_t i = 0; i < scene.meshes.size(); ++i) {
        LevelMesh& m = scene.meshes[i];
        vertex_array_destroy(m.array);
        vertex_buffer_destroy(m.vertices);
    }
    scene.meshes.clear();
}

// Needs at least one point, since the box starts from the first, and a scratch array with room for
// g.count vertices. On failure the mesh keeps no vertex buffer and the caller drops the entry.
ErrorCode mesh_make(LevelMesh& mesh, const TessGroup& g, const TessPoint* points,
                    StandardVertex* scratch) {
    float lo[2] = {points[0].x, points[0].y}, hi[2] = {lo[0], lo[1]};
    for (uint64_t i = 0; i < g.count; ++i) {
        const TessPoint& p = points[i];
        // The world position doubles as the texture coordinate, so the texture matrix alone
        // decides how the sky picture lies over the mesh.
        scratch[i] = StandardVertex{p.x, p.y, 0, p.x, p.y};
        if (p.x < lo[0]) lo[0] = p.x;
        if (p.y < lo[1]) lo[1] = p.y;
        if (p.x > hi[0]) hi[0] = p.x;
        if (p.y > hi[1]) hi[1] = p.y;
    }
    mesh.primitive = g.primitive;
    mesh.bbox_min[0] = lo[0];
    mesh.bbox_min[1] = lo[1];
    mesh.bbox_size[0] = hi[0] - lo[0];
    mesh.bbox_size[1] = hi[1] - lo[1];
    ErrorCode err = vertex_buffer_create(mesh.vertices, scratch, uint32_t(g.count), renderer.vertex_format,
                                         GL_STATIC_DRAW);
    if (err <= 0) err = vertex_array_create(mesh.array, renderer.default_prog.program);
    if (err > 0) {
        vertex_buffer_destroy(mesh.vertices);
        return err;
    }
    vertex_array_set_vertices(mesh.array, mesh.vertices);
    return ERR_OK;
}

// The meshes live in an array sized once, so the vertex arrays' pointers to
// their buffers stay valid. *whole: the triangulation covers all the open
// space (no tessellator error, no crossing left without a vertex).
ErrorCode meshes_build(SceneState& scene, const LevelFile& level, bool* whole) {
    // The old meshes go first, so a failure leaves no polygons rather than those of another level.
    meshes_clear(scene);
    LevelTriangulation t;
    ErrorCode err = triangulation_init(&t);
    if (err <= 0) err = level_triangulate(level, &t);
    *whole = err <= 0 && t.errors == 0 && t.combined < TESS_COMBINE_POOL;
    // One scratch array, sized for the largest group, serves every mesh in turn.
    uint64_t largest = 0;
    for (uint64_t i = 0; err <= 0 && i < t.groups.size(); ++i) {
        const uint64_t n = t.groups[i].count;
        if (n > largest) largest = n;
    }
    StandardVertex* scratch = nullptr;
    if (err <= 0 && t.groups.size() > 0) {
        scratch = static_cast<StandardVertex*>(std::malloc(sizeof(StandardVertex) * largest));
        // The resize reserves room for all the meshes and the clear below sets the count back to
        // zero, so the loop can add them one by one without the array moving.
        if (!scratch || scene.meshes.resize(t.groups.size()) > 0) err = ERR_MEMORY;
        scene.meshes.clear();
    }
    // Each mesh is made where it stays (its vertex array points at its own
    // buffer), in the room made above, and counted once it is whole.
    for (uint64_t i = 0; err <= 0 && i < t.groups.size(); ++i) {
        const TessGroup& g = t.groups[i];
        if (scene.meshes.push_empty() > 0) {
            err = ERR_MEMORY;
            break;
        }
        // The new entry is raw room until the object is constructed in it.
        LevelMesh* mesh = new (&scene.meshes.back()) LevelMesh{};
        err = mesh_make(*mesh, g, &t.points[g.first], scratch);
        // A half-made mesh must not be counted, or meshes_clear would destroy it as if it were
        // whole.
        if (err > 0) scene.meshes.pop();
    }
    std::free(scratch);
    triangulation_free(&t);
    // All or nothing: one failed mesh drops those already made.
    if (err > 0) meshes_clear(scene);
    return err;
}

// ---------------------------------------------------------------- changes

// level_pending: the level changed too; its rebuild resolves the pictures
// (the sorted list may still point into the previous level's record).
void resolve_pack(SceneState& scene, bool level_pending) {
    SceneTextures& t = scene.textures;
    t.ground = pack_ground();
    t.sky = pack_sky();
    pack_apples(t.apples);
    // Exit and killer fall back to a placeholder here, while grass may stay null when the pack has
    // none.
    t.exit = pack_find_or_missing("qexit");
    t.killer = pack_find_or_missing("qkiller");
    t.grass = pack_find("qgrass");
    bike_parts_resolve(scene.parts[0], "q1", pack_find);
    bike_parts_resolve(scene.parts[1], "q2", pack_find);
    // shown_level needs an editor level or a game to read from, so without either there is nothing
    // to look up.
    if (!level_pending && (scene.editor.level || scene.game))
        sorted_pictures_resolve(&scene.pictures, shown_level(scene), pack_find);
    if (scene.overlays.grass_pieces_build) scene.overlays.grass_pieces_build(scene.overlays.user);
}

// Out of memory leaves the level without its polygons or its pictures on
// screen: the ride goes on (the simulation does not need them) and the log
// says what is missing.
void rebuild_level(SceneState& scene, const LevelFile& level) {
    bool whole = false;
    if (meshes_build(scene, level, &whole) > 0) log_error("scene: the level's polygons could not be prepared for drawing");
    // Without a whole triangulation the open cells might show holes in the
    // sky where the ground must show: the ground is drawn everywhere then.
    if (whole) {
        // draw_ground_quad uses the cells to leave out ground that the sky hides.
        if (sky_cells_build(&scene.sky_cells, level) > 0) log_error("scene: memory for the level's open cells");
    } else {
        // Old cells would describe another level or leave ground out wrongly. With none,
        // draw_ground_quad covers the whole screen.
        sky_cells_free(&scene.sky_cells);
    }
    if (scene.overlays.grass_lines_build) scene.overlays.grass_lines_build(scene.overlays.user, level);
    if (sorted_pictures_build(&scene.pictures, level) > 0)
        log_error("scene: the level's pictures could not be sorted for drawing");
    // Comes after sorting, which makes the list that the textures are filled into. resolve_pack
    // leaves this step out when a level change is pending.
    sorted_pictures_resolve(&scene.pictures, level, pack_find);
}

// ---------------------------------------------------------------- sky and ground

constexpr int GROUND_TILE_PIXELS = 64;
// Also the size of the array on the stack in draw_ground_quad, so the tile grid must never exceed
// it.
constexpr int GROUND_TILES_MAX = 4096;
// How far a screen tile is widened before it is looked up in the open
// cells: more than the sky triangles' edges can be off from the polygons'
// on screen.
constexpr double GROUND_TILE_MARGIN_PIXELS = 2;

// The ground quad (its uniforms set), drawn only over the screen tiles that
// are not wholly open space: row by row, a scissor box over each run of
// such tiles. The pixels left out are sky, where the depth test would
// reject the quad anyway.
void draw_ground_quad(const SceneState& scene) {
    const SceneView& v = scene.view;
    const SkyCells& cells = scene.sky_cells;
    // Without cells nothing is known to be open, so the full quad is drawn.
    if (!cells.open || v.width <= 0 || v.height <= 0) {
        unit_quad_draw(pack_state.quad);
        return;
    }
    // Tiles double until the grid fits. A 7680 x 4320 screen needs 120 x 68 = 8160 tiles of 64
    // pixels, too many, and 60 x 34 = 2040 of 128.
    int tile = GROUND_TILE_PIXELS;
    while (int64_t((v.width + tile - 1) / tile) * ((v.height + tile - 1) / tile) > GROUND_TILES_MAX) tile *= 2;
    // Rounded up, so a partial tile at the right or top edge still counts.
    const int columns = (v.width + tile - 1) / tile, rows = (v.height + tile - 1) / tile;
    bool needed[GROUND_TILES_MAX];
    int count = 0;
    const double p = double(v.pixel_size), margin = GROUND_TILE_MARGIN_PIXELS;
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < columns; ++k) {
            // Pixels from the screen's centre times world units per pixel. On a 640 pixel wide
            // screen, column 0 with its margin runs from -322 to -254 pixels. Row 0 is the bottom
            // row, as in GL's scissor coordinates.
            const double x0 = double(v.snapped_center[0]) + (double(k * tile) - margin - v.width / 2.0) * p;
            const double x1 = double(v.snapped_center[0]) + (double((k + 1) * tile) + margin - v.width / 2.0) * p;
            const double y0 = double(v.snapped_center[1]) + (double(r * tile) - margin - v.height / 2.0) * p;
            const double y1 = double(v.snapped_center[1]) + (double((r + 1) * tile) + margin - v.height / 2.0) * p;
            const bool need = !sky_cells_cover(cells, x0, y0, x1, y1);
            needed[r * columns + k] = need;
            count += need;
        }
    }
    // No tile can be left out, so one plain draw does the same work without scissor changes.
    if (count == rows * columns) {
        unit_quad_draw(pack_state.quad);
        return;
    }
    gl_set_scissor(true);
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < columns;) {
            if (!needed[r * columns + k]) {
                ++k;
                continue;
            }
            // Neighbouring tiles join into one box to save draws: needed tiles 3, 4 and 5 become a
            // box three tiles wide starting at column 3.
            int end = k;
            while (end < columns && needed[r * columns + end]) ++end;
            gl_set_scissor_rect(k * tile, r * tile, (end - k) * tile, tile);
            unit_quad_draw(pack_state.quad);
            k = end;
        }
    }
    // A scissor left on would cut off everything drawn after the ground.
    gl_set_scissor(false);
}

void draw_sky_and_ground(SceneState& scene, const Texture* sky, bool stretched, const Texture* ground) {
    const CvarValues& c = cv(scene);
    const SceneView& v = scene.view;
    DefaultProgram& prog = renderer.default_prog;
    // Sky and ground rely on the depth test instead of blending: the sky goes first and marks its
    // pixels, then the ground fills the rest. Later steps that need blending switch it back on
    // themselves.
    gl_set_depth_test(true);
    gl_set_depth_func(GL_LESS);
    gl_set_blend(false);
    program_use(&prog.program);

    const float p = v.pixel_size;
    // Half a screen pixel in world units: with 48 pixels to the unit, 1/96 at zoom 1 and 1/192 at
    // zoom 2.
    const float q = (1.0f / v.zoom) / 96.0f;
    // An empty texture counts as one pixel, which keeps the divisions below finite.
    const float tw = float(sky->width ? sky->width : 1), th = float(sky->height ? sky->height : 1);
    // Each matrix call acts on the point before the calls above it. Here the camera offset is
    // taken off first, then the picture scale applies, then units become pixels.
    Mat4 t = mat4_identity();
    mat4_scale2(t, UNIT_PIXELS, UNIT_PIXELS);
    float my = -scene_snap(v.center_f[1], p, q);
    if (stretched) {
        // 48 x k turns a full screen height into exactly one picture, and th / tw keeps the
        // picture's proportions sideways.
        const float k = v.zoom / (v.height_f > 0 ? v.height_f : 1);
        mat4_scale2(t, th * k / tw, k);
        // Half a screen height in world units. It puts coordinate 0 at the top edge of the screen
        // and -1 at the bottom, so one whole picture fits between.
        my -= v.height_f / 96.0f / v.zoom;
    } else {
        // With zoom as the factor, a texel stays one screen pixel at any zoom. With 1 the picture
        // grows with the level: 640 pixels then span 640 / 48, or about 13.3 units.
        const float o = c.zoomtex ? 1.0f : v.zoom;
        mat4_scale2(t, o / tw, o / th);
    }
    // The sky moves at half the camera's speed sideways and not at all up
    // and down.
    mat4_translate2(t, -scene_snap(v.center_f[0] / 2, p, q), my);
    uniform_update(prog.texmat, t.m);
    Mat4 m = v.snapped_world_matrix;
    mat4_translate3(m, 0, 0, SKY_DEPTH);
    uniform_update(prog.mat, m.m);
    set_tint(c.skycol, false);
    texture_bind(sky, 0);
    for (uint64_t i = 0; i < scene.meshes.size(); ++i) {
        const LevelMesh& mesh = scene.meshes[i];
        // Boxes are compared relative to the camera. With a half extent of 10, a box from -15 to
        // -11 is skipped, while one reaching to -9 is drawn.
        const float x = mesh.bbox_min[0] - v.snapped_center[0];
        const float y = mesh.bbox_min[1] - v.snapped_center[1];
        if (x > v.half_extent[0] || x + mesh.bbox_size[0] < -v.half_extent[0]) continue;
        if (y > v.half_extent[1] || y + mesh.bbox_size[1] < -v.half_extent[1]) continue;
        vertex_array_draw(mesh.array, mesh.primitive);
    }

    // The ground is one screen-sized quad behind the sky: the depth test
    // leaves it only the pixels no sky covered, and it is not drawn at all
    // where the screen is wholly sky.
    const float gw = float(ground->width ? ground->width : 1), gh = float(ground->height ? ground->height : 1);
    // Read from the last call upward: the unit quad becomes screen pixels, moves by the camera's
    // place in pixels, is centred, and is divided by the picture's size. The ground therefore
    // stays fixed to the level, and zoomtex makes it grow with the zoom.
    t = mat4_identity();
    if (c.zoomtex) mat4_scale2(t, v.inv_zoom, v.inv_zoom);
    mat4_scale2(t, 1 / gw, 1 / gh);
    mat4_translate2(t, -v.width_f / 2, -v.height_f / 2);
    mat4_translate2(t, v.snapped_center[0] * UNIT_PIXELS * v.zoom, v.snapped_center[1] * UNIT_PIXELS * v.zoom);
    mat4_scale2(t, v.width_f, v.height_f);
    uniform_update(prog.texmat, t.m);
    m = v.screen_projection;
    mat4_translate3(m, PIXEL_BIAS, PIXEL_BIAS, GROUND_DEPTH);
    mat4_scale2(m, v.width_f, v.height_f);
    uniform_update(prog.mat, m.m);
    set_tint(c.groundcol, false);
    texture_bind(ground, 0);
    draw_ground_quad(scene);
}

// ---------------------------------------------------------------- objects

}  // namespace

// The height offset of an object at simulation step t, from -0.05 to 0.05 units. It depends only
// on the step and the position, so equal inputs give the same height without stored state. With
// phase 0, step 500 is one second: sin(5.718) is about -0.54, an offset of about -0.027.
Fixed scene_object_bob(const LevelObject& o, int64_t t) {
    const Fixed seconds = fixed_div(Fixed{int64_t(uint64_t(t) << 32)}, fixed_int(STEPS_PER_SECOND));
    // Unsigned arithmetic wraps on overflow, where a signed sum would be undefined.
    const uint64_t sum = uint64_t(o.pos.x.raw) + uint64_t(o.pos.y.raw);
    // Swaps the halves: the lowest four fraction bits of x + y land on the phase's whole radians,
    // and the integer part becomes a tiny fraction. Close positions can so get very different
    // phases, while objects with the same x + y bob together.
    const uint64_t rotated = (sum >> 32) | (sum << 32);
    const Fixed phase = fixed_mul(seconds, OBJECT_BOB_RATE) + Fixed{int64_t(rotated & OBJECT_PHASE_MASK)};
    return fixed_mul(OBJECT_BOB, fixed_sin(phase));
}

namespace {

void draw_objects(SceneState& scene, const LevelFile& level) {
    const CvarValues& c = cv(scene);
    const SceneView& v = scene.view;
    DefaultProgram& prog = renderer.default_prog;
    const SceneTextures& tex = scene.textures;
    // Objects are painted over what is there, in level order. The depth test is off because the
    // sky's and ground's depths must not hide them.
    gl_set_blend(true);
    gl_set_depth_test(false);
    program_use(&prog.program);
    // With no bike to follow the clock stands at zero, so animation and bob are frozen.
    const int64_t t = scene.followed ? scene.followed->frame : 0;
    // Integer division turns steps into picture frames: step 16 is still frame 0, step 17 is frame
    // 1.
    const int64_t anim = c.animobj ? t * OBJECT_FRAMES_PER_SECOND / STEPS_PER_SECOND : 0;
    const uint8_t* taken = scene.followed ? scene.followed->apple_bits : nullptr;
    for (uint64_t i = 0; i < level_object_count(level); ++i) {
        const LevelObject& o = *level_object(level, i);
        const Texture* sprite = nullptr;
        const float* tint = c.objectcol;
        switch (o.type) {
            case OBJECT_FLOWER:
                // The exit is hidden whenever a second apple set is in play. The `continue` moves
                // on to the next object, not just out of the switch.
                if (scene.second_apples) continue;
                sprite = tex.exit;
                break;
            case OBJECT_APPLE:
                // Apples taken by the followed bike vanish; those found only in the second set
                // stay visible in another tint.
                if (apple_bit(taken, o.apple_index)) continue;
                if (apple_bit(scene.second_apples, o.apple_index)) tint = c.tapplecol;
                // File values run to 9; the ninth sprite serves the last two.
                sprite = tex.apples[o.animation < 9 ? o.animation : 8];
                break;
            case OBJECT_KILLER:
                sprite = tex.killer;
                break;
            default:
                // Other object types have no sprite and are not drawn.
                continue;
        }
        Fixed y = o.pos.y;
        if (c.movingobj) y += scene_object_bob(o, t);
        // Subtracted as double before narrowing to float, so precision is not lost far from the
        // origin.
        const float x = float(fixed_to_double(o.pos.x) - double(v.snapped_center[0]));
        const float yf = float(fixed_to_double(y) - double(v.snapped_center[1]));
        if (x < -(v.half_extent[0] + OBJECT_CULL_MARGIN) || x > v.half_extent[0] + OBJECT_CULL_MARGIN) continue;
        if (yf < -(v.half_extent[1] + OBJECT_CULL_MARGIN) || yf > v.half_extent[1] + OBJECT_CULL_MARGIN) continue;
        sprite = or_missing(sprite);
        // Animation frames are squares side by side: a 320 x 40 picture holds 8. An empty picture,
        // or one narrower than it is high, counts as one frame.
        const int64_t frames = sprite->height ? int64_t(sprite->width / sprite->height) : 1;
        const int64_t n = frames > 0 ? frames : 1;
        Mat4 tm = mat4_identity();
        // Picks the frame: with 8 frames, animation count 17 gives 17 % 8 = 1 and starts at 1/8 of
        // the width.
        mat4_translate2(tm, float(anim % n) / float(n), 0);
        mat4_scale2(tm, 1.0f / float(n), 1);
        uniform_update(prog.texmat, tm.m);
        set_tint(tint, false);
        // The unit quad is first centred on its own origin, then scaled to 0.8 units and moved to
        // the object, so the position is the sprite's middle.
        Mat4 m = v.centered_matrix;
        mat4_translate2(m, x, yf);
        mat4_scale2(m, OBJECT_SIZE, OBJECT_SIZE);
        mat4_translate2(m, -0.5f, -0.5f);
        uniform_update(prog.mat, m.m);
        texture_bind(sprite, 0);
        unit_quad_draw(pack_state.quad);
    }
}

// ---------------------------------------------------------------- kuskis

void draw_kuski(SceneState& scene, const BikeState& s, const float col[4], bool premultiplied, bool solid,
                const BikePartSet& set, const Texture* shirt) {
    // The default program must already be in use. `solid` stays as set here until draw_kuskis puts
    // it back to 0 after the last bike.
    set_tint(col, premultiplied);
    uniform_update_int(renderer.default_prog.solid, solid ? 1 : 0);
    const KuskiDraw d = kuski_layout(kuski_pose(s), scene.view, cv(scene).instantturn != 0);
    kuski_draw(d, set, cv(scene).customshirts ? shirt : nullptr);
}

// A ghost's label over its head: its rider's name, else the replay's, in
// the interface's font, half seen through like the ghost.
constexpr float GHOST_LABEL_TINT[4] = {0.7f, 0.7f, 0.7f, 0.7f};

void draw_ghost_label(SceneState& scene, const BikeState& s, const void* kuski, const char* replay_name) {
    // Labels are left out while the fonts are not up.
    if (!font_manager.started) return;
    const SceneOnline& on = scene.online;
    const char* rider = on.kuski_name && kuski ? on.kuski_name(on.user, kuski) : nullptr;
    // An empty rider name counts as none and falls back to the replay's name.
    const char* text = rider && rider[0] ? rider : replay_name;
    if (!text || !text[0]) return;
    const SceneView& v = scene.view;
    // World distance from the camera in pixels, plus half the screen, gives pixels from the left
    // edge. `up` counts from the bottom and is turned over below for the downward text layout.
    const float x = (float(fixed_to_double(s.body.x)) - v.center_f[0]) * v.pixels_per_unit + v.width_f / 2;
    const float up = (float(fixed_to_double(s.body.y)) - v.center_f[1]) * v.pixels_per_unit + v.height_f / 2;
    const Font& font = font_find(cv(scene).ui_font);
    // Text is laid out downward from its top: in the interface's pixels.
    const float top = v.height_f - up - 1.4f * v.pixels_per_unit - float(font.line_height);
    // Already premultiplied: white at 70 percent opacity.
    set_tint(GHOST_LABEL_TINT, true);
    text_draw(int32_t(x), int32_t(top), text, font, TEXT_ALIGN_CENTRE, renderer.screen_projection);
}

// Depth testing is off, so later bikes cover earlier ones: other players first, ghosts next, the
// player's own last. Bikes that add a mark do so as they are drawn, into the list scene_draw has
// emptied.
void draw_kuskis(SceneState& scene, const Game& g) {
    const CvarValues& c = cv(scene);
    // swapbikes exchanges the two part sets between the own bike and all others.
    const BikePartSet& own = scene.parts[c.swapbikes ? 1 : 0];
    const BikePartSet& other = scene.parts[c.swapbikes ? 0 : 1];
    const bool replay_mode = g.mode == GAME_MODE_REPLAY || g.mode == GAME_MODE_MERGE;
    const SceneOnline& on = scene.online;
    // The spied callback also hands out an apple set; only its bike matters here.
    const uint8_t* unused = nullptr;
    const bool spying = on.spied && on.spied(on.user, &unused) != nullptr;

    gl_set_blend(true);
    gl_set_depth_test(false);
    program_use(&renderer.default_prog.program);
    if (!replay_mode && on.count && on.player) {
        const int n = on.count(on.user);
        for (int i = 0; i < n; ++i) {
            bool spied = false;
            const Texture* shirt = nullptr;
            const BikeState* s = on.player(on.user, i, &spied, &shirt);
            // With showothers off, the spied player is still drawn, since the camera follows that
            // bike.
            if (!s || (!c.showothers && !spied)) continue;
            draw_kuski(scene, *s, c.kuskicol, c.kuskipma, c.solidkuski, other, shirt);
            if (!spied) kuski_marks_add(scene.marks, {s->body.x, s->body.y});
        }
    }
    auto shirt_of = [&](const void* kuski) { return on.kuski_shirt && kuski ? on.kuski_shirt(on.user, kuski) : nullptr; };
    switch (g.mode) {
        case GAME_MODE_REPLAY:
            draw_kuski(scene, g.a->play_state, c.kuskicol, c.kuskipma, c.solidkuski, own, shirt_of(g.kuski_a));
            break;
        // The b replay is drawn first so that the a replay lies over it.
        case GAME_MODE_MERGE:
            draw_kuski(scene, g.b->play_state, c.kuskicol, c.kuskipma, c.solidkuski, other, shirt_of(g.kuski_b));
            draw_kuski(scene, g.a->play_state, c.kuskicol, c.kuskipma, c.solidkuski, own, shirt_of(g.kuski_a));
            break;
        case GAME_MODE_GHOST:
            // Backwards, so extra 0 covers extra 1, then b covers the extras, and the fall through
            // puts the live bike over all ghosts.
            for (int i = g.extra_count - 1; i >= 0; --i)
                draw_kuski(scene, g.extra[i].play_state, c.ghostcol, c.ghostpma, c.solidghost, other, shirt_of(g.kuski_extra[i]));
            draw_kuski(scene, g.b->play_state, c.ghostcol, c.ghostpma, c.solidghost, other, shirt_of(g.kuski_b));
            [[fallthrough]];
        case GAME_MODE_PLAY:
            draw_kuski(scene, g.live, c.kuskicol, c.kuskipma, c.solidkuski, own, shirt_of(g.kuski_own));
            // While another player is spied on, the live bike is still drawn but adds no mark.
            if (!spying) kuski_marks_add(scene.marks, {g.live.body.x, g.live.body.y});
            break;
        default:  // the free camera (spectating) has no kuski of its own
            break;
    }
    // The uniform belongs to the shared default program; left at 1 it would fill the labels and
    // later drawings with flat colour.
    uniform_update_int(renderer.default_prog.solid, 0);
    // Several ghosts are told apart by their names, over every bike.
    if (g.mode == GAME_MODE_GHOST && g.extra_count > 0) {
        draw_ghost_label(scene, g.b->play_state, g.kuski_b, g.replay_name_b);
        for (int i = 0; i < g.extra_count; ++i)
            draw_ghost_label(scene, g.extra[i].play_state, g.kuski_extra[i], g.extra_names[i]);
        const Mat4 identity = mat4_identity();
        uniform_update(renderer.default_prog.texmat, identity.m);
    }
}

// ---------------------------------------------------------------- frame hooks

// The editor's level from its camera: sky, ground, pictures, grass and
// objects as in play (nothing of them in its plain view), no bikes, then
// the editor's marks.
void draw_editor_view(SceneState& scene) {
    // Takes centre and zoom from the editor, not from a bike. The `plain` view replaces all level
    // drawing with a grey clear, but the editor's marks are drawn either way.
    const SceneEditorView& ed = scene.editor;
    const CvarValues& c = cv(scene);
    scene_view_update(scene.view, ed.center, ed.zoom);
    scene.marks.count = 0;
    if (!ed.plain) {
        const SceneTextures& tex = scene.textures;
        const Texture* sky = scene.pictures.level_sky ? scene.pictures.level_sky : tex.sky;
        // A sky with the same name as the pack's own is stretched to the screen height; any other
        // sky is tiled.
        const bool stretched = tex.sky && sky && sky->name == tex.sky->name;
        const Texture* ground = scene.pictures.level_ground ? scene.pictures.level_ground : tex.ground;
        draw_sky_and_ground(scene, or_missing(sky), stretched, or_missing(ground));
        const SortedPictures& pics = scene.pictures;
        const PictureDrawSettings ps{c.zoomtex != 0};
        const SceneOverlays& ov = scene.overlays;
        // The sorted list holds three runs: up to far_end behind the grass, up to middle_end
        // behind the objects, and the rest in front of them.
        pictures_draw(pics, 0, pics.far_end, scene.view, ps);
        if (ov.grass_draw) ov.grass_draw(ov.user, scene.view);
        program_use(&renderer.default_prog.program);
        pictures_draw(pics, pics.far_end, pics.middle_end, scene.view, ps);
        draw_objects(scene, *ed.level);
        pictures_draw(pics, pics.middle_end, pics.order.size(), scene.view, ps);
    } else {
        renderer_clear_grey();
    }
    const Mat4 identity = mat4_identity();
    program_use(&renderer.default_prog.program);
    uniform_update(renderer.default_prog.texmat, identity.m);
    if (ed.draw) ed.draw(ed.user, scene.view);
    // The callback may have switched programs. Program, texture matrix and tint go back to the
    // state the next drawing expects.
    program_use(&renderer.default_prog.program);
    uniform_update(renderer.default_prog.texmat, identity.m);
    const float white[4] = {1, 1, 1, 1};
    set_tint(white, true);
}

// The renderer hands the scene's record back as the hooks' user.
SceneState* scene_of(void* user) { return static_cast<SceneState*>(user); }
void hook_follow(void* user) { scene_follow(scene_of(user)); }
void hook_draw(void* user) { scene_draw(scene_of(user)); }
void hook_view_resize(void* user, int w, int h) { scene_view_resize(scene_of(user)->view, w, h); }

}  // namespace

void kuski_marks_add(KuskiMarks& marks, FixedVec2 pos) {
    // Extra marks are dropped silently when the list is full, and all of them before scene_init or
    // after scene_shutdown.
    if (!marks.positions || marks.count >= KUSKI_MARKS_MAX) return;
    marks.positions[marks.count++] = pos;
}

// Call after renderer_init, since the first view size comes from the renderer. A second call does
// nothing. The hooks keep this pointer, so the state must stay at the same address until
// scene_shutdown.
ErrorCode scene_init(SceneState* state) {
    SceneState& scene = *state;
    if (scene.started) return ERR_OK;
    ErrorCode err = scene.meshes.init(16);
    if (err <= 0) err = sorted_pictures_init(&scene.pictures);
    if (err <= 0) {
        scene.marks.positions = static_cast<FixedVec2*>(std::calloc(KUSKI_MARKS_MAX, sizeof(FixedVec2)));
        if (!scene.marks.positions) err = ERR_MEMORY;
    }
    if (err > 0) {
        scene.meshes.free();
        sorted_pictures_free(&scene.pictures);
        return err;
    }
    scene.marks.count = 0;
    // Both flags start set, so the first frame with a level looks up the textures and builds the
    // meshes.
    scene.level_changed = true;
    scene.pack_changed = true;
    scene.followed = nullptr;
    scene.second_apples = nullptr;
    scene_view_resize(scene.view, renderer.width, renderer.height);
    scene_view_update(scene.view, {}, 1);
    // Only these entries are written; the user interface's hooks stay as they are.
    renderer.hooks.user = state;
    renderer.hooks.follow = hook_follow;
    renderer.hooks.draw_scene = hook_draw;
    renderer.hooks.view_resize = hook_view_resize;
    scene.started = true;
    return ERR_OK;
}

void scene_shutdown(SceneState* state) {
    SceneState& scene = *state;
    if (!scene.started) return;
    // Hooks that another scene has taken over since are left alone.
    if (renderer.hooks.draw_scene == hook_draw && renderer.hooks.user == state) {
        renderer.hooks.user = nullptr;
        renderer.hooks.follow = nullptr;
        renderer.hooks.draw_scene = nullptr;
        renderer.hooks.view_resize = nullptr;
    }
    meshes_clear(scene);
    scene.meshes.free();
    sky_cells_free(&scene.sky_cells);
    sorted_pictures_free(&scene.pictures);
    std::free(scene.marks.positions);
    scene.marks = KuskiMarks{};
    // These are only pointers to textures; they are dropped here, not destroyed.
    scene.textures = SceneTextures{};
    scene.parts[0] = scene.parts[1] = BikePartSet{};
    scene.followed = nullptr;
    scene.started = false;
}

void scene_set_cvars(SceneState* scene, const CvarValues* cvars) { scene->cvars = cvars; }

// Runs before scene_draw in each frame. A spied player wins over everything, then the game's mode
// decides. The result points into the game's or the online record, so it is worked out anew every
// frame rather than kept.
void scene_follow(SceneState* state) {
    SceneState& scene = *state;
    scene.followed = nullptr;
    scene.second_apples = nullptr;
    const SceneOnline& on = scene.online;
    if (on.spied) {
        const uint8_t* apples = nullptr;
        if (const BikeState* s = on.spied(on.user, &apples)) {
            scene.followed = s;
            scene.second_apples = apples;
            return;
        }
    }
    // With no followed bike, play drawing centres on the level's start. The editor brings its own
    // camera.
    if (!scene.game || scene.editor.level) return;
    const Game& g = *scene.game;
    switch (g.mode) {
        case GAME_MODE_REPLAY:
            scene.followed = &g.a->play_state;
            break;
        case GAME_MODE_MERGE:
            scene.followed = &game_viewed_replay(&g).play_state;
            break;
        case GAME_MODE_PLAY:
        case GAME_MODE_GHOST:
        // The free camera is steered through the live state too, though draw_kuskis draws no bike
        // for it.
        case GAME_MODE_FREE_CAMERA:
            scene.followed = &g.live;
            if (on.own_apple_set) scene.second_apples = on.own_apple_set(on.user);
            break;
        default:
            break;
    }
}

void scene_draw(SceneState* state) {
    SceneState& scene = *state;
    // Runs before anything is read from the editor, because it gets the view record itself and may
    // change the level, camera or revision used below.
    if (scene.editor.level && scene.editor.prepare) scene.editor.prepare(scene.editor.user, &scene.editor);
    const SceneEditorView& ed = scene.editor;
    const bool editing = ed.level != nullptr;
    Game* game = scene.game;
    // The change flags stay set here, so pending rebuilds happen on the first frame that has a
    // level again.
    if (!editing && (!game || !game->level_loaded)) {
        renderer_clear_grey();
        return;
    }
    const LevelFile& level = shown_level(scene);
    const CvarValues& c = cv(scene);
    // Entering or leaving the editor counts as a level change, because the meshes on hand belong
    // to the other level. The editor reports edits by a revision number, the game by a flag.
    bool level_changed = scene.level_changed || editing != scene.drawn_editor;
    level_changed = level_changed || (editing ? ed.revision != scene.drawn_revision : game->level_changed);
    // Pack before level: rebuild_level looks its pictures up in the pack, so that must already be
    // the new one.
    if (scene.pack_changed || pack_state.pack_changed) {
        resolve_pack(scene, level_changed);
        scene.pack_changed = false;
        pack_state.pack_changed = false;
    }
    if (level_changed) {
        rebuild_level(scene, level);
        scene.level_changed = false;
        scene.drawn_editor = editing;
        scene.drawn_revision = ed.revision;
        // Only the game's own flag is cleared, and only after its level was built. While the
        // editor shows its level, the flag waits.
        if (!editing) game_clear_level_changed(game);
    }
    if (editing) {
        draw_editor_view(scene);
        return;
    }
    const Game& g = *game;

    // `zoom` is held by the game controller, which the zoom keys change.
    const float zoom = scene_zoom(g.settings->zoom, c.autozoom != 0, scene.view.width, scene.view.height);
    FixedVec2 centre = scene.followed ? FixedVec2{scene.followed->body.x, scene.followed->body.y}
                                      : level.start;
    // The camera offsets are in world units and also shift the view when no bike is followed.
    centre.x += fixed_from_double(double(c.camoffx));
    centre.y += fixed_from_double(double(c.camoffy));
    scene_view_update(scene.view, centre, zoom);
    scene.marks.count = 0;

    const SceneTextures& tex = scene.textures;
    const Texture* sky;
    bool stretched = false;
    // First match wins: plain colour, the pack's sky if forced, the level's own, then the pack's.
    // The white texture takes its colour from the tint alone.
    if (c.solidsky) {
        sky = &renderer.white;
    } else if (c.defsky) {
        sky = tex.sky;
        stretched = true;
    } else if (scene.pictures.level_sky) {
        sky = scene.pictures.level_sky;
        stretched = tex.sky && sky->name == tex.sky->name;
    } else {
        sky = tex.sky;
    }
    const Texture* ground;
    if (c.solidground) {
        ground = &renderer.white;
    } else if (c.defground || !scene.pictures.level_ground) {
        ground = tex.ground;
    } else {
        ground = scene.pictures.level_ground;
    }
    draw_sky_and_ground(scene, or_missing(sky), stretched, or_missing(ground));

    const SortedPictures& pics = scene.pictures;
    const PictureDrawSettings ps{c.zoomtex != 0};
    const SceneOverlays& ov = scene.overlays;
    if (c.pics) pictures_draw(pics, 0, pics.far_end, scene.view, ps);
    if (c.grass && ov.grass_draw) ov.grass_draw(ov.user, scene.view);
    // Grass drawing may leave another program in use.
    program_use(&renderer.default_prog.program);
    if (c.pics) pictures_draw(pics, pics.far_end, pics.middle_end, scene.view, ps);
    draw_objects(scene, level);
    // picsbg decides whether the nearest pictures go under the bikes, here, or over them, after
    // draw_kuskis. One of the two runs, never both.
    if (c.pics && c.picsbg) pictures_draw(pics, pics.middle_end, pics.order.size(), scene.view, ps);
    const Mat4 identity = mat4_identity();
    // Objects leave the texture matrix on their last animation frame, which would shift whatever
    // is drawn next with this program.
    uniform_update(renderer.default_prog.texmat, identity.m);
    draw_kuskis(scene, g);
    if (c.pics && !c.picsbg) pictures_draw(pics, pics.middle_end, pics.order.size(), scene.view, ps);
    uniform_update(renderer.default_prog.texmat, identity.m);
    if (c.timer && ov.timer_draw) ov.timer_draw(ov.user, scene.view, scene.followed);
    program_use(&renderer.default_prog.program);
    const float white[4] = {1, 1, 1, 1};
    // Undoes the last tint, so the user interface drawn after the scene starts from white.
    set_tint(white, true);
}
