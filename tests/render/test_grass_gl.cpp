// Grass edges and the run timer on a real GL context: the pieces taken from
// a pack (at most 128, their edge masks read back), and a frame of a level
// with a grass edge over a hump and the timer in its corner, compared with
// tests/render/ref/scene_grass.png (written when missing or when
// VURIX_UPDATE_REFS is set; the test then fails so that it is looked at).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/files.h"
#include "base/resources.h"
#include "console/cvar_table.h"
#include "gl_fixture.h"
#include "lgr_fixture.h"
#include "png_io.h"
#include "render/grass.h"
#include "render/pack.h"
#include "render/scene.h"
#include "render/scene_settings.h"
#include "render/timer.h"
#include "scene_fixture.h"
#include "sim/game.h"
#include "sim/level_write.h"

namespace {

constexpr int FRAME_WIDTH = 320;
constexpr int FRAME_HEIGHT = 240;
constexpr int CHANNEL_TOLERANCE = 24;
constexpr double OUTLIER_SHARE = 0.004;

// Palette indices of the fixture palette (index i is (i, 255 - i, i / 2)).
constexpr uint8_t CLEAR = 0;  // the top-left pixel's index: transparent in unlisted pictures
constexpr uint8_t BLADE = 40;
constexpr uint8_t TIP = 20;
constexpr uint8_t FILL_A = 120, FILL_B = 170;
constexpr uint8_t GROUND = 200, SKY = 250;

// A 24-pixel piece rising (falling) `rise` pixels, its line 20 pixels above
// its bottom on the low side: clear above the line, two light rows on it,
// blades below down to 8 pixels under it, clear further down (the fill shows).
FixturePicture piece(int rise) {
    FixturePicture p;
    p.name = rise >= 0 ? "qup_" + std::to_string(rise) : "qdown_" + std::to_string(-rise);
    p.width = 24;
    p.height = uint32_t((rise < 0 ? -rise : rise) + 40);
    p.indices.assign(size_t(p.width) * p.height, CLEAR);
    for (uint32_t x = 0; x < p.width; ++x) {
        const double up = rise >= 0 ? rise * (x + 0.5) / 24.0 : -rise * (23.5 - x) / 24.0;
        const int line = int(p.height) - (20 + int(up));  // row of the line, top row 0
        for (int y = line; y < int(p.height) && y < line + 8; ++y) {
            if (y > 0) p.indices[size_t(y) * p.width + x] = y < line + 2 ? TIP : BLADE;
        }
    }
    return p;
}

FixturePicture texture(const char* name, uint8_t a, uint8_t b) {
    FixturePicture t;
    t.name = name;
    t.listed = true;
    t.kind = PICTURE_KIND_TEXTURE;
    t.distance = 800;
    t.width = t.height = 16;
    t.indices.resize(256);
    for (int i = 0; i < 256; ++i) t.indices[size_t(i)] = ((i % 16) / 4 + (i / 16) / 4) % 2 ? a : b;
    return t;
}

class GrassTest : public ::testing::Test {
protected:
    GameSettings settings;
    Game* game = nullptr;
    SceneState scene;
    void SetUp() override {
        if (!gl_test::have_display()) GTEST_SKIP() << "no display (run under xvfb-run)";
        gl_test::open_scene_window(&window, &opened, FRAME_WIDTH, FRAME_HEIGHT, "vurix grass test");
        if (HasFatalFailure()) return;
        renderer_resize(FRAME_WIDTH, FRAME_HEIGHT);
    }
    void TearDown() override {
        if (!opened) return;
        scene.overlays = SceneOverlays{};
        grass_shutdown();
        scene_shutdown(&scene);
        game_destroy(game);
        game = nullptr;
        pack_shutdown();
        renderer_shutdown();
        window_close(&window);
    }
    void load_pack(const std::vector<FixturePicture>& extras) {
        const std::vector<uint8_t> bytes = fixture_pack_with(extras);
        ASSERT_FALSE(bytes.empty());
        const std::string path = (scratch.path / "grass.lgr").string();
        ASSERT_EQ(write_whole_file(path.c_str(), bytes.data(), bytes.size()), ERR_OK);
        ASSERT_EQ(pack_load_file(path.c_str()), ERR_OK);
    }
    std::vector<uint8_t> mask_of(int i) {
        const Texture& t = grass.pieces[i].edge_mask;
        std::vector<uint8_t> out(size_t(t.width) * t.height * 4);
        texture_read_rgba(t, out.data());
        return out;
    }

    Window window;
    bool opened = false;
    gl_test::ScratchDir scratch;
};

TEST_F(GrassTest, PiecesOfThePackInTableOrderAtMost128) {
    std::vector<FixturePicture> extras = {texture("qgrass", FILL_A, FILL_B)};
    for (int n = 0; n < 129; ++n) extras.push_back(piece(n % 2 ? n : -n));
    load_pack(extras);
    grass_pieces_build();
    ASSERT_EQ(grass.piece_count, GRASS_PIECES_MAX);
    EXPECT_NE(grass.fill, nullptr);
    for (int i = 0; i < grass.piece_count; ++i) {
        const int rise = i % 2 ? i : -i;
        EXPECT_EQ(grass.pieces[i].rise, fixed_div(fixed_int(rise), fixed_int(48))) << i;
        EXPECT_EQ(grass.pieces[i].width_px, 24);
        EXPECT_EQ(grass.pieces[i].height_px, (rise < 0 ? -rise : rise) + 52);
        EXPECT_EQ(grass.pieces[i].picture_height, (rise < 0 ? -rise : rise) + 40);
        EXPECT_NE(grass.pieces[i].edge_mask.name, 0u);
    }
    // The pictures are clamped at their edges, so the quad's overhang above
    // a piece repeats its clear top row.
    texture_bind(grass.pieces[5].picture, 0);
    GLint wrap_s = 0, wrap_t = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    EXPECT_EQ(wrap_s, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrap_t, GL_CLAMP_TO_EDGE);

    // A pack change takes the new pack's pieces (and forgets "qgrass").
    load_pack({piece(8), piece(-8)});
    grass_pieces_build();
    EXPECT_EQ(grass.piece_count, 2);
    EXPECT_EQ(grass.fill, nullptr);
}

TEST_F(GrassTest, EdgeMasksFromThePictures) {
    FixturePicture empty;
    empty.name = "qup_4";
    empty.width = 5;
    empty.height = 6;
    empty.indices.assign(30, CLEAR);  // nothing opaque
    load_pack({empty, piece(0)});
    grass_pieces_build();
    ASSERT_EQ(grass.piece_count, 2);
    for (uint8_t v : mask_of(0)) ASSERT_EQ(v, 255);
    // The flat piece: white down to its line 20 pixels above the bottom.
    const std::vector<uint8_t> m = mask_of(1);
    for (int row = 0; row < 40; ++row) {  // GL rows, bottom first
        for (int x = 0; x < 24; ++x) {
            const uint8_t want = row >= 20 ? 255 : 0;
            ASSERT_EQ(m[(size_t(row) * 24 + x) * 4 + 3], want) << "row " << row << " column " << x;
        }
    }
}

class GrassSceneTest : public GrassTest {
protected:
    void SetUp() override {
        GrassTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::vector<FixturePicture> extras = {texture("ground", GROUND, GROUND + 4), texture("sky", SKY, SKY - 3),
                                              texture("qgrass", FILL_A, FILL_B)};
        for (int r : {0, 4, 8, 16, -4, -8, -16}) extras.push_back(piece(r));
        load_pack(extras);
        ASSERT_EQ(game_init(&game, &settings), ERR_OK);
        settings.zoom = 0.5f;
        ASSERT_EQ(scene_init(&scene), ERR_OK);
        scene.game = game;
        scene_set_cvars(&scene, nullptr);
        grass_hooks_install(&scene);
        timer_hooks_install(&scene);
        renderer_resize(FRAME_WIDTH, FRAME_HEIGHT);

        // Open space over a floor at y = -1 with a hump; the grass strip
        // follows the floor, its long bottom edge under it.
        scene_test::Level l;
        l.polygon({{-30, -1}, {-2, -1}, {-1, -0.6}, {0, -0.4}, {1.5, -1}, {30, -1}, {30, 12}, {-30, 12}});
        l.polygon({{-30, -1}, {-2, -1}, {-1, -0.6}, {0, -0.4}, {1.5, -1}, {30, -1}, {30, -1.6}, {-30, -1.6}}, true);
        std::strncpy(l.level.ground_name, "ground", 16);
        std::strncpy(l.level.sky_name, "sky", 16);
        l.object(OBJECT_START, -3, -0.55);
        l.object(OBJECT_APPLE, 3, -0.4);
        l.object(OBJECT_FLOWER, 8, -0.5);
        const std::string path = (scratch.path / "grassfix.lev").string();
        ASSERT_EQ(level_write_file(path.c_str(), l.level), ERR_OK);
        ASSERT_EQ(game_load_level_path(game, path.c_str(), false), ERR_OK);
    }

    png_io::RgbImage grab() {
        EXPECT_EQ(render_frame(), ERR_OK);
        glFinish();
        png_io::RgbImage frame;
        frame.width = FRAME_WIDTH;
        frame.height = FRAME_HEIGHT;
        frame.rgb.resize(size_t(FRAME_WIDTH) * FRAME_HEIGHT * 3);
        const std::vector<uint8_t> rgba = gl_test::read_rgba(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
        for (int y = 0; y < FRAME_HEIGHT; ++y) {
            for (int x = 0; x < FRAME_WIDTH; ++x) {
                const uint8_t* src = &rgba[(size_t(FRAME_HEIGHT - 1 - y) * FRAME_WIDTH + x) * 4];
                std::memcpy(&frame.rgb[(size_t(y) * FRAME_WIDTH + x) * 3], src, 3);
            }
        }
        return frame;
    }
};

size_t differing(const png_io::RgbImage& a, const png_io::RgbImage& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])));
        n += d > CHANNEL_TOLERANCE;
    }
    return n;
}

TEST_F(GrassSceneTest, GrassAlongTheFloorAndTheTimer) {
    for (int i = 0; i < 5; ++i) game_update(game, 1.0f / 50);
    const png_io::RgbImage frame = grab();
    EXPECT_GT(grass.pieces_drawn, 10u);
    const std::string ref = std::string(VURIX_SOURCE_DIR) + "/tests/render/ref/scene_grass.png";
    png_io::RgbImage want;
    if (std::getenv("VURIX_UPDATE_REFS") || !png_io::read(ref, &want)) {
        ASSERT_TRUE(png_io::write(ref, frame)) << ref;
        FAIL() << "reference written: " << ref << " (look at it, then commit it)";
    }
    ASSERT_EQ(want.width, frame.width);
    ASSERT_EQ(want.height, frame.height);
    const size_t outliers = differing(frame, want);
    if (outliers > size_t(OUTLIER_SHARE * FRAME_WIDTH * FRAME_HEIGHT)) {
        const std::string got = (scratch.path.parent_path() / "scene_grass.got.png").string();
        png_io::write(got, frame);
        FAIL() << outliers << " pixels differ from " << ref << "; this frame: " << got;
    }
}

// The switches reach the frame: no grass, no timer, grass at screen size,
// a grass texture at screen size.
TEST_F(GrassSceneTest, SwitchesChangeTheFrame) {
    for (int i = 0; i < 5; ++i) game_update(game, 1.0f / 50);
    const png_io::RgbImage base = grab();
    const uint64_t drawn = grass.pieces_drawn;
    static CvarValues values;
    struct Case {
        const char* what;
        void (*set)(CvarValues&);
    } cases[] = {
        {"grass", [](CvarValues& v) { v.grass = 0; }},
        {"timer", [](CvarValues& v) { v.timer = 0; }},
        {"appletimer", [](CvarValues& v) { v.appletimer = 0; }},
        {"zoomgrass", [](CvarValues& v) { v.zoomgrass = 0; }},
        {"zoomgrasstex", [](CvarValues& v) { v.zoomgrasstex = 0; }},
        {"timercol", [](CvarValues& v) { v.timercol[1] = 0; }},
        {"timersize", [](CvarValues& v) { v.timersize = 20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        values = cvar_defaults();
        c.set(values);
        scene_set_cvars(&scene, &values);
        EXPECT_GT(differing(grab(), base), 10u);
        if (std::string(c.what) == "zoomgrass") {
            // At zoom 0.5 pieces kept at screen size are twice as wide in the world.
            EXPECT_LT(grass.pieces_drawn, drawn);
        }
    }
    scene_set_cvars(&scene, nullptr);
    EXPECT_EQ(differing(grab(), base), 0u);
}

}  // namespace

namespace {

// The sources a program installs: a personal best and a split under it.
int64_t g_split = 0;
bool test_best(void*, int32_t* time) {
    *time = 4321;
    return true;
}
bool test_split(void*, const BikeState&, int64_t* diff) {
    *diff = g_split;
    return g_split != 0;
}

}  // namespace

// The personal best at the left, and under it the split: green when ahead,
// red when behind, with its sign; nothing under it without one.
TEST_F(GrassSceneTest, TimerShowsThePersonalBestAndTheSplit) {
    for (int i = 0; i < 5; ++i) game_update(game, 1.0f / 50);
    timer_sources = TimerSources{nullptr, test_best, test_split};
    g_split = 0;
    const png_io::RgbImage best_only = grab();
    g_split = -52;
    const png_io::RgbImage ahead = grab();
    g_split = 1234;
    const png_io::RgbImage behind = grab();
    timer_sources = TimerSources{};
    // What the split adds to the frame is in the colour of its sign.
    auto added = [&](const png_io::RgbImage& f, bool green) {
        size_t n = 0;
        for (size_t i = 0; i < f.rgb.size(); i += 3) {
            if (f.rgb[i] == best_only.rgb[i] && f.rgb[i + 1] == best_only.rgb[i + 1]) continue;
            const int r = f.rgb[i], g = f.rgb[i + 1];
            n += green ? g > r + 60 : r > g + 60;
        }
        return n;
    };
    EXPECT_GT(added(ahead, true), 40u);
    EXPECT_EQ(added(ahead, false), 0u);
    EXPECT_GT(added(behind, false), 40u);
    EXPECT_EQ(added(behind, true), 0u);
    const std::string ref = std::string(VURIX_SOURCE_DIR) + "/tests/render/ref/scene_timer_split.png";
    png_io::RgbImage want;
    if (std::getenv("VURIX_UPDATE_REFS") || !png_io::read(ref, &want)) {
        ASSERT_TRUE(png_io::write(ref, ahead)) << ref;
        FAIL() << "reference written: " << ref << " (look at it, then commit it)";
    }
    const size_t outliers = differing(ahead, want);
    if (outliers > size_t(OUTLIER_SHARE * FRAME_WIDTH * FRAME_HEIGHT)) {
        const std::string got = (scratch.path.parent_path() / "scene_timer_split.got.png").string();
        png_io::write(got, ahead);
        FAIL() << outliers << " pixels differ from " << ref << "; this frame: " << got;
    }
}
