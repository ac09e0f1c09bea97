// What the editor's and the menus' reference pictures are drawn on: a real
// window of the test's size with the fonts, a console with the default
// bindings, and the interface styles for that height.
#pragma once
#include <gtest/gtest.h>

#include "../render/gl_fixture.h"
#include "console/cmd_config.h"
#include "console/config.h"
#include "render/fonts.h"
#include "render/pack.h"
#include "ui/text_style.h"

namespace ui_test {

struct Size {
    int width, height;
};

class PictureScreen : public ::testing::TestWithParam<Size> {
protected:
    Window window;
    bool opened = false;
    Console console;
    bool console_made = false;
    gl_test::ScratchDir scratch;

    int width() const { return GetParam().width; }
    int height() const { return GetParam().height; }

    // The first step of a SetUp, which returns when this skipped (no
    // display) or failed.
    void open_screen(const char* title) {
        if (!gl_test::have_display()) GTEST_SKIP() << "no display (run under xvfb-run)";
        gl_test::open_scene_window(&window, &opened, width(), height(), title);
        if (HasFatalFailure()) return;
        renderer_resize(width(), height());
        ASSERT_EQ(gl_test::in_directory(VURIX_RUN_DIR, [] { return fonts_init(); }), ERR_OK);
        ASSERT_LE(console_create(&console, console_register_headless_commands), 0);
        console_made = true;
        ASSERT_LE(console_default_binds(&console), 0);
        ui_styles_set_screen_height(height());
        ui_styles_start(&console.cvars);
    }
    bool screen_ready() const { return !IsSkipped() && !HasFatalFailure(); }

    // The last step of a TearDown, after what the test put on the screen.
    void close_screen() {
        ui_styles_stop();
        ui_styles_set_screen_height(0);
        if (console_made) console_destroy(&console);
        fonts_shutdown();
        pack_shutdown();
        renderer_shutdown();
        window_close(&window);
    }
};

}  // namespace ui_test
