// A hidden SDL window with a GL 3.3 core context for the renderer tests,
// opened once per test program and kept current. The renderer is started
// from the built resource archive (the run directory's vurix.res), so the
// tests draw with the shaders and textures the game ships.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/resources.h"
#include "render/gl_check.h"
#include "render/gl_state.h"
#include "render/renderer.h"

namespace gl_test {

constexpr int WINDOW_WIDTH = 64;
constexpr int WINDOW_HEIGHT = 48;

struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string error;
};

inline Context& context() {
    static Context c = [] {
        Context made;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            made.error = std::string("no video: ") + SDL_GetError();
            return made;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        made.window = SDL_CreateWindow("vurix gl test", 0, 0, WINDOW_WIDTH, WINDOW_HEIGHT,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (made.window) made.context = SDL_GL_CreateContext(made.window);
        if (!made.context) made.error = std::string("no GL 3.3 core context: ") + SDL_GetError();
        return made;
    }();
    return c;
}

// A scratch directory removed with its contents at the end of the scope.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "vurix_gl_XXXXXX").string();
        if (mkdtemp(templ.data())) path = templ;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

// Runs f with the working directory changed to dir.
template <typename F>
auto in_directory(const std::filesystem::path& dir, F f) {
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    auto result = f();
    std::filesystem::current_path(back);
    return result;
}

// The context is current and clean; the renderer is stopped.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        Context& c = context();
        if (!c.context) GTEST_SKIP() << c.error << " (run under xvfb-run)";
        SDL_GL_MakeCurrent(c.window, c.context);
        gl_checks_enabled = true;
        errors_before = gl_error_count;
        ASSERT_EQ(gl_state_reset(), ERR_OK);
    }
    void TearDown() override {
        if (!context().context) return;
        renderer_shutdown();
        renderer_set_hooks(RenderHooks{});
        EXPECT_EQ(gl_error_count, errors_before) << "GL errors were logged";
    }
    uint64_t errors_before = 0;
};

// GlTest with the renderer started from the game's resource archive.
class RendererTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ErrorCode err = in_directory(VURIX_RUN_DIR, [] {
            ErrorCode e = resources_start();
            return e > 0 ? e : renderer_init();
        });
        ASSERT_EQ(err, ERR_OK) << "renderer_init from " << VURIX_RUN_DIR;
    }
};

// Reads back the bound framebuffer's pixels as RGBA, bottom row first.
inline std::vector<uint8_t> read_rgba(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace gl_test
