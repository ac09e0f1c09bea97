// Rendered frames of a fixture level compared with reference pictures in
// tests/render/ref/: sky and ground with a ground block, pictures clipped
// against ground and sky, a masked texture, apples, a killer and the exit,
// and the bike at rest, in the middle of a turn and after a volt. The frames
// are drawn by the program's own modules (renderer from the run directory's
// vurix.res, game controller, scene) in a hidden window, with a pack of flat
// test shapes (scene_pack.h) loaded as a .lgr file.
// References are checked and rewritten as image_compare.h says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/resources.h"
#include "console/cvar_table.h"
#include "gl_fixture.h"
#include "image_compare.h"
#include "png_io.h"
#include "render/pack.h"
#include "render/scene.h"
#include "render/scene_settings.h"
#include "scene_fixture.h"
#include "scene_pack.h"
#include "sim/game.h"
#include "sim/level_write.h"

namespace {

constexpr int FRAME_WIDTH = 320;
constexpr int FRAME_HEIGHT = 240;

void build_fixture(scene_test::Level& l) {
    // Open space above y = -1, with a ground block standing in it (the
    // block is inside the outer polygon, so it is ground again).
    l.rect(-30, -1, 30, 12);
    l.rect(3, -1, 6, 2);
    std::strncpy(l.level.ground_name, "ground", 16);
    std::strncpy(l.level.sky_name, "sky", 16);
    l.object(OBJECT_START, 0, -0.55);
    l.object(OBJECT_APPLE, -1.6, -0.4);
    l.object(OBJECT_APPLE, -2.8, 0, 1);
    l.object(OBJECT_KILLER, -4, 1.8);
    l.object(OBJECT_FLOWER, -5, -0.5);
    // Pictures are placed by their top-left corners; tree 48 x 64 pixels,
    // bush 32 x 16, mask 48 x 48, at 48 pixels a unit.
    l.picture("tree", 2.4, 2.6, 550, CLIP_GROUND);  // only its corner over the block shows
    l.picture("bush", 5.6, 0.3, 550, CLIP_SKY);     // only its part beside the block shows
    l.picture("", -5.5, 4.5, 600, CLIP_NONE, "stone", "maskbig");
    l.picture("", -4.7, 4.0, 600, CLIP_NONE, "stone", "maskbig");  // the texture runs on across masks
    l.picture("", 5.4, 2.4, 600, CLIP_GROUND, "stone", "maskbig");  // cut at the block's corner
    l.picture("bush", 0.3, -0.2, 450, CLIP_NONE);  // near: over the kuski
    l.picture("tree", -3.5, 3, 800, CLIP_NONE);     // far
}

class SceneImageTest : public ::testing::Test {
protected:
    GameSettings settings;
    Game* game = nullptr;
    SceneState scene;
    void SetUp() override {
        if (!gl_test::have_display()) GTEST_SKIP() << "no display (run under xvfb-run)";
        gl_test::open_scene_window(&window, &opened, FRAME_WIDTH, FRAME_HEIGHT, "vurix scene test");
        if (HasFatalFailure()) return;
        int w = 0, h = 0;
        window_drawable_size(&window, &w, &h);
        ASSERT_EQ(w, FRAME_WIDTH);
        ASSERT_EQ(h, FRAME_HEIGHT);
        const std::vector<uint8_t> pack = scene_test::scene_pack();
        ASSERT_FALSE(pack.empty());
        const std::string pack_path = (scratch.path / "scene.lgr").string();
        FILE* f = std::fopen(pack_path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(pack.data(), 1, pack.size(), f), pack.size());
        std::fclose(f);
        ASSERT_EQ(pack_load_file(pack_path.c_str()), ERR_OK);
        ASSERT_EQ(game_init(&game, &settings), ERR_OK);
        settings.zoom = 0.5f;
        ASSERT_EQ(scene_init(&scene), ERR_OK);
        scene.game = game;
        scene_set_cvars(&scene, nullptr);
        renderer_resize(w, h);

        scene_test::Level fixture;
        build_fixture(fixture);
        level_path = scratch.path / "scenefix.lev";
        ASSERT_EQ(level_write_file(level_path.c_str(), fixture.level), ERR_OK);
        ASSERT_EQ(game_load_level_path(game, level_path.c_str(), false), ERR_OK);
    }
    void TearDown() override {
        if (!opened) return;
        scene_shutdown(&scene);
        game_destroy(game);
        game = nullptr;
        pack_shutdown();
        renderer_shutdown();
        window_close(&window);
    }

    void run_steps(int frames) {
        for (int i = 0; i < frames; ++i) game_update(game, 1.0f / 50);  // 10 steps each
    }

    png_io::RgbImage grab() {
        EXPECT_EQ(render_frame(), ERR_OK);
        glFinish();
        return image_compare::grab(FRAME_WIDTH, FRAME_HEIGHT);
    }

    void compare_with_reference(const char* name) {
        const std::string ref = std::string(VURIX_SOURCE_DIR) + "/tests/render/ref/" + name + ".png";
        image_compare::expect_matches(grab(), ref, scratch.path.parent_path(), name);
    }

    Window window;
    bool opened = false;
    gl_test::ScratchDir scratch;
    std::filesystem::path level_path;
};

TEST_F(SceneImageTest, LevelAtRest) {
    run_steps(1);
    compare_with_reference("scene_rest");
}

TEST_F(SceneImageTest, BikeMidTurn) {
    run_steps(5);
    game->keys.turn = true;
    run_steps(2);
    game->keys.turn = false;
    run_steps(15);  // about 170 steps into the 400-step turn
    const BikeState& s = game->live;
    ASSERT_TRUE(s.flags & FLAG_TURNED);
    const uint32_t since = s.flags >> FLAG_SINCE_TURN_SHIFT;
    EXPECT_GT(since, 100u);
    EXPECT_LT(since, 200u);
    compare_with_reference("scene_turn");
}

TEST_F(SceneImageTest, RidingAfterAVolt) {
    game->keys.throttle = true;
    run_steps(60);
    game->keys.throttle = false;
    game->keys.right = true;
    run_steps(3);
    game->keys.right = false;
    run_steps(6);  // the hand is swinging back from the volt
    const uint32_t since_volt = (game->live.flags >> FLAG_SINCE_VOLT_SHIFT) & 0x3FF;
    EXPECT_GT(since_volt, 50u);
    EXPECT_LT(since_volt, 200u);
    compare_with_reference("scene_volt");
}

// The switches that replace the level's textures and hide the pictures.
TEST_F(SceneImageTest, SolidSkyAndGroundWithoutPictures) {
    static CvarValues values = cvar_defaults();
    values.solidsky = 1;
    values.solidground = 1;
    values.pics = 0;
    values.skycol[0] = 0.2f;
    values.skycol[1] = 0.4f;
    values.skycol[2] = 0.8f;
    values.groundcol[0] = 0.5f;
    values.groundcol[1] = 0.3f;
    values.groundcol[2] = 0.1f;
    scene_set_cvars(&scene, &values);
    run_steps(1);
    compare_with_reference("scene_solid");
    scene_set_cvars(&scene, nullptr);
}

// Every switch the scene reads changes what is drawn; a pack change and a
// new level are picked up before the next frame.
TEST_F(SceneImageTest, SwitchesAndChangesReachTheFrame) {
    run_steps(12);
    const png_io::RgbImage base = grab();
    auto differing = [&](const png_io::RgbImage& f) {
        size_t n = 0;
        for (size_t i = 0; i < f.rgb.size(); ++i) n += std::abs(int(f.rgb[i]) - int(base.rgb[i])) > 24;
        return n;
    };
    struct Case {
        const char* what;
        void (*set)(CvarValues&);
    };
    const Case cases[] = {
        {"picsbg", [](CvarValues& v) { v.picsbg = 1; }},
        {"pics", [](CvarValues& v) { v.pics = 0; }},
        {"swapbikes", [](CvarValues& v) { v.swapbikes = 1; }},
        {"solidkuski", [](CvarValues& v) { v.solidkuski = 1; }},
        {"kuskicol", [](CvarValues& v) { v.kuskicol[1] = 0.2f; }},
        {"skycol", [](CvarValues& v) { v.skycol[2] = 0.1f; }},
        {"objectcol", [](CvarValues& v) { v.objectcol[0] = 0.1f; }},
        {"movingobj", [](CvarValues& v) { v.movingobj = 0; }},
        {"animobj", [](CvarValues& v) { v.animobj = 0; }},
        {"camoffx", [](CvarValues& v) { v.camoffx = 1.5f; }},
        {"autozoom", [](CvarValues& v) { v.autozoom = 1; }},
        {"zoomtex", [](CvarValues& v) { v.zoomtex = 0; }},
    };
    static CvarValues values;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        values = cvar_defaults();
        c.set(values);
        scene_set_cvars(&scene, &values);
        EXPECT_GT(differing(grab()), 20u);
    }
    scene_set_cvars(&scene, nullptr);
    EXPECT_EQ(differing(grab()), 0u);

    pack_state.pack_changed = true;  // references are taken again
    EXPECT_EQ(differing(grab()), 0u);

    scene_test::Level other;
    other.rect(-10, -1, 10, 3);
    other.object(OBJECT_START, 0, -0.55);
    other.object(OBJECT_FLOWER, 5, -0.5);
    const std::string path = (scratch.path / "other.lev").string();
    ASSERT_EQ(level_write_file(path.c_str(), other.level), ERR_OK);
    pack_state.pack_changed = true;  // both at once
    ASSERT_EQ(game_load_level_path(game, path.c_str(), false), ERR_OK);
    run_steps(1);
    EXPECT_GT(differing(grab()), 1000u);
    EXPECT_FALSE(game->level_changed);
    EXPECT_EQ(scene.meshes.size() > 0, true);
    EXPECT_EQ(scene.pictures.order.size(), 0u);
}

}  // namespace
