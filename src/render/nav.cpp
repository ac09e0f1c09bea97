#include "render/nav.h"

#include <epoxy/gl.h>

#include "console/cvar_table.h"
#include "render/fonts.h"
#include "render/gl_check.h"
#include "render/gl_state.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "render/scene_settings.h"
#include "render/scene_view.h"
#include "sim/bike.h"
#include "sim/level_file.h"

namespace {

constexpr float PIXEL_BIAS = 0.375f;
// Over the screen, the ground quad lies behind the open space's meshes
// (drawn at depth 0 of the view's projection, window depth 0.5), and both
// in front of the scene's sky and ground (window depths 0.9 and 0.95).
constexpr float NAV_GROUND_DEPTH = -0.5f;

// Half the view in world units, used for culling: 800 pixels at 10 pixels per unit give 40. It
// depends on size and zoom, so both update paths call it.
void set_half_extent(NavView& v) {
    v.half_extent[0] = float(v.size[0]) * 0.5f / v.pixels_per_unit;
    v.half_extent[1] = float(v.size[1]) * 0.5f / v.pixels_per_unit;
}

Fixed snap(Fixed v, double pixel_size) { return fixed_from_double(scene_round_to_pixel(fixed_to_double(v), pixel_size)); }

// A null array counts as no bits set. Index 10 is bit 2 of byte 1; the remainder keeps the byte
// within 32, so index 256 wraps round to bit 0.
bool apple_bit(const uint8_t* bits, unsigned index) { return bits && (bits[(index / 8) % 32] >> (index % 8)) & 1; }

struct MarkerDraw {
    const NavView& view;
    const Texture* texture;
    float size;  // world units

    void at(FixedVec2 p, const float colour[4]) const {
        const double ps = double(view.pixel_size);
        // The subtraction is done in fixed point, before the conversion to float, so precision
        // does not drop far from the origin.
        const float x = float(fixed_to_double(snap(p.x, ps) - view.center_fixed.x));
        const float y = float(fixed_to_double(snap(p.y, ps) - view.center_fixed.y));
        Mat4 m = view.centered_matrix;
        mat4_translate2(m, x, y);
        mat4_scale2(m, size, size);
        // The last call acts on the quad first: it is centred on its own middle, then scaled, then
        // moved to the point.
        mat4_translate2(m, -0.5f, -0.5f);
        set_tint(colour, false);
        uniform_update(renderer.default_prog.mat, m.m);
        texture_bind(texture, 0);
        unit_quad_draw(font_manager.quad);
    }
};

}  // namespace

void nav_view_resize(NavView& v, int width, int height) {
    v.size[0] = width > 0 ? width : 0;
    v.size[1] = height > 0 ? height : 0;
    // An empty side is projected as 1 wide, since a zero extent would divide by zero.
    mat4_ortho(v.projection, 0, v.size[0] > 0 ? float(v.size[0]) : 1, 0, v.size[1] > 0 ? float(v.size[1]) : 1, -1,
               1);
    set_half_extent(v);
}

void nav_view_update(NavView& v, FixedVec2 center, float zoom) {
    // A zoom of zero, below zero or NaN falls back to 1, which keeps the divisions by the scale
    // finite.
    v.zoom = zoom > 0 ? zoom : 1;
    v.pixels_per_unit = NAV_PIXELS_PER_UNIT * v.zoom;
    v.pixel_size = 1 / (NAV_PIXELS_PER_UNIT * v.zoom);
    const double ps = double(v.pixel_size);
    v.center_fixed = FixedVec2{snap(center.x, ps), snap(center.y, ps)};
    v.center[0] = float(fixed_to_double(v.center_fixed.x));
    v.center[1] = float(fixed_to_double(v.center_fixed.y));
    set_half_extent(v);
    v.centered_matrix = v.projection;
    // The shift comes before the scale in the chain, so the half size and the bias are in pixels,
    // not world units.
    mat4_translate2(v.centered_matrix, float(v.size[0]) / 2 + PIXEL_BIAS, float(v.size[1]) / 2 + PIXEL_BIAS);
    mat4_scale2(v.centered_matrix, v.pixels_per_unit, v.pixels_per_unit);
}

int32_t nav_marker_pixels(int32_t texture_width, int navobjsize) {
    // The size doubles at every second step: 1 and 2 keep the texture width, 3 and 4 double it, 5
    // and 6 make it four times as wide. The shift stops at 8.
    const int steps = navobjsize > 1 ? (navobjsize - 1) / 2 : 0;
    return texture_width << (steps < 8 ? steps : 8);
}

const Texture* nav_marker_texture(int navobjsize) {
    return navobjsize % 2 ? &font_manager.navobj_odd : &font_manager.navobj_even;
}

void nav_draw(const LevelFile& level, const Array<LevelMesh>& meshes, const BikeState* followed, const NavView& v,
              bool draw_own, const uint8_t* second_apples, const FixedVec2* marks, uint32_t mark_count,
              const CvarValues* settings, NavBackground background) {
    const CvarValues& c = settings ? *settings : cvar_defaults();
    DefaultProgram& prog = renderer.default_prog;
    const bool over = background == NAV_BACKGROUND_OVER;
    if (over) {
        // The first sky triangle over a pixel passes and any other, and the
        // ground behind, do not. The depth buffer is not cleared first: the
        // scene leaves only its sky and ground planes in it, both behind
        // the map's two depths.
        gl_set_depth_mask(true);
        gl_set_depth_test(true);
        gl_set_depth_func(GL_LESS);
    } else {
        const float* g = c.navgroundcol;
        gl_set_clear_color(g[0] * g[3], g[1] * g[3], g[2] * g[3], g[3]);
        GL_CALL(glClear(GL_COLOR_BUFFER_BIT));
        gl_set_depth_test(false);
    }
    gl_set_blend(true);
    program_use(&prog.program);
    const Mat4 identity = mat4_identity();
    uniform_update(prog.texmat, identity.m);

    // The open space replaces the ground colour, alpha and all: in an area
    // of its own by writing over it, over the screen by each pixel taking
    // one of the two colours.
    Mat4 m = v.centered_matrix;
    mat4_translate2(m, -v.center[0], -v.center[1]);
    uniform_update(prog.mat, m.m);
    set_tint(c.navskycol, false);
    texture_bind(&renderer.white, 0);
    if (!over) GL_CALL(glBlendFunc(GL_ONE, GL_ZERO));
    for (uint64_t i = 0; i < meshes.size(); ++i) {
        const LevelMesh& mesh = meshes[i];
        const float x = mesh.bbox_min[0] - v.center[0];
        const float y = mesh.bbox_min[1] - v.center[1];
        if (x > v.half_extent[0] || x + mesh.bbox_size[0] < -v.half_extent[0]) continue;
        if (y > v.half_extent[1] || y + mesh.bbox_size[1] < -v.half_extent[1]) continue;
        vertex_array_draw(mesh.array, mesh.primitive);
    }
    if (over) {
        // The ground colour over the whole area, behind the open space.
        m = v.projection;
        mat4_translate3(m, 0, 0, NAV_GROUND_DEPTH);
        mat4_scale2(m, float(v.size[0]), float(v.size[1]));
        uniform_update(prog.mat, m.m);
        set_tint(c.navgroundcol, false);
        unit_quad_draw(font_manager.quad);
        gl_set_depth_test(false);
    } else {
        GL_CALL(glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA));
    }

    const Texture* texture = nav_marker_texture(c.navobjsize);
    const MarkerDraw marker{v, texture, float(nav_marker_pixels(int32_t(texture->width), c.navobjsize)) * v.pixel_size};
    const uint8_t* taken = followed ? followed->apple_bits : nullptr;
    const uint64_t objects = level_object_count(level);
    for (uint64_t i = 0; i < objects; ++i) {
        const LevelObject& o = *level_object(level, i);
        if (o.type != OBJECT_APPLE || apple_bit(taken, o.apple_index)) continue;
        marker.at(o.pos, apple_bit(second_apples, o.apple_index) ? c.navtapplecol : c.navapplecol);
    }
    for (uint64_t i = 0; i < objects; ++i) {
        const LevelObject& o = *level_object(level, i);
        if (o.type == OBJECT_KILLER) marker.at(o.pos, c.navkillercol);
    }
    if (!second_apples) {
        for (uint64_t i = 0; i < objects; ++i) {
            const LevelObject& o = *level_object(level, i);
            if (o.type == OBJECT_FLOWER) marker.at(o.pos, c.navflowercol);
        }
    }
    for (uint32_t i = 0; marks && i < mark_count; ++i) marker.at(marks[i], c.navspycol);
    if (followed && draw_own) marker.at(FixedVec2{followed->body.x, followed->body.y}, c.navkuskicol);
}
