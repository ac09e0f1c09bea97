// A hidden window with a GL 3.3 core context for the renderer tests. The
// renderer is started from the built resource archive (the run directory's
// vurix.res), so the tests draw with the shaders and textures the game ships.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "base/resources.h"
#include "platform/leak_check.h"
#include "platform/window.h"
#include "render/gl_check.h"
#include "render/gl_state.h"
#include "render/pack.h"
#include "render/renderer.h"

namespace gl_test {

constexpr int WINDOW_WIDTH = 64;
constexpr int WINDOW_HEIGHT = 48;

inline bool have_display() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

using ::ScratchDir;  // tests/common/temp_dir.h

// Runs f with the working directory changed to dir.
template <typename F>
auto in_directory(const std::filesystem::path& dir, F f) {
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    auto result = f();
    std::filesystem::current_path(back);
    return result;
}

// Kept for tests that open their own window: window_open already keeps the
// window system's libraries loaded for the leak checker.
inline void pin_gl_driver() { leak_check_pin_libraries(); }

// Opens a hidden, fixed-size window the way the program does and starts the
// resources, the renderer and the built-in pack from the run directory: the
// set-up of the tests that draw whole scenes. Callers test HasFatalFailure().
inline void open_scene_window(Window* window, bool* opened, int width, int height, const char* title) {
    WindowParams params;
    params.width = width;
    params.height = height;
    params.hidden = true;
    params.resizable = false;
    std::snprintf(params.title, sizeof params.title, "%s", title);
    ASSERT_EQ(window_open(window, params), ERR_OK);
    *opened = true;
    pin_gl_driver();
    ASSERT_EQ(gl_state_reset(), ERR_OK);
    ErrorCode err = in_directory(VURIX_RUN_DIR, [] {
        ErrorCode e = resources_start();
        if (e <= 0) e = renderer_init();
        if (e <= 0) {
            pack_set_cvars(nullptr);
            e = pack_init();
        }
        return e;
    });
    ASSERT_EQ(err, ERR_OK) << "renderer and pack from " << VURIX_RUN_DIR;
}

// A fresh hidden window and context for every test (opened the way the
// program opens its own); the renderer is stopped.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_display()) GTEST_SKIP() << "no display (run under xvfb-run)";
        WindowParams params;
        params.width = WINDOW_WIDTH;
        params.height = WINDOW_HEIGHT;
        params.hidden = true;
        std::snprintf(params.title, sizeof params.title, "vurix gl test");
        ASSERT_EQ(window_open(&window, params), ERR_OK) << "no GL 3.3 core context";
        opened = true;
        gl_checks_enabled = true;
        errors_before = gl_error_count;
        ASSERT_EQ(gl_state_reset(), ERR_OK);
    }
    void TearDown() override {
        if (!opened) return;
        renderer_shutdown();
        renderer_set_hooks(RenderHooks{});
        EXPECT_EQ(gl_error_count, errors_before) << "GL errors were logged";
        window_close(&window);
    }
    Window window;
    bool opened = false;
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
        // As the program's start-up row does: the window's drawable size.
        int width = 0, height = 0;
        window_drawable_size(&window, &width, &height);
        renderer_resize(width, height);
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
