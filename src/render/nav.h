// The navigator: a small map of the level around the followed bike, drawn
// into an area of its own (a render target, or a rectangle of the screen
// that the caller has made the viewport and scissor box). The level's open
// space is cut out of a ground-coloured background, and apples, killers, the
// exit and the kuskis are coloured markers of a fixed pixel size.
#pragma once
#include <cstdint>

#include "base/array.h"
#include "base/fixed.h"
#include "render/mat4.h"

struct BikeState;
struct CvarValues;
struct LevelFile;
struct LevelMesh;
struct Texture;

// 4.8 pixels a world unit at navzoom 1: a tenth of the scene's scale.
constexpr float NAV_PIXELS_PER_UNIT = 4.8f;

struct NavView {
    int32_t size[2] = {};  // width and height of the area, pixels
    Mat4 projection{};     // pixels, y up
    float half_extent[2] = {};  // world units
    float zoom = 1;
    float pixels_per_unit = NAV_PIXELS_PER_UNIT;
    float pixel_size = 1 / NAV_PIXELS_PER_UNIT;
    FixedVec2 center_fixed{};  // on the pixel grid
    float center[2] = {};
    Mat4 centered_matrix{};  // world units relative to the centre
};

void nav_view_resize(NavView& view, int width, int height);
// Every frame: centre on the followed bike at the navzoom zoom.
void nav_view_update(NavView& view, FixedVec2 center, float zoom);

// The pixel width of a marker: the texture's width, doubled for every two
// steps of navobjsize (1 and 2 as they are, 3 and 4 twice, 5 and 6 four times).
int32_t nav_marker_pixels(int32_t texture_width, int navobjsize);
// The marker texture for a navobjsize: odd sizes the odd-width one.
const Texture* nav_marker_texture(int navobjsize);

// Where the map's background goes: an area of its own, cleared to the
// ground colour with the open space replacing it (a render target that is
// then drawn over the screen), or straight over what the screen holds
// there, giving the same pixels as that target drawn over them would
// (premultiplied alpha). Over the screen, the depth buffer inside the
// scissor box is used to tell open space from ground and left changed; it
// must hold nothing nearer than window depth 0.75 there (the scene's sky
// and ground lie behind that).
enum NavBackground : int {
    NAV_BACKGROUND_CLEARED = 0,
    NAV_BACKGROUND_OVER = 1,
};

// Draws the navigator into the current viewport, which must be the view's
// size (with the scissor box on it for NAV_BACKGROUND_OVER). meshes are the scene's level meshes (LevelMesh); followed may be null
// (then every apple shows); draw_own adds the followed bike's own marker;
// second_apples (32 bytes of apple bits, or null) tints the apples it holds
// and hides the exit; marks are the other kuskis drawn this frame. Colours
// and sizes come from the settings (null: the defaults).
void nav_draw(const LevelFile& level, const Array<LevelMesh>& meshes, const BikeState* followed, const NavView& view,
              bool draw_own, const uint8_t* second_apples, const FixedVec2* marks, uint32_t mark_count,
              const CvarValues* settings, NavBackground background = NAV_BACKGROUND_CLEARED);
