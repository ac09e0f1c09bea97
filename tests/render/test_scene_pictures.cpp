// The sorted picture list, the camera arithmetic and the kuski marks.
#include <gtest/gtest.h>

#include <cmath>

#include "render/gl_texture.h"
#include "render/scene.h"
#include "render/scene_pictures.h"
#include "render/scene_view.h"
#include "scene_fixture.h"

namespace {

using scene_test::Level;

TEST(ScenePictures, SortedFarToNearWithGroupBounds) {
    Level level;
    // name encodes the level order; distances chosen at the group bounds.
    const int32_t distances[] = {499, 600, 601, 500, 700, 600, 1, 999};
    const char* names[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"};
    // The loop index doubles as x position and level order, so the expected names show how ties
    // are settled: p1 and p5 are both at 600, and p5 has to come out first.
    for (int i = 0; i < 8; ++i) level.picture(names[i], i, 0, distances[i], 0);
    SortedPictures s;
    ASSERT_LE(sorted_pictures_init(&s), 0);
    ASSERT_LE(sorted_pictures_build(&s, level.level), 0);
    // Largest first; equal distances: the later picture first.
    const char* expected[] = {"p7", "p4", "p2", "p5", "p1", "p3", "p0", "p6"};
    ASSERT_EQ(s.order.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(s.order[i]->name, expected[i]) << i;
    }
    // Both bounds are end indices, one past the group's last picture: order[0..3) is far,
    // order[3..6) is middle and the rest is near. So 601 is far while 600 is middle, and 500 is
    // still middle.
    EXPECT_EQ(s.far_end, 3u);     // 999, 700, 601
    EXPECT_EQ(s.middle_end, 6u);  // 600, 600, 500 are middle; 499 is near
    sorted_pictures_free(&s);
}

TEST(ScenePictures, EmptyGroupsAndNamesResolved) {
    Level level;
    level.picture("only", 0, 0, 400, 0);
    // At 450 this entry sorts ahead of "only" at 400, so it becomes refs[0]. Both lie below 500,
    // which leaves the far and middle groups empty and both bounds at 0.
    level.picture("", 0, 0, 450, 1, "stone", "maskbig");
    std::strncpy(level.level.ground_name, "ground", 16);
    SortedPictures s;
    ASSERT_LE(sorted_pictures_init(&s), 0);
    ASSERT_LE(sorted_pictures_build(&s, level.level), 0);
    EXPECT_EQ(s.far_end, 0u);
    EXPECT_EQ(s.middle_end, 0u);
    // Static, so the lambda can hand out its address without a capture.
    static Texture known;
    // The lookup knows three names and answers null for others, so "maskbig" must end as a null
    // mask beside a resolved texture.
    sorted_pictures_resolve(&s, level.level, [](const char* name) -> const Texture* {
        return std::strcmp(name, "only") == 0 || std::strcmp(name, "stone") == 0 ||
                       std::strcmp(name, "ground") == 0
                   ? &known
                   : nullptr;
    });
    const auto& first = s.refs[0];  // distance 450
    EXPECT_EQ(first.picture, nullptr);
    EXPECT_EQ(first.texture, &known);
    EXPECT_EQ(first.mask, nullptr);
    EXPECT_EQ(s.refs[1].picture, &known);
    EXPECT_EQ(s.level_ground, &known);
    EXPECT_EQ(s.level_sky, nullptr);
    sorted_pictures_free(&s);
}

TEST(ScenePictures, TenByteNamesNeedNoTerminator) {
    char out[16];
    // The array has exactly ten letters and no zero, so the terminator that EXPECT_STREQ relies on
    // must come from picture_name.
    const char field[10] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    picture_name(out, field, 10);
    EXPECT_STREQ(out, "abcdefghij");
}

TEST(SceneView, ExtentSnapAndZoom) {
    SceneView v;
    scene_view_resize(v, 640, 480);
    // At zoom 1 a unit is 48 pixels. The centre is at pixel 480.48 by -158.4, which snaps to 480
    // by -158, that is 10 by about -3.29.
    scene_view_update(v, vec2_from_doubles(10.01, -3.3), 1);
    EXPECT_NEAR(v.half_extent[0], 640.0 / 96, 1e-5);
    EXPECT_NEAR(v.half_extent[1], 480.0 / 96, 1e-5);
    EXPECT_NEAR(fixed_to_double(v.half_extent_fixed[0]), 640.0 / 96, 1e-5);
    // The snapped centre is the nearest pixel-grid point: within half a pixel,
    // a whole number of pixels from the origin, on either side of zero.
    for (int axis = 0; axis < 2; ++axis) {
        const double pixels = double(v.snapped_center[axis]) * 48;
        EXPECT_NEAR(pixels, std::round(pixels), 1e-2) << axis;
        EXPECT_LE(std::fabs(v.snapped_center[axis] - v.center_f[axis]), v.pixel_size / 2 + 1e-5) << axis;
    }
    // The scaled results equal the zoom times the smaller of width / 640 and height / 480: min(2,
    // 1.5) = 1.5, then 2 x min(1, 2) = 2. With false the zoom comes back unscaled.
    EXPECT_FLOAT_EQ(scene_zoom(1, true, 1280, 720), 1.5f);
    EXPECT_FLOAT_EQ(scene_zoom(2, true, 640, 960), 2.0f);
    EXPECT_FLOAT_EQ(scene_zoom(2, false, 1280, 720), 2.0f);

    // The world matrix puts the centre in the middle of the screen.
    const Mat4& m = v.snapped_world_matrix;
    const float cx = v.snapped_center[0], cy = v.snapped_center[1];
    const float ndc_x = m.m[0] * cx + m.m[4] * cy + m.m[12];
    const float ndc_y = m.m[1] * cx + m.m[5] * cy + m.m[13];
    // The centre lands 0.375 of a pixel off zero, about 0.0012 here; the tolerance is small enough
    // to notice if that offset is lost.
    EXPECT_NEAR(ndc_x, 0.375f * 2 / 640, 1e-4);
    EXPECT_NEAR(ndc_y, 0.375f * 2 / 480, 1e-4);
}

TEST(SceneMarks, StopSilentlyAtTheLimit) {
    std::vector<FixedVec2> storage(KUSKI_MARKS_MAX);
    KuskiMarks marks{storage.data(), 0};
    for (int i = 0; i < KUSKI_MARKS_MAX + 5; ++i) kuski_marks_add(marks, {fixed_int(i), FIXED_ZERO});
    EXPECT_EQ(marks.count, uint32_t(KUSKI_MARKS_MAX));
    // The storage has no spare slot, and the last one must still hold the mark added at the limit,
    // not one of the five later ones.
    EXPECT_EQ(storage.back().x, fixed_int(KUSKI_MARKS_MAX - 1));
}

TEST(SceneObjects, BobStaysWithinItsAmplitudeAndDependsOnPosition) {
    LevelObject a, b;
    a.pos = vec2_from_doubles(3, 4);
    b.pos = vec2_from_doubles(7, 4);
    bool differs = false;
    for (int64_t t = 0; t < 2000; t += 37) {
        const Fixed da = scene_object_bob(a, t);
        EXPECT_LE(std::fabs(fixed_to_double(da)), 0.05 + 1e-9);
        differs |= da != scene_object_bob(b, t);
    }
    EXPECT_TRUE(differs);
    // About 0.91 cycles a second: half a period later the bob is reversed.
    const int64_t half_period = int64_t(std::lround(500 * 3.14159265358979 / 5.717698788));
    const double d0 = fixed_to_double(scene_object_bob(a, 1000));
    const double d1 = fixed_to_double(scene_object_bob(a, 1000 + half_period));
    EXPECT_NEAR(d0, -d1, 0.002);
}

}  // namespace
