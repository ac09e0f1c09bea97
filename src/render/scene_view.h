// The camera of one frame: where the scene is centred, how far it is zoomed,
// what part of the world is visible, and the matrices that map world units
// (y up, 48 pixels per unit at zoom 1) onto the window.
#pragma once
#include <cstdint>

#include "render/mat4.h"
#include "base/fixed.h"

struct SceneView {
    float width_f = 0, height_f = 0;  // screen size in pixels
    int32_t width = 0, height = 0;
    float zoom = 1, inv_zoom = 1;
    float pixels_per_unit = 48;
    float pixel_size = 1.0f / 48;  // world units per screen pixel
    FixedVec2 center{};
    float center_f[2] = {};
    float snapped_center[2] = {};  // the centre on the pixel grid
    float half_extent[2] = {};     // half the visible width and height, world units
    Fixed half_extent_fixed[2] = {};
    Mat4 screen_projection{};    // pixels, y up
    Mat4 world_matrix{};         // world units
    Mat4 snapped_world_matrix{};  // world units, centred on the snapped centre
    Mat4 centered_matrix{};      // world units relative to the camera centre
};

// The screen size, the visible extent at the current zoom, and the y-up
// screen projection.
void scene_view_resize(SceneView& view, int width, int height);
// Everything else, for a new centre and zoom.
void scene_view_update(SceneView& view, FixedVec2 center, float zoom);

// The camera zoom: the `zoom` setting, times min(width/640, height/480)
// with `autozoom`.
float scene_zoom(float zoom, bool autozoom, int width, int height);

// Floors v + half to the grid of `step` (rounds to the nearest grid line).
float scene_snap(float v, float step, float half);
// floor((v + p/2) / p) x p: a world position on the view's pixel grid.
double scene_round_to_pixel(double v, double pixel_size);
// a - b, subtracted exactly and then made a float.
inline float fixed_delta(Fixed a, Fixed b) { return float(fixed_to_double(a - b)); }
