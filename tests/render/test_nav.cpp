// The navigator: its view (centre on the pixel grid, extent, marker sizes)
// and, on a real GL context, a map drawn into a render target: ground
// colour around the level's open space and coloured markers for the apples,
// killer, exit, other kuskis and the followed bike; drawn straight over the
// screen, the pixels that target gives drawn over it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/resources.h"
#include "console/cvar_table.h"
#include "gl_fixture.h"
#include "render/fonts.h"
#include "render/gl_target.h"
#include "render/nav.h"
#include "render/pack.h"
#include "render/scene.h"
#include "render/scene_settings.h"
#include "scene_fixture.h"
#include "sim/game.h"
#include "sim/level_write.h"

namespace {

TEST(NavView, SizeCentreAndExtent) {
    NavView v;
    nav_view_resize(v, 220, 120);
    EXPECT_EQ(v.size[0], 220);
    EXPECT_EQ(v.size[1], 120);
    EXPECT_FLOAT_EQ(v.projection.m[0], 2.0f / 220);
    EXPECT_FLOAT_EQ(v.projection.m[5], 2.0f / 120);  // y up
    EXPECT_FLOAT_EQ(v.half_extent[0], 110 / 4.8f);

    nav_view_update(v, {fixed_from_double(1.0), fixed_from_double(-0.3)}, 1);
    const double p = 1 / 4.8;
    EXPECT_FLOAT_EQ(v.pixels_per_unit, 4.8f);
    EXPECT_NEAR(fixed_to_double(v.center_fixed.x), 5 * p, 1e-6);   // 1.0 is nearest the 5th pixel line
    EXPECT_NEAR(fixed_to_double(v.center_fixed.y), -1 * p, 1e-6);  // -0.3 the -1st
    EXPECT_FLOAT_EQ(v.center[0], float(fixed_to_double(v.center_fixed.x)));
    // The centre maps to the middle of the area, shifted into its pixel.
    EXPECT_NEAR(v.centered_matrix.m[12], 110.375 * 2 / 220 - 1, 1e-6);

    nav_view_update(v, {}, 2);
    EXPECT_FLOAT_EQ(v.pixels_per_unit, 9.6f);
    EXPECT_FLOAT_EQ(v.pixel_size, 1 / 9.6f);
    EXPECT_FLOAT_EQ(v.half_extent[1], 60 / 9.6f);
    nav_view_update(v, {}, 0);  // no zoom: as 1
    EXPECT_FLOAT_EQ(v.zoom, 1);
}

TEST(NavView, MarkerSizes) {
    struct Case {
        int navobjsize;
        int32_t factor;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {6, 4}, {9, 16}, {10, 16}};
    for (const Case& c : cases) {
        EXPECT_EQ(nav_marker_pixels(3, c.navobjsize), 3 * c.factor) << c.navobjsize;
        EXPECT_EQ(nav_marker_pixels(4, c.navobjsize), 4 * c.factor) << c.navobjsize;
    }
    EXPECT_EQ(nav_marker_texture(1), &font_manager.navobj_odd);
    EXPECT_EQ(nav_marker_texture(4), &font_manager.navobj_even);
}

constexpr int NAV_W = 220, NAV_H = 120;

class NavDrawTest : public gl_test::RendererTest {
protected:
    GameSettings game_settings;
    Game* game = nullptr;
    SceneState scene;
    void SetUp() override {
        RendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        pack_set_cvars(nullptr);
        ASSERT_EQ(pack_init(), ERR_OK);
        ASSERT_EQ(gl_test::in_directory(VURIX_RUN_DIR, [] { return fonts_init(); }), ERR_OK);
        ASSERT_EQ(game_init(&game, &game_settings), ERR_OK);
        ASSERT_EQ(scene_init(&scene), ERR_OK);
        scene.game = game;
        scene_set_cvars(&scene, nullptr);

        // Open space 0 < y < 12 from x = -30 to 30, a ground block inside it.
        scene_test::Level l;
        l.rect(-30, 0, 30, 12);
        l.rect(4, 0, 6, 3);
        l.object(OBJECT_START, 0, 0.45);
        l.object(OBJECT_APPLE, -5, 2);
        l.object(OBJECT_APPLE, -10, 4);
        l.object(OBJECT_KILLER, 8, 5);
        l.object(OBJECT_FLOWER, -15, 1);
        const std::string path = (scratch.path / "nav.lev").string();
        ASSERT_EQ(level_write_file(path.c_str(), l.level), ERR_OK);
        ASSERT_EQ(game_load_level_path(game, path.c_str(), false), ERR_OK);
        game_update(game, 1.0f / 50);
        ASSERT_EQ(render_frame(), ERR_OK);  // the scene builds the level's meshes
        ASSERT_GT(scene.meshes.size(), 0u);

        ASSERT_EQ(texture_alloc(target_texture, NAV_W, NAV_H, GL_RGBA), ERR_OK);
        ASSERT_EQ(render_target_create(target), ERR_OK);
        render_target_attach(target, target_texture);
        ASSERT_TRUE(render_target_is_complete(target));
    }
    void TearDown() override {
        if (opened) {
            render_target_destroy(target);
            texture_destroy(target_texture);
            scene_shutdown(&scene);
            game_destroy(game);
            game = nullptr;
            fonts_shutdown();
            pack_shutdown();
        }
        RendererTest::TearDown();
    }

    // Draws the map around the live bike and reads it back (bottom row first).
    std::vector<uint8_t> draw(const uint8_t* second_apples, bool draw_own, const CvarValues* settings = nullptr,
                              const BikeState* followed = nullptr) {
        const BikeState& live = followed ? *followed : game->live;
        nav_view_resize(view, NAV_W, NAV_H);
        nav_view_update(view, {live.body.x, live.body.y}, settings ? settings->navzoom : 1);
        render_target_bind(&target);
        gl_set_viewport(0, 0, NAV_W, NAV_H);
        nav_draw(game_level(game), scene.meshes, &live, view, draw_own, second_apples, marks.data(),
                 uint32_t(marks.size()), settings);
        std::vector<uint8_t> px = gl_test::read_rgba(0, 0, NAV_W, NAV_H);
        render_target_bind(nullptr);
        return px;
    }
    // The pixel where a world position lands.
    const uint8_t* at(const std::vector<uint8_t>& px, double x, double y) {
        const double cx = fixed_to_double(view.center_fixed.x), cy = fixed_to_double(view.center_fixed.y);
        const int ix = int(std::floor(NAV_W / 2 + 0.375 + (x - cx) * view.pixels_per_unit));
        const int iy = int(std::floor(NAV_H / 2 + 0.375 + (y - cy) * view.pixels_per_unit));
        EXPECT_TRUE(ix >= 0 && ix < NAV_W && iy >= 0 && iy < NAV_H) << x << ", " << y;
        return &px[(size_t(iy < 0 ? 0 : iy) * NAV_W + size_t(ix < 0 ? 0 : ix)) * 4];
    }
    static void expect_rgba(const uint8_t* p, int r, int g, int b, int a, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_NEAR(p[0], r, 2);
        EXPECT_NEAR(p[1], g, 2);
        EXPECT_NEAR(p[2], b, 2);
        EXPECT_NEAR(p[3], a, 2);
    }

    gl_test::ScratchDir scratch;
    Texture target_texture;
    RenderTarget target;
    NavView view;
    std::vector<FixedVec2> marks;
};

TEST_F(NavDrawTest, GroundSkyAndMarkers) {
    marks.push_back({fixed_from_double(-3), fixed_from_double(8)});
    const std::vector<uint8_t> px = draw(nullptr, true);
    // Ground FFFFFF80 and sky 00000040, premultiplied; the sky replaces the ground.
    expect_rgba(at(px, -20, -3), 128, 128, 128, 128, "ground below the level");
    expect_rgba(at(px, 5, 1.5), 128, 128, 128, 128, "the ground block");
    expect_rgba(at(px, 2, 6), 0, 0, 0, 64, "open space");
    const BikeState& live = game->live;
    expect_rgba(at(px, -5, 2), 255, 0, 0, 255, "apple");
    expect_rgba(at(px, -10, 4), 255, 0, 0, 255, "the other apple");
    expect_rgba(at(px, 8, 5), 0, 0xEE, 0, 255, "killer");
    expect_rgba(at(px, -15, 1), 255, 255, 255, 255, "exit");
    expect_rgba(at(px, -3, 8), 0, 0xAA, 255, 255, "another kuski");
    expect_rgba(at(px, fixed_to_double(live.body.x), fixed_to_double(live.body.y)), 255, 255, 0, 255, "own bike");
}

TEST_F(NavDrawTest, SecondAppleSetAndNoOwnMarker) {
    uint8_t second[32] = {};
    second[0] = 0x02;  // apple 1 (at -10, 4) taken by the other player
    const std::vector<uint8_t> px = draw(second, false);
    expect_rgba(at(px, -5, 2), 255, 0, 0, 255, "apple");
    expect_rgba(at(px, -10, 4), 0x60, 0, 0, 255, "apple of the second set");
    expect_rgba(at(px, -15, 1), 0, 0, 0, 64, "no exit with a second set");
    const BikeState& live = game->live;
    const uint8_t* own = at(px, fixed_to_double(live.body.x), fixed_to_double(live.body.y));
    EXPECT_NE(own[0], 255) << "no own marker when spectating";
}

// Apples the followed bike has taken are left out; larger navobjsize values
// draw larger markers, navzoom spreads the map.
TEST_F(NavDrawTest, TakenApplesSizesAndZoom) {
    BikeState followed = game->live;
    followed.apple_bits[0] = 0x01;  // apple 0 (at -5, 2) taken
    const std::vector<uint8_t> taken = draw(nullptr, true, nullptr, &followed);
    expect_rgba(at(taken, -5, 2), 0, 0, 0, 64, "a taken apple");
    expect_rgba(at(taken, -10, 4), 255, 0, 0, 255, "the apple left");

    static CvarValues values = cvar_defaults();
    const std::vector<uint8_t> small = draw(nullptr, true, &values);
    values.navobjsize = 5;  // four times the odd marker
    const std::vector<uint8_t> big = draw(nullptr, true, &values);
    auto red = [](const std::vector<uint8_t>& px) {
        size_t n = 0;
        for (size_t i = 0; i < px.size(); i += 4) n += px[i] > 200 && px[i + 1] < 50 && px[i + 2] < 50;
        return n;
    };
    const size_t s = red(small), b = red(big);
    EXPECT_GT(s, 0u);
    EXPECT_GT(b, 4 * s);  // 3x3 discs against 12x12 ones
    values.navobjsize = 2;
    values.navzoom = 2;
    const std::vector<uint8_t> zoomed = draw(nullptr, true, &values);
    expect_rgba(at(zoomed, -5, 2), 255, 0, 0, 255, "apple at twice the scale");
}

// Over the screen, in a rectangle away from the window's corner, the map
// gives the pixels its cleared area gives when that is drawn over the same
// picture as a window's texture is. Only where a marker's partly covered
// edge lies over the translucent background can the two orders of rounding
// (marker over background, then over the picture; or marker over the
// background already over the picture) part, by one step of one channel.
TEST_F(NavDrawTest, OverTheScreenAsItsTargetDrawnOver) {
    constexpr int W = 40, H = 30, X = 13, Y = 7;  // the area, GL rows from the bottom
    const BikeState& live = game->live;
    nav_view_resize(view, W, H);
    nav_view_update(view, {fixed_from_double(-7.5), fixed_from_double(2)}, 1);
    const float backdrop[4] = {0.8f, 0.3f, 0.1f, 1};
    auto clear_window = [&] {
        render_target_bind(nullptr);
        gl_set_scissor(false);
        gl_set_viewport(0, 0, renderer.width, renderer.height);
        gl_set_clear_color(backdrop[0], backdrop[1], backdrop[2], backdrop[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };

    Texture area;
    RenderTarget area_target;
    ASSERT_EQ(texture_alloc(area, W, H, GL_RGBA), ERR_OK);
    texture_set_filter(area, false, false);
    ASSERT_EQ(render_target_create(area_target), ERR_OK);
    render_target_attach(area_target, area);
    render_target_bind(&area_target);
    gl_set_viewport(0, 0, W, H);
    nav_draw(game_level(game), scene.meshes, &live, view, true, nullptr, nullptr, 0, nullptr);
    clear_window();
    DefaultProgram& prog = renderer.default_prog;
    gl_set_blend(true);
    gl_set_depth_test(false);
    program_use(&prog.program);
    const float white[4] = {1, 1, 1, 1};
    set_tint(white, false);
    texture_bind(&area, 0);
    Mat4 m = renderer.screen_projection;  // y down
    mat4_translate2(m, float(X), float(renderer.height - Y - H));
    mat4_scale2(m, float(W), float(H));
    uniform_update(prog.mat, m.m);
    uniform_update(prog.texmat, mat4_identity().m);
    unit_quad_draw(font_manager.quad);
    const std::vector<uint8_t> composited = gl_test::read_rgba(X, Y, W, H);
    render_target_destroy(area_target);
    texture_destroy(area);

    // The depth the scene's sky leaves behind, which the map must draw in front of.
    clear_window();
    glClearDepth(0.9);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    gl_set_viewport(X, Y, W, H);
    gl_set_scissor_rect(X, Y, W, H);
    gl_set_scissor(true);
    nav_draw(game_level(game), scene.meshes, &live, view, true, nullptr, nullptr, 0, nullptr, NAV_BACKGROUND_OVER);
    gl_set_scissor(false);
    const std::vector<uint8_t> over = gl_test::read_rgba(X, Y, W, H);
    const std::vector<uint8_t> outside = gl_test::read_rgba(X - 1, Y - 1, 1, 1);

    // The sky, the ground and both apples are in the area.
    auto px = [&](const std::vector<uint8_t>& p, double x, double y) {
        const int ix = int(std::floor(W / 2 + 0.375 + (x - double(view.center[0])) * view.pixels_per_unit));
        const int iy = int(std::floor(H / 2 + 0.375 + (y - double(view.center[1])) * view.pixels_per_unit));
        EXPECT_TRUE(ix >= 0 && ix < W && iy >= 0 && iy < H) << x << ", " << y;
        return &p[(size_t(iy < 0 ? 0 : iy % H) * W + size_t(ix < 0 ? 0 : ix % W)) * 4];
    };
    expect_rgba(px(over, -7.5, 3), 153, 58, 19, 255, "open space over the picture");
    expect_rgba(px(over, -7.5, -0.8), 230, 166, 141, 255, "ground over the picture");
    expect_rgba(px(over, -5, 2), 255, 0, 0, 255, "apple");
    expect_rgba(px(over, -10, 4), 255, 0, 0, 255, "the other apple");
    expect_rgba(outside.data(), 204, 77, 26, 255, "the picture outside the area");
    int differing = 0;
    for (size_t i = 0; i < over.size(); i += 4) {
        bool same = true;
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_LE(std::abs(int(over[i + c]) - int(composited[i + c])), 1) << "pixel " << i / 4;
            same = same && over[i + c] == composited[i + c];
        }
        differing += !same;
    }
    EXPECT_LE(differing, 2 * 8) << "only the two apples' edge pixels";
}

}  // namespace
