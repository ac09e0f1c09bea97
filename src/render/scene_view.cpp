/*
 * Computes the camera values and matrices for a frame. scene_view_resize stores the window size
 * and projection, and scene_view_update combines them with a centre and zoom, so the size must be
 * set before the first update. Both refresh the visible extent, since it depends on size and zoom
 * alike.
 */
#include "render/scene_view.h"

#include <cmath>

namespace {

constexpr float UNIT_PIXELS = 48.0f;
// Shifts every world draw by a fraction of a pixel so that edges on the pixel
// grid fall inside pixels instead of on their borders.
constexpr float PIXEL_BIAS = 0.375f;

void set_half_extent(SceneView& v) {
    // 96 is twice the 48 pixels of a unit, which gives half the width: 960 pixels at zoom 1 show
    // 10 units to each side.
    const float q = (1.0f / v.zoom) / 96.0f;
    v.half_extent[0] = q * v.width_f;
    v.half_extent[1] = q * v.height_f;
    // Fixed values carry 32 fraction bits, hence the factor 2^32.
    v.half_extent_fixed[0] = Fixed{int64_t(double(v.half_extent[0]) * 4294967296.0)};
    v.half_extent_fixed[1] = Fixed{int64_t(double(v.half_extent[1]) * 4294967296.0)};
}

// projection x T(w/2 + bias, h/2 + bias) x S(48 zoom): the common head of the
// world matrices.
Mat4 centred_head(const SceneView& v) {
    Mat4 m = v.screen_projection;
    mat4_translate2(m, v.width_f / 2 + PIXEL_BIAS, v.height_f / 2 + PIXEL_BIAS);
    mat4_scale2(m, UNIT_PIXELS * v.zoom, UNIT_PIXELS * v.zoom);
    return m;
}

}  // namespace

float scene_zoom(float zoom, bool autozoom, int width, int height) {
    // The smaller ratio is used so that the 640 by 480 area still fits: 1280 by 720 gives min(2,
    // 1.5) = 1.5.
    if (!autozoom) return zoom;
    const float a = float(width) / 640.0f, b = float(height) / 480.0f;
    return zoom * (a < b ? a : b);
}

float scene_snap(float v, float step, float half) {
    const float shifted = v + half;
    float snapped = shifted - std::fmod(shifted, step);
    // fmod truncates toward zero, so a negative value between two grid lines would land on the
    // upper one: -0.25 with step 1 gives 0, and this makes it -1.
    if (shifted < 0) snapped -= step;
    return snapped;
}

double scene_round_to_pixel(double v, double pixel_size) {
    return std::floor((v + pixel_size / 2) / pixel_size) * pixel_size;
}

void scene_view_resize(SceneView& view, int width, int height) {
    view.width = width > 0 ? width : 0;
    view.height = height > 0 ? height : 0;
    view.width_f = float(view.width);
    view.height_f = float(view.height);
    set_half_extent(view);
    // A minimised window still gets a usable matrix.
    mat4_ortho(view.screen_projection, 0, view.width > 0 ? view.width_f : 1, 0,
               view.height > 0 ? view.height_f : 1, -1, 1);
}

void scene_view_update(SceneView& view, FixedVec2 center, float zoom) {
    SceneView& v = view;
    // A zoom of zero or less becomes 1, since the zoom is a divisor below.
    v.zoom = zoom > 0 ? zoom : 1;
    v.inv_zoom = 1 / v.zoom;
    v.pixels_per_unit = UNIT_PIXELS * v.zoom;
    v.pixel_size = (1.0f / UNIT_PIXELS) / v.zoom;
    // Half a screen pixel in world units, which makes scene_snap round to the nearest pixel.
    const float q = (1.0f / v.zoom) / 96.0f;
    v.center = center;
    v.center_f[0] = float(fixed_to_double(center.x));
    v.center_f[1] = float(fixed_to_double(center.y));
    for (int i = 0; i < 2; ++i) v.snapped_center[i] = scene_snap(v.center_f[i], v.pixel_size, q);
    set_half_extent(v);

    v.centered_matrix = centred_head(v);
    // This matrix follows the exact centre, so it can move by parts of a pixel; the snapped one
    // below moves in whole pixels.
    v.world_matrix = v.centered_matrix;
    mat4_translate2(v.world_matrix, -v.center_f[0], -v.center_f[1]);
    mat4_translate2(v.world_matrix, v.pixel_size / 2, v.pixel_size / 2);
    v.snapped_world_matrix = v.centered_matrix;
    mat4_translate2(v.snapped_world_matrix, -v.snapped_center[0], -v.snapped_center[1]);
}
