/*
 * Orders a level's pictures by distance, resolves the names they carry to textures, and draws
 * index ranges of the sorted list as textured quads. The order and refs arrays are parallel:
 * sorted_pictures_build fills one and nulls the other, and sorted_pictures_resolve then fills the
 * refs by the same index, so it has to run after each build. The order array holds pointers got
 * from the level, not copies, so the list must not be used once those pictures have moved or gone.
 */
#include "render/scene_pictures.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "render/gl_state.h"
#include "render/pack.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "sim/level_file.h"

namespace {

constexpr float UNIT_PIXELS = 48.0f;
constexpr float PICTURE_DEPTH = -0.85f;

}  // namespace

// Copies up to 15 characters, stopping at a null or after `bytes`, so the terminator always fits.
// A 10-byte field with no null in it gives 10 characters, and one that starts with a null gives an
// empty string.
void picture_name(char (&out)[16], const char* field, int bytes) {
    int n = 0;
    while (n < bytes && n < 15 && field[n] != '\0') {
        out[n] = field[n];
        ++n;
    }
    out[n] = '\0';
}

ErrorCode sorted_pictures_init(SortedPictures* s) {
    *s = SortedPictures{};
    ErrorCode err = s->order.init(16);
    if (err <= 0) err = s->refs.init(16);
    // Errors are positive values. If either array fails, both are released, so a failed init
    // leaves nothing to free.
    if (err > 0) sorted_pictures_free(s);
    return err;
}

void sorted_pictures_free(SortedPictures* s) {
    s->order.free();
    s->refs.free();
    s->far_end = s->middle_end = 0;
}

ErrorCode sorted_pictures_build(SortedPictures* s, const LevelFile& level) {
    s->order.clear();
    s->refs.clear();
    s->far_end = s->middle_end = 0;
    const uint64_t n = level_picture_count(level);
    // On failure both arrays are emptied together, because resolve and draw index refs by
    // positions in order. The bounds are already zero by then.
    if (s->order.resize(n) > 0 || s->refs.resize(n) > 0) {
        log_error("memory");
        s->order.clear();
        s->refs.clear();
        return ERR_MEMORY;
    }
    auto** order = s->order.begin();
    // Listed last-first, then a stable sort by distance: among equal
    // distances the later picture of the level comes first.
    for (uint64_t i = 0; i < n; ++i) order[i] = level_picture(level, n - 1 - i);
    // Distances A 500, B 700, C 500 are listed as C, B, A and sorted to B, C, A. An unstable sort
    // could swap C and A, which changes what overlaps what.
    std::stable_sort(order, order + n, [](const LevelPicture* a, const LevelPicture* b) {
        return a->distance > b->distance;
    });
    // Both scans share one index, so the groups are [0, far_end), [far_end, middle_end) and
    // [middle_end, n). Distances 700, 600, 500, 499 give far_end 1 and middle_end 3.
    uint64_t i = 0;
    while (i < n && order[i]->distance > PICTURE_FAR_BEYOND) ++i;
    s->far_end = i;
    while (i < n && order[i]->distance >= PICTURE_NEAR_BELOW) ++i;
    s->middle_end = i;
    // Until resolve runs, null refs make pictures_draw skip the entries, so textures found for an
    // earlier level are not drawn here.
    std::fill(s->refs.begin(), s->refs.end(), LevelPictureRefs{});
    return ERR_OK;
}

void sorted_pictures_resolve(SortedPictures* s, const LevelFile& level,
                             const Texture* (*find)(const char* name)) {
    auto lookup = [find](const char* field, int bytes) -> const Texture* {
        char name[16];
        picture_name(name, field, bytes);
        // An empty name, or no find function, gives null without a lookup.
        return name[0] && find ? find(name) : nullptr;
    };
    for (uint64_t i = 0; i < s->order.size(); ++i) {
        const LevelPicture& p = *s->order[i];
        LevelPictureRefs& r = s->refs[i];
        r.picture = lookup(p.name, LEVEL_PICTURE_NAME_SIZE);
        r.texture = lookup(p.texture, LEVEL_PICTURE_NAME_SIZE);
        r.mask = lookup(p.mask, LEVEL_PICTURE_NAME_SIZE);
    }
    s->level_ground = lookup(level.ground_name, sizeof level.ground_name);
    s->level_sky = lookup(level.sky_name, sizeof level.sky_name);
}

void pictures_draw(const SortedPictures& s, uint64_t first, uint64_t last, const SceneView& view,
                   const PictureDrawSettings& settings) {
    // A `last` beyond the list is clamped, and an empty range returns before any GL state is
    // touched.
    if (last > s.order.size()) last = s.order.size();
    if (first >= last) return;
    PictProgram& prog = renderer.pict_prog;
    gl_set_blend(true);
    // Pictures share one depth and write none, so they overlap in list order and leave the depth
    // they are clipped against unchanged.
    gl_set_depth_mask(false);
    program_use(&prog.program);
    const Mat4 identity = mat4_identity();
    const double p = view.pixel_size;
    for (uint64_t i = first; i < last; ++i) {
        const LevelPicture& pic = *s.order[i];
        const LevelPictureRefs& r = s.refs[i];
        // A picture takes precedence over a mask and sets the size. Without a picture, the entry
        // needs both a mask and a texture.
        const Texture* shape = r.picture ? r.picture : r.mask;
        if (!shape || (!r.picture && !r.texture)) continue;
        const float width = float(shape->width) / UNIT_PIXELS;
        const float height = float(shape->height) / UNIT_PIXELS;
        // The position is rounded to the pixel grid and the snapped centre subtracted in double,
        // before narrowing to float, so little precision is lost far from the origin.
        const double rx = scene_round_to_pixel(fixed_to_double(pic.pos.x), p);
        const double ry = scene_round_to_pixel(fixed_to_double(pic.pos.y), p);
        const float x0 = float(rx - double(view.snapped_center[0]));
        const float top = float(ry - double(view.snapped_center[1]));
        // The position is the top left corner: the quad spans x0 to x0 + width and top - height to
        // top.
        if (x0 > view.half_extent[0] || x0 + width < -view.half_extent[0] ||
            top - height > view.half_extent[1] || top < -view.half_extent[1]) {
            continue;
        }
        Mat4 m = view.centered_matrix;
        mat4_translate3(m, x0, top - height, PICTURE_DEPTH);
        mat4_scale2(m, width, height);
        uniform_update(prog.mat, m.m);

        // The two depth tests are complements: against the same stored depth, a fragment passes
        // exactly one of them. The depth that tells ground from sky must therefore be in the
        // buffer before this call.
        switch (pic.clipping) {
            case CLIP_GROUND:
                gl_set_depth_test(true);
                gl_set_depth_func(GL_LESS);
                break;
            case CLIP_SKY:
                gl_set_depth_test(true);
                gl_set_depth_func(GL_GEQUAL);
                break;
            default:
                gl_set_depth_test(false);
                break;
        }

        if (r.picture) {
            uniform_update(prog.texmat, identity.m);
            // Unit 1 gets the picture too, so it does not keep the texture of an earlier masked
            // entry.
            texture_bind(r.picture, 0);
            texture_bind(r.picture, 1);
        } else {
            // The texture is anchored to the world, so it tiles seamlessly
            // across neighbouring masks.
            const float mw = float(r.mask->width), mh = float(r.mask->height);
            const float zoom = settings.zoomtex ? 1.0f : view.zoom;
            Mat4 t = identity;
            // The offset applies before the scale. With a 96-pixel mask, a 48-pixel texture and
            // zoom factor 1, the scale is 2: the right edge of a mask at x 0 and the left edge of
            // one at x 2 both get coordinate 2.
            mat4_scale2(t, mw / float(r.texture->width) * zoom, mh / float(r.texture->height) * zoom);
            mat4_translate2(t, float(rx * UNIT_PIXELS / mw), float((ry - height) * UNIT_PIXELS / mh));
            uniform_update(prog.texmat, t.m);
            texture_bind(r.mask, 0);
            texture_bind(r.texture, 1);
        }
        unit_quad_draw(pack_state.quad);
    }
    // Blending stays on and the depth test stays as the last drawn picture set it, so later
    // drawing must choose its own.
    program_use(&renderer.default_prog.program);
    gl_set_depth_mask(true);
    gl_set_depth_func(GL_LESS);
}
