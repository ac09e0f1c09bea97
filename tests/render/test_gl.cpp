// The renderer against a real GL context: the programs link with every
// uniform the drawing code looks up, textures survive a trip through a render
// target pixel for pixel, the state cache skips redundant calls, the shaders
// keep their contracts (tint, solid, mask, grass fill) and the frame dump
// writes exactly width x height x 3 bytes a frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/log.h"
#include "gl_fixture.h"
#include "render/gl_owner.h"
#include "render/gl_quad.h"
#include "render/gl_target.h"
#include "render/image_tga.h"
#include "console/cvar_table.h"

namespace fs = std::filesystem;
using gl_test::GlTest;
using gl_test::RendererTest;

namespace {

// Square render target of the given size with its own texture.
struct Canvas {
    OwnedTexture texture;
    OwnedRenderTarget target;
    int size = 0;

    explicit Canvas(int n) : size(n) {
        EXPECT_EQ(texture_alloc(texture.get(), uint32_t(n), uint32_t(n), GL_RGBA), ERR_OK);
        texture_set_filter(texture.get(), false, false);
        EXPECT_EQ(render_target_create(target.get()), ERR_OK);
        render_target_attach(target.get(), texture.get());
        EXPECT_TRUE(render_target_is_complete(target.get()));
        render_target_bind(&target.get());
        gl_set_viewport(0, 0, n, n);
        gl_set_clear_color(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // RGBA of pixel (x, y), y counted from the bottom row.
    std::vector<uint8_t> pixel(int x, int y) const { return gl_test::read_rgba(x, y, 1, 1); }
};

// An RGBA image whose pixel (x, y) in stored row y encodes its place.
Image coded_image(uint32_t w, uint32_t h) {
    Image image;
    EXPECT_EQ(image_alloc(image, w, h, IMAGE_RGBA), ERR_OK);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = image.pixels + (size_t(y) * w + x) * 4;
            p[0] = uint8_t(40 * x + 10), p[1] = uint8_t(40 * y + 20), p[2] = 200, p[3] = 255;
        }
    }
    return image;
}

// mat for a unit quad covering the whole square canvas, y up.
Mat4 cover(int n) {
    Mat4 m;
    mat4_ortho(m, 0, float(n), 0, float(n), -1, 1);
    mat4_scale2(m, float(n), float(n));
    return m;
}

struct Quad {
    UnitQuad quad;
    explicit Quad(QuadTexcoords tc = QUAD_TEXCOORDS_SCREEN) {
        EXPECT_EQ(unit_quad_create(quad, renderer.default_prog.program, renderer.vertex_format, tc), ERR_OK);
    }
    ~Quad() { unit_quad_destroy(quad); }
};

void use_default(const Mat4& mat) {
    DefaultProgram& d = renderer.default_prog;
    program_use(&d.program);
    uniform_update(d.mat, mat.m);
    Mat4 id = mat4_identity();
    uniform_update(d.texmat, id.m);
}

std::vector<std::string>& logged() {
    static std::vector<std::string> lines;
    return lines;
}
void capture_log(void*, const char* text) { logged().push_back(text); }

}  // namespace

TEST_F(RendererTest, ProgramsLinkWithEveryUniformAndStartInTheDocumentedState) {
    for (const Uniform* u :
         {&renderer.default_prog.mat, &renderer.default_prog.texmat, &renderer.default_prog.col,
          &renderer.default_prog.solid, &renderer.pict_prog.mat, &renderer.pict_prog.texmat,
          &renderer.pict_prog.tex0, &renderer.pict_prog.tex1, &renderer.grass_prog.mat,
          &renderer.grass_prog.texmat, &renderer.grass_prog.texmat2, &renderer.grass_prog.tex0,
          &renderer.grass_prog.tex1, &renderer.grass_prog.tex2}) {
        EXPECT_GE(u->location, 0);
    }
    EXPECT_EQ(gl_state.program, renderer.default_prog.program.name);
    EXPECT_TRUE(gl_state.blend);
    EXPECT_TRUE(gl_state.depth_test);
    GLint value = -1;
    glGetUniformiv(renderer.grass_prog.program.name, renderer.grass_prog.tex2.location, &value);
    EXPECT_EQ(value, 2);
    glGetUniformiv(renderer.pict_prog.program.name, renderer.pict_prog.tex1.location, &value);
    EXPECT_EQ(value, 1);
    float col[4] = {};
    glGetUniformfv(renderer.default_prog.program.name, renderer.default_prog.col.location, col);
    EXPECT_EQ(col[0] + col[1] + col[2] + col[3], 4.0f);
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(renderer.width, gl_test::WINDOW_WIDTH);
    EXPECT_EQ(renderer.height, gl_test::WINDOW_HEIGHT);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], gl_test::WINDOW_WIDTH);
    EXPECT_EQ(viewport[3], gl_test::WINDOW_HEIGHT);
    Mat4 want;
    mat4_ortho(want, 0, float(gl_test::WINDOW_WIDTH), float(gl_test::WINDOW_HEIGHT), 0, -1, 1);
    EXPECT_EQ(0, std::memcmp(want.m, renderer.screen_projection.m, sizeof want.m));
    EXPECT_EQ(renderer.white.width, 8u);
    EXPECT_EQ(renderer.missing.width, 32u);
}

// A loose file in res/ wins over the archive: a default.fsh without "solid",
// or one that does not compile, stops start-up with 8 and leaves nothing.
TEST_F(GlTest, ShaderSourcesThatBreakTheContractFailStartUp) {
    ASSERT_EQ(gl_test::in_directory(VURIX_RUN_DIR, [] { return resources_start(); }), ERR_OK);
    if (log_add_callback(LOG_ERROR, capture_log, nullptr) > 0) {
        ASSERT_EQ(log_init(), ERR_OK);
        ASSERT_EQ(log_add_callback(LOG_ERROR, capture_log, nullptr), ERR_OK);
    }
    struct Case {
        const char* source;
        const char* expect_in_log;
    } cases[] = {
        {"#version 330 core\nuniform sampler2D tex0; uniform vec4 col; in vec2 texcoord; out vec4 color;\n"
         "void main() { color = texture(tex0, texcoord) * col; }\n",
         "has no uniform \"solid\""},
        {"#version 330 core\nvoid main() { this is not glsl }\n", "failed to compile"},
    };
    for (const Case& c : cases) {
        gl_test::ScratchDir dir;
        fs::create_directories(dir.path / "res");
        std::ofstream(dir.path / "res" / "default.fsh") << c.source;
        logged().clear();
        ErrorCode err = gl_test::in_directory(dir.path, [] { return renderer_init(); });
        EXPECT_EQ(err, ERR_SYSTEM) << c.expect_in_log;
        EXPECT_FALSE(renderer.started);
        EXPECT_EQ(renderer.default_prog.program.name, 0u);
        EXPECT_EQ(renderer.pict_prog.program.name, 0u);
        EXPECT_EQ(renderer.white.name, 0u);
        EXPECT_EQ(gl_state.program, 0u);
        std::string all;
        for (const std::string& line : logged()) all += line;
        EXPECT_NE(all.find(c.expect_in_log), std::string::npos) << all;
    }
    // The compile failure names the shader by its handle in 16 hex digits.
    std::string all;
    for (const std::string& line : logged()) all += line;
    EXPECT_NE(all.find("shader 0x00000000000000"), std::string::npos) << all;
}

// Every image type that can be a texture comes back with the same pixels,
// image row 0 as texture row 0; grey and indexed images cannot.
TEST_F(RendererTest, TextureFromImageKeepsPixelsAndRowOrder) {
    Image rgba = coded_image(3, 2);
    struct Case {
        ImageType type;
        int r, g, b, a;  // where each RGBA byte comes from in the stored pixel (-1: 255)
    } cases[] = {
        {IMAGE_RGBA, 0, 1, 2, 3},
        {IMAGE_BGRA, 2, 1, 0, 3},
        {IMAGE_RGB, 0, 1, 2, -1},
        {IMAGE_BGR, 2, 1, 0, -1},
    };
    for (const Case& c : cases) {
        Image image;
        ASSERT_EQ(image_alloc(image, 3, 2, c.type), ERR_OK);
        const uint32_t bpp = image_type_bytes(c.type);
        for (uint32_t i = 0; i < 6; ++i) std::memcpy(image.pixels + i * bpp, rgba.pixels + i * 4, bpp);
        Texture t;
        ASSERT_EQ(texture_from_image(t, image), ERR_OK);
        EXPECT_EQ(t.internal_format, uint32_t(bpp == 4 ? GL_RGBA8 : GL_RGB8));
        EXPECT_EQ(gl_state.texture[0], 0u) << "unit 0 is released after the upload";
        std::vector<uint8_t> back(6 * 4);
        texture_read_rgba(t, back.data());
        for (uint32_t i = 0; i < 6; ++i) {
            const uint8_t* src = image.pixels + i * bpp;
            const int from[4] = {c.r, c.g, c.b, c.a};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(back[i * 4 + k], from[k] < 0 ? 255 : src[from[k]]) << "type " << c.type << " pixel " << i;
            }
        }
        texture_destroy(t);
        image_free(image);
    }
    for (ImageType type : {IMAGE_GRAY8, IMAGE_INDEXED8}) {
        Image image;
        ASSERT_EQ(image_alloc(image, 2, 2, type), ERR_OK);
        Texture t;
        EXPECT_EQ(texture_from_image(t, image), ERR_UNSUPPORTED);
        EXPECT_EQ(t.name, 0u);
        image_free(image);
    }
    image_free(rgba);
}

// A texture drawn over a whole render target with nearest filtering reads
// back exactly. With the screen texture coordinates, texture row 0 lands on
// the quad's y = 1 edge; with the world ones, on its y = 0 edge.
TEST_F(RendererTest, TextureRoundTripThroughARenderTarget) {
    constexpr int N = 4;
    Image image = coded_image(N, N);
    Texture t;
    ASSERT_EQ(texture_from_image(t, image), ERR_OK);
    texture_set_filter(t, false, false);
    for (QuadTexcoords tc : {QUAD_TEXCOORDS_SCREEN, QUAD_TEXCOORDS_WORLD}) {
        Quad quad(tc);
        Canvas canvas(N);
        gl_set_depth_test(false);
        use_default(cover(N));
        texture_bind(&t, 0);
        unit_quad_draw(quad.quad);
        std::vector<uint8_t> back = gl_test::read_rgba(0, 0, N, N);
        for (int y = 0; y < N; ++y) {
            const int row = tc == QUAD_TEXCOORDS_WORLD ? y : N - 1 - y;
            for (int x = 0; x < N; ++x) {
                const uint8_t* want = image.pixels + (size_t(row) * N + x) * 4;
                const uint8_t* got = back.data() + (size_t(y) * N + x) * 4;
                EXPECT_EQ(0, std::memcmp(want, got, 4)) << "texcoords " << tc << " at " << x << "," << y;
            }
        }
        render_target_bind(nullptr);
    }
    texture_destroy(t);
    image_free(image);
}

TEST_F(RendererTest, OwnedRecordsAreDestroyedUnlessReleased) {
    uint32_t dropped_name = 0;
    Texture released;
    {
        OwnedTexture dropped, kept;
        ASSERT_EQ(texture_alloc(dropped.get(), 2, 2, GL_RGBA), ERR_OK);
        ASSERT_EQ(texture_alloc(kept.get(), 2, 2, GL_RGBA), ERR_OK);
        texture_bind(&dropped.get(), 4);
        dropped_name = dropped->name;
        released = kept.release();
        EXPECT_EQ(kept->name, 0u);
    }
    EXPECT_FALSE(glIsTexture(dropped_name));
    EXPECT_EQ(gl_state.texture[4], 0u) << "the dropped texture left its unit";
    EXPECT_TRUE(glIsTexture(released.name));
    texture_destroy(released);
}

TEST_F(RendererTest, StateCacheSkipsRedundantCalls) {
    Texture t;
    Image image = coded_image(2, 2);
    ASSERT_EQ(texture_from_image(t, image), ERR_OK);
    image_free(image);

    texture_bind(&t, 3);
    const uint64_t after_first = gl_state.calls;
    texture_bind(&t, 3);
    EXPECT_EQ(gl_state.calls, after_first) << "the same texture on the same unit";
    texture_bind(&t, 5);
    EXPECT_EQ(gl_state.active_unit, 5);
    texture_destroy(t);
    for (int unit = 0; unit < GL_TEXTURE_UNITS; ++unit) EXPECT_EQ(gl_state.texture[unit], 0u) << unit;
    GLint bound = -1;
    glActiveTexture(GL_TEXTURE3);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GLenum(GL_TEXTURE0 + gl_state.active_unit));
    EXPECT_EQ(bound, 0);

    for (auto set : {gl_set_blend, gl_set_depth_test, gl_set_scissor, gl_set_depth_mask}) {
        set(true);
        set(false);
        const uint64_t before = gl_state.calls;
        set(false);
        EXPECT_EQ(gl_state.calls, before);
    }
    gl_set_depth_func(GL_GEQUAL);
    uint64_t before = gl_state.calls;
    gl_set_depth_func(GL_GEQUAL);
    EXPECT_EQ(gl_state.calls, before);
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_GEQUAL);

    program_use(&renderer.default_prog.program);
    before = gl_state.calls;
    program_use(&renderer.default_prog.program);
    EXPECT_EQ(gl_state.calls, before);

    // The grass program's "texmat2" has never been sent: the cache holds
    // zeros, and zeros are what GL holds too, so nothing is sent.
    program_use(&renderer.grass_prog.program);
    const Mat4 zero{};
    before = gl_state.calls;
    uniform_update(renderer.grass_prog.texmat2, zero.m);
    EXPECT_EQ(gl_state.calls, before);
    const Mat4 id = mat4_identity();
    uniform_update(renderer.grass_prog.texmat2, id.m);
    EXPECT_EQ(gl_state.calls, before + 1);
    uniform_update(renderer.grass_prog.texmat2, id.m);
    EXPECT_EQ(gl_state.calls, before + 1);
    uniform_set(renderer.grass_prog.texmat2, id.m);
    EXPECT_EQ(gl_state.calls, before + 2) << "uniform_set always sends";

    Uniform slot;
    slot.location = 77;
    EXPECT_EQ(uniform_find(slot, renderer.grass_prog.program, "nosuchuniform", 1, UNIFORM_INT), ERR_SYSTEM);
    EXPECT_EQ(slot.location, 77) << "a failed lookup leaves the slot alone";

    RenderTarget rt;
    ASSERT_EQ(render_target_create(rt), ERR_OK);
    render_target_bind(&rt);
    before = gl_state.calls;
    render_target_bind(&rt);
    EXPECT_EQ(gl_state.calls, before);
    render_target_destroy(rt);
    EXPECT_EQ(gl_state.framebuffer, 0u);
    program_use(nullptr);
    EXPECT_EQ(gl_state.program, 0u);
}

// The default program's tint and "solid" switch, and the pict and grass
// programs' masks, drawn over a 2x1 texture: left pixel opaque, right clear.
TEST_F(RendererTest, ShadersKeepTheirContracts) {
    constexpr int N = 2;
    const uint8_t two[8] = {200, 100, 50, 255, 0, 0, 0, 0};
    Texture half;
    ASSERT_EQ(texture_upload(half, two, 2, 1, GL_RGBA, GL_RGBA8), ERR_OK);
    texture_set_filter(half, false, false);
    Quad quad;
    auto near = [](const std::vector<uint8_t>& got, std::vector<int> want) {
        for (size_t i = 0; i < 4; ++i) {
            if (std::abs(int(got[i]) - want[i]) > 1) return false;
        }
        return true;
    };
    {
        Canvas canvas(N);
        gl_set_depth_test(false);
        gl_set_blend(true);
        use_default(cover(N));
        const float straight[4] = {1.0f, 0.5f, 1.0f, 0.5f};
        set_tint(straight, false);
        texture_bind(&half, 0);
        unit_quad_draw(quad.quad);
        // 200 x 1 x 0.5, 100 x 0.5 x 0.5, 50 x 1 x 0.5, alpha 0.5.
        EXPECT_TRUE(near(canvas.pixel(0, 0), {100, 25, 25, 128}));
        EXPECT_TRUE(near(canvas.pixel(1, 0), {0, 0, 0, 0}));
        const float flat[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        set_tint(flat, true);
        uniform_update_int(renderer.default_prog.solid, 1);
        unit_quad_draw(quad.quad);
        EXPECT_TRUE(near(canvas.pixel(0, 1), {0, 0, 255, 255})) << "solid fills the shape";
        EXPECT_TRUE(near(canvas.pixel(1, 1), {0, 0, 0, 0})) << "and nothing outside it";
        uniform_update_int(renderer.default_prog.solid, 0);
    }
    const uint8_t green[4] = {0, 255, 0, 255};
    Texture fill;
    ASSERT_EQ(texture_upload(fill, green, 1, 1, GL_RGBA, GL_RGBA8), ERR_OK);
    {
        Canvas canvas(N);
        gl_set_depth_test(false);
        PictProgram& p = renderer.pict_prog;
        program_use(&p.program);
        uniform_update(p.mat, cover(N).m);
        const Mat4 id = mat4_identity();
        uniform_update(p.texmat, id.m);
        texture_bind(&half, 0);
        texture_bind(&fill, 1);
        unit_quad_draw(quad.quad);
        EXPECT_TRUE(near(canvas.pixel(0, 0), {0, 255, 0, 255})) << "unit 1 where the mask is opaque";
        EXPECT_TRUE(near(canvas.pixel(1, 0), {0, 0, 0, 0})) << "nothing where it is clear";
    }
    {
        // Grass: the piece (unit 2) is clear on the right, the edge mask
        // (unit 0) is clear on the left: left shows the piece, right the
        // grass fill only where the mask is clear, i.e. nowhere; a mask that
        // is all clear lets the fill through on the right.
        const uint8_t clear_mask[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        Texture mask;
        ASSERT_EQ(texture_upload(mask, clear_mask, 2, 1, GL_RGBA, GL_RGBA8), ERR_OK);
        texture_set_filter(mask, false, false);
        Canvas canvas(N);
        gl_set_depth_test(false);
        GrassProgram& g = renderer.grass_prog;
        program_use(&g.program);
        uniform_update(g.mat, cover(N).m);
        const Mat4 id = mat4_identity();
        uniform_update(g.texmat, id.m);
        uniform_update(g.texmat2, id.m);
        texture_bind(&mask, 0);
        texture_bind(&fill, 1);
        texture_bind(&half, 2);
        unit_quad_draw(quad.quad);
        EXPECT_TRUE(near(canvas.pixel(0, 0), {200, 100, 50, 255})) << "the piece over the fill";
        EXPECT_TRUE(near(canvas.pixel(1, 0), {0, 255, 0, 255})) << "the fill below the contour";
        const uint8_t white_mask[8] = {255, 255, 255, 255, 255, 255, 255, 255};
        ASSERT_EQ(texture_upload(mask, white_mask, 2, 1, GL_RGBA, GL_RGBA8), ERR_OK);
        glClear(GL_COLOR_BUFFER_BIT);
        texture_bind(&mask, 0);
        unit_quad_draw(quad.quad);
        EXPECT_TRUE(near(canvas.pixel(1, 0), {0, 0, 0, 0})) << "no fill above the contour";
        texture_destroy(mask);
    }
    render_target_bind(nullptr);
    texture_destroy(fill);
    texture_destroy(half);
}

namespace {

// Standard output redirected into a file for the duration.
struct CapturedStdout {
    gl_test::ScratchDir dir;
    fs::path file = dir.path / "frames.raw";
    int saved = -1;
    CapturedStdout() {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        std::FILE* f = std::fopen(file.c_str(), "wb");
        dup2(fileno(f), STDOUT_FILENO);
        std::fclose(f);
    }
    std::vector<uint8_t> finish() {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        std::ifstream in(file, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Draws the bottom half red, the top half blue.
void two_halves(void*) {
    gl_set_scissor(true);
    gl_set_scissor_rect(0, 0, renderer.width, renderer.height / 2);
    gl_set_clear_color(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    gl_set_scissor_rect(0, renderer.height / 2, renderer.width, renderer.height - renderer.height / 2);
    gl_set_clear_color(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    gl_set_scissor(false);
}

int ui_draws = 0;
void count_ui(void*, const Mat4&) { ++ui_draws; }

}  // namespace

// Each frame writes width x height x 3 bytes, bottom row first; after a
// resize the next frame has the new size. Without a scene the frame is grey.
TEST_F(RendererTest, FrameDumpWritesEveryFrameAtTheCurrentSize) {
    renderer_set_dump_frames(true);
    renderer_resize(gl_test::WINDOW_WIDTH, gl_test::WINDOW_HEIGHT);
    ASSERT_EQ(renderer.dump_bytes, uint64_t(gl_test::WINDOW_WIDTH * gl_test::WINDOW_HEIGHT * 3));
    RenderHooks hooks;
    hooks.draw_scene = two_halves;
    hooks.draw_ui = count_ui;
    ui_draws = 0;

    CapturedStdout out;
    renderer_set_hooks(hooks);
    ASSERT_EQ(render_frame(), ERR_OK);
    ASSERT_EQ(frame_dump(), ERR_OK);
    renderer_resize(20, 10);
    renderer_set_hooks(RenderHooks{});
    ASSERT_EQ(render_frame(), ERR_OK);
    ASSERT_EQ(frame_dump(), ERR_OK);
    std::vector<uint8_t> bytes = out.finish();
    renderer_set_dump_frames(false);

    const size_t first = size_t(gl_test::WINDOW_WIDTH) * gl_test::WINDOW_HEIGHT * 3;
    ASSERT_EQ(bytes.size(), first + 20 * 10 * 3);
    EXPECT_EQ(ui_draws, 1);
    // Row 0 of the dump is the bottom row: red; the last row is blue.
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[first - 3], 0);
    EXPECT_EQ(bytes[first - 1], 255);
    for (size_t i = first; i < bytes.size(); ++i) {
        ASSERT_NEAR(bytes[i], 128, 1) << "grey without a scene, byte " << i - first;
    }
}

TEST_F(RendererTest, HiddenUserInterfaceIsNotDrawn) {
    CvarValues values{};
    values.ui_visible = 0;
    renderer_set_cvars(&values);
    RenderHooks hooks;
    hooks.draw_ui = count_ui;
    renderer_set_hooks(hooks);
    ui_draws = 0;
    EXPECT_EQ(render_frame(), ERR_OK);
    values.ui_visible = 1;
    EXPECT_EQ(render_frame(), ERR_OK);
    renderer_set_cvars(nullptr);
    EXPECT_EQ(ui_draws, 1);
}
