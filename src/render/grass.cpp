/*
 * Draws grass along the level's polygons as a row of textured quads. grass_pieces_build turns
 * matching pictures of the active pack into pieces with edge masks, and grass_lines_build turns
 * each polygon marked as grass into a line. grass_draw then walks the visible lines, placing one
 * quad per step. The steps share the global grass record, and the scene reaches them through the
 * hooks installed at the end.
 */
#include "render/grass.h"

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "console/cvar_table.h"
#include "render/gl_state.h"
#include "render/pack.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "render/scene_settings.h"
#include "sim/level_file.h"

// Owns the edge masks, the lines and the scratch buffer. The fill and each piece's picture are
// borrowed from the pack, so the pieces must be rebuilt when its entries go away.
GrassState grass;

namespace {

// Pixels per world unit: a quad 96 pixels wide spans 2 units.
constexpr float UNIT_PIXELS = 48.0f;
constexpr float GRASS_DEPTH = -0.85f;
// The quad reaches this far above the piece's own band.
constexpr float QUAD_EXTRA_PX = 9.0f;

// Slots past piece_count hold no texture, because piece_make destroys its mask when the upload
// fails.
void pieces_clear() {
    for (int i = 0; i < grass.piece_count; ++i) texture_destroy(grass.pieces[i].edge_mask);
    for (GrassPiece& p : grass.pieces) p = GrassPiece{};
    grass.piece_count = 0;
}

void lines_clear() {
    for (uint64_t i = 0; i < grass.line_count; ++i) grass_line_free(grass.lines[i]);
    std::free(grass.lines);
    grass.lines = nullptr;
    grass.line_count = 0;
}

// The buffer only grows, so one allocation can serve many pictures. When realloc fails the old
// block and its recorded size stay valid.
bool scratch_reserve(uint64_t bytes) {
    if (bytes <= grass.scratch_bytes) return true;
    void* p = std::realloc(grass.scratch, size_t(bytes));
    if (!p) return false;
    grass.scratch = static_cast<uint8_t*>(p);
    grass.scratch_bytes = bytes;
    return true;
}

// The mask goes into the second half of the scratch buffer, the picture's
// pixels are in the first.
bool piece_make(GrassPiece& piece, PictureEntry& entry, int32_t rise_px) {
    Texture& picture = entry.texture;
    if (picture.name == 0 || picture.width == 0 || picture.height == 0) return false;
    // Four bytes per RGBA pixel: a 64x64 picture takes 16384 bytes, and 32768 with its mask.
    const uint64_t bytes = uint64_t(picture.width) * picture.height * 4;
    if (!scratch_reserve(bytes * 2)) {
        log_error("memory");
        return false;
    }
    // This changes the pack's own texture. Clamping matters because grass_draw scales texture
    // coordinates past 1, where GL_REPEAT would bring in the opposite edge.
    texture_set_wrap(picture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    texture_read_rgba(picture, grass.scratch);
    uint8_t* mask = grass.scratch + bytes;
    grass_edge_mask(grass.scratch, mask, picture.width, picture.height);
    if (texture_upload(piece.edge_mask, mask, picture.width, picture.height, GL_RGBA, GL_RGBA) > 0) {
        texture_destroy(piece.edge_mask);
        return false;
    }
    texture_set_filter(piece.edge_mask, false, false);
    texture_set_wrap(piece.edge_mask, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    piece.picture = &picture;
    grass_piece_set_size(piece, int32_t(picture.width), int32_t(picture.height), rise_px);
    return true;
}

struct PieceQuad {
    float w_px, h_px, t_px;
    double base;  // world units
};

// With zoomgrass the sizes are used as they are. Otherwise width and picture height are divided by
// zoom, but of the quad's height only the base part is: height 20, base 4 and zoom 2 give (20 + 9
// - 4) + 4 / 2 = 27.
PieceQuad piece_quad(const GrassPiece& p, bool zoomgrass, float zoom) {
    PieceQuad q;
    if (zoomgrass) {
        q.w_px = float(p.width_px);
        q.h_px = float(p.height_px) + QUAD_EXTRA_PX;
        q.t_px = float(p.picture_height);
        q.base = fixed_to_double(p.base);
    } else {
        q.w_px = float(p.width_px) / zoom;
        q.t_px = float(p.picture_height) / zoom;
        q.h_px = (float(p.height_px) + QUAD_EXTRA_PX - p.base_px) + p.base_px / zoom;
        q.base = fixed_to_double(p.base) / double(zoom);
    }
    return q;
}

// Tests the line's box against the view rectangle, both relative to the centre. With a half extent
// of 10, a box starting at -14 and 3 wide ends at -11 and is skipped; one that just touches the
// edge is kept.
bool line_visible(const GrassLine& line, const SceneView& v, const Fixed centre[2]) {
    const Fixed x = line.min_x - centre[0];
    const Fixed y = line.min_y - centre[1];
    if (x > v.half_extent_fixed[0] || x + line.width < -v.half_extent_fixed[0]) return false;
    if (y > v.half_extent_fixed[1] || y + line.height < -v.half_extent_fixed[1]) return false;
    return true;
}

}  // namespace

void grass_pieces_build() {
    pieces_clear();
    grass.fill = pack_find("qgrass");
    PictureTable* pack = pack_state.active_pack;
    if (!pack) return;
    for (int32_t i = 0; i < pack->count && grass.piece_count < GRASS_PIECES_MAX; ++i) {
        PictureEntry& entry = pack->entries[i];
        // The extra zero byte ends a name that fills its whole field.
        char name[PICTURE_NAME_SIZE + 1] = {};
        std::memcpy(name, entry.name, PICTURE_NAME_SIZE);
        int32_t rise_px = 0;
        if (!grass_piece_rise(name, &rise_px)) continue;
        // The count moves only on success, so a failed slot is reused and the pieces stay
        // contiguous.
        if (piece_make(grass.pieces[grass.piece_count], entry, rise_px)) ++grass.piece_count;
    }
}

void grass_lines_build(const LevelFile& level) {
    lines_clear();
    uint64_t count = 0;
    // Counts with the same test as the filling loop below; if the two differed, k could run past
    // the array.
    for (uint64_t i = 0; i < level_polygon_count(level); ++i) count += level_polygon(level, i)->grass != 0;
    if (count == 0) return;
    grass.lines = static_cast<GrassLine*>(std::calloc(size_t(count), sizeof(GrassLine)));
    if (!grass.lines) {
        log_error("memory");
        return;
    }
    grass.line_count = count;
    uint64_t k = 0;
    for (uint64_t i = 0; i < level_polygon_count(level); ++i) {
        const LevelPolygon& p = *level_polygon(level, i);
        if (!p.grass) continue;
        GrassLine& line = grass.lines[k++];
        line = GrassLine{};
        if (grass_line_build(line, polygon_vertex(p, 0), size_t(polygon_vertex_count(p))) > 0) {
            log_error("memory");
        }
    }
}

void grass_draw(const SceneView& v, const CvarValues* cvars) {
    grass.pieces_drawn = 0;
    if (!grass.fill || grass.piece_count == 0 || grass.line_count == 0) return;
    const CvarValues& c = cvars ? *cvars : cvar_defaults();
    const bool zoomgrass = c.zoomgrass != 0;
    // Must come before the walk, which reads these same pieces.
    grass_pieces_scale(grass.pieces, grass.piece_count, zoomgrass, v.zoom);

    GrassProgram& prog = renderer.grass_prog;
    gl_set_blend(true);
    // The quads share one depth, so with depth writes on, an overlapping neighbour would fail
    // GL_LESS against the one before it.
    gl_set_depth_mask(false);
    gl_set_depth_test(true);
    gl_set_depth_func(GL_LESS);
    program_use(&prog.program);

    const double p = double(v.pixel_size);
    const Fixed centre[2] = {fixed_from_double(double(v.snapped_center[0])),
                             fixed_from_double(double(v.snapped_center[1]))};
    const float fill_w = float(grass.fill->width ? grass.fill->width : 1);
    const float fill_h = float(grass.fill->height ? grass.fill->height : 1);
    const float fill_zoom = c.zoomgrasstex ? 1.0f : v.zoom;
    texture_bind(grass.fill, 1);
    for (uint64_t li = 0; li < grass.line_count; ++li) {
        const GrassLine& line = grass.lines[li];
        if (line.point_count == 0 || !line_visible(line, v, centre)) continue;
        GrassWalk walk = grass_walk_start(line);
        GrassStep step;
        while (grass_walk_next(walk, line, grass.pieces, grass.piece_count, &step)) {
            const GrassPiece& piece = grass.pieces[step.piece];
            const PieceQuad q = piece_quad(piece, zoomgrass, v.zoom);
            const double x = fixed_to_double(step.x);
            // Rounding happens in world space and the centre is subtracted afterwards in double,
            // so float only has to hold the small view-relative offset.
            const double rx = scene_round_to_pixel(x, p);
            const double ry = scene_round_to_pixel(fixed_to_double(step.y) - q.base, p);
            const float X = float(rx - double(v.snapped_center[0]));
            const float Y = float(ry - double(v.snapped_center[1]));
            if (X > v.half_extent[0]) break;  // the rest of the line is further right
            // Left, above or below the view only this piece is skipped, since later ones may still
            // come into view.
            if (X + q.w_px / UNIT_PIXELS < -v.half_extent[0] || Y > v.half_extent[1] ||
                Y + q.h_px / UNIT_PIXELS < -v.half_extent[1]) {
                continue;
            }
            // Rounding moved the piece by up to half a pixel; stretch it over
            // the gap that leaves to its neighbour.
            const float f = float(1.0 + 4.0 * (x - rx));
            Mat4 m = v.centered_matrix;
            mat4_translate3(m, X, Y, GRASS_DEPTH);
            mat4_scale2(m, q.w_px / UNIT_PIXELS * f, q.h_px / UNIT_PIXELS);
            uniform_update(prog.mat, m.m);
            Mat4 t = mat4_identity();
            // The factor f widens the coordinates along with the quad, so the picture keeps its
            // scale. A quad 29 pixels high over a 20 pixel picture runs to 1.45, and the part past
            // 1 repeats the border row.
            mat4_scale2(t, f, (q.h_px / UNIT_PIXELS) / (q.t_px / UNIT_PIXELS));
            uniform_update(prog.texmat, t.m);
            // The fill is anchored to the world, so it runs on across pieces.
            Mat4 t2 = mat4_identity();
            // The w_px and h_px here cancel those dividing the offsets below, so the fill's
            // position does not depend on the piece's size.
            mat4_scale2(t2, q.w_px / fill_w * fill_zoom, q.h_px / fill_h * fill_zoom);
            mat4_translate2(t2, float(rx * UNIT_PIXELS / q.w_px), float(ry * UNIT_PIXELS / q.h_px));
            uniform_update(prog.texmat2, t2.m);
            texture_bind(&piece.edge_mask, 0);
            texture_bind(piece.picture, 2);
            unit_quad_draw(pack_state.quad);
            ++grass.pieces_drawn;
        }
    }
    // Blending and the depth test stay on. The depth mask has to return to true because GL's depth
    // clear obeys it too.
    program_use(&renderer.default_prog.program);
    gl_set_depth_mask(true);
    gl_set_depth_func(GL_LESS);
}

// Needs the GL context still current, as clearing the pieces deletes textures. Resetting the
// pointers and sizes lets a later build start afresh.
void grass_shutdown() {
    pieces_clear();
    lines_clear();
    grass.fill = nullptr;
    std::free(grass.scratch);
    grass.scratch = nullptr;
    grass.scratch_bytes = 0;
}

namespace {

void hook_pieces(void*) { grass_pieces_build(); }
void hook_lines(void*, const LevelFile& level) { grass_lines_build(level); }
void hook_draw(void* user, const SceneView& view) { grass_draw(view, static_cast<const SceneState*>(user)->cvars); }

}  // namespace

// The hooks keep a plain pointer to the scene, so it must outlive them. hook_draw reads cvars
// through it on each draw, so a changed pointer takes effect at once.
void grass_hooks_install(SceneState* scene) {
    SceneOverlays& o = scene->overlays;
    o.user = scene;
    o.grass_pieces_build = hook_pieces;
    o.grass_lines_build = hook_lines;
    o.grass_draw = hook_draw;
}
