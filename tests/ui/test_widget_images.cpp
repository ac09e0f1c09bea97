// Widgets drawn by GL into a window texture the way the window manager does
// (a render target, the panel area's y-down projection), composited over a
// flat backdrop and compared with the reference pictures in tests/ui/ref/: a
// list with a scroll bar and a selected row, and a prompt with a focused
// text field, a field showing its tail and a question's choices. A redraw
// after changes must leave exactly the pixels a full redraw leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../render/gl_fixture.h"
#include "../render/image_compare.h"
#include "render/fonts.h"
#include "render/gl_target.h"
#include "render/pack.h"
#include "sim/level_names.h"
#include "ui/widget_list.h"
#include "ui/widget_text_field.h"

namespace {

constexpr int FRAME_WIDTH = 320;
constexpr int FRAME_HEIGHT = 240;

// A window's texture and the target drawing into it.
struct PanelTexture {
    Texture texture;
    RenderTarget target;
    int width = 0, height = 0;
    Mat4 projection{};

    void create(int w, int h) {
        width = w;
        height = h;
        ASSERT_EQ(texture_alloc(texture, uint32_t(w), uint32_t(h), GL_RGBA), ERR_OK);
        texture_set_filter(texture, false, false);
        ASSERT_EQ(render_target_create(target), ERR_OK);
        render_target_attach(target, texture);
        ASSERT_TRUE(render_target_is_complete(target));
        mat4_ortho(projection, 0, float(w), float(h), 0, -1, 1);
    }
    void destroy() {
        render_target_destroy(target);
        texture_destroy(texture);
    }
    // Binds it for drawing; `clear` starts from transparent pixels.
    void begin(bool clear) {
        render_target_bind(&target);
        gl_set_viewport(0, 0, width, height);
        gl_set_scissor(false);
        gl_set_depth_test(false);
        if (clear) {
            gl_set_clear_color(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    std::vector<uint8_t> pixels() {
        render_target_bind(&target);
        std::vector<uint8_t> p = gl_test::read_rgba(0, 0, width, height);
        render_target_bind(nullptr);
        return p;
    }
};

class WidgetImages : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gl_test::have_display()) GTEST_SKIP() << "no display (run under xvfb-run)";
        gl_test::open_scene_window(&window, &opened, FRAME_WIDTH, FRAME_HEIGHT, "vurix widget test");
        if (HasFatalFailure()) return;
        renderer_resize(FRAME_WIDTH, FRAME_HEIGHT);
        ASSERT_EQ(gl_test::in_directory(VURIX_RUN_DIR, [] { return fonts_init(); }), ERR_OK);
        ui_styles_start(nullptr);
    }
    void TearDown() override {
        if (!opened) return;
        ui_styles_stop();
        fonts_shutdown();
        pack_shutdown();
        renderer_shutdown();
        window_close(&window);
    }

    // The panel's texture over a flat backdrop at (x, y), as windows are
    // composited over the scene, read back from the screen.
    png_io::RgbImage composite(PanelTexture& panel, int x, int y) {
        render_target_bind(nullptr);
        gl_set_viewport(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
        gl_set_scissor(false);
        gl_set_clear_color(0.22f, 0.32f, 0.42f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DefaultProgram& prog = renderer.default_prog;
        program_use(&prog.program);
        gl_set_blend(true);
        const float white[4] = {1, 1, 1, 1};
        set_tint(white, true);
        const Mat4 texmat = mat4_identity();
        Mat4 mat = renderer.screen_projection;
        mat4_translate2(mat, float(x), float(y));
        mat4_scale2(mat, float(panel.width), float(panel.height));
        uniform_update(prog.texmat, texmat.m);
        uniform_update(prog.mat, mat.m);
        texture_bind(&panel.texture, 0);
        unit_quad_draw(font_manager.quad);
        glFinish();
        return image_compare::grab(FRAME_WIDTH, FRAME_HEIGHT);
    }

    void compare(const png_io::RgbImage& frame, const char* name) {
        const std::string ref = std::string(VURIX_SOURCE_DIR) + "/tests/ui/ref/" + name + ".png";
        image_compare::expect_matches(frame, ref, scratch.path.parent_path(), name);
    }

    Window window;
    bool opened = false;
    gl_test::ScratchDir scratch;
};

// Level titles with a right-aligned time column.
void fill_levels(List& list, int count) {
    for (int n = 0; n < count; ++n) {
        char name[80], time[16];
        std::snprintf(name, sizeof name, "%02d - %s", n + 1, level_internal_title(n));
        std::snprintf(time, sizeof time, "%02d:%02d.%02d", n % 3, (n * 7) % 60, (n * 13) % 100);
        const char* texts[] = {name, time};
        const TextStyle styles[] = {ui_styles.menu, ui_styles.menu_right};
        list_append(list, texts, styles);
    }
}

ErrorCode layout_levels(List& list, int height) {
    const int32_t widths[] = {-1, 80};
    return list_layout(list, ui_styles.list_menu, {0, 0, 300, height}, widths, {}, 64);
}

TEST_F(WidgetImages, ListWithScrollBar) {
    PanelTexture panel;
    panel.create(300, 220);
    List list;
    ASSERT_EQ(list_init(list, 2), ERR_OK);
    ASSERT_EQ(layout_levels(list, 220), ERR_OK);
    fill_levels(list, 16);
    ASSERT_LT(list_visible_rows(list), 16);
    list_select(list, 5);
    list_set_first(list, 3);
    panel.begin(true);
    list_draw(list, panel.projection);
    compare(composite(panel, 10, 10), "widget_list");
    list_destroy(list);
    panel.destroy();
}

TEST_F(WidgetImages, PromptWithTextFields) {
    PanelTexture panel;
    panel.create(300, 150);
    Rect backdrop;
    rect_init(backdrop, {0, 0, 300, 150}, ui_styles.list_dialog.bg);
    Label heading;
    label_init(heading, 10, 6, 280, ui_styles.menu);
    label_set_text(heading, "Enter level name:");
    TextField name;
    text_field_init(name, 10, 40, 280, ui_styles.base);
    text_field_set_charset(name, &charset_names());
    text_field_set_max_length(name, 15);
    text_field_type(name, "My lev.el 2");  // spaces and dots are refused
    TextField tail;
    text_field_init(tail, 10, 64, 150, ui_styles.base);
    text_field_type(tail, "a replay name too long for the field");
    List choices;
    ASSERT_EQ(list_init(choices, 1), ERR_OK);
    const int32_t widths[] = {-1};
    ASSERT_EQ(list_layout(choices, ui_styles.list_dialog, {0, 88, 300, 62}, widths, {}, 4), ERR_OK);
    for (const char* option : {"Yes", "No"}) list_append(choices, &option, &ui_styles.menu);
    list_select(choices, 1);

    panel.begin(true);
    rect_draw(backdrop, panel.projection);
    label_draw(heading, panel.projection);
    text_field_draw(name, panel.projection);
    text_field_draw(tail, panel.projection);
    list_draw(choices, panel.projection);
    EXPECT_STREQ(text_field_text(name), "Mylevel2");
    compare(composite(panel, 10, 45), "widget_prompt");
    list_destroy(choices);
    panel.destroy();
}

// Changes drawn incrementally (erasing only what changed) leave the same
// pixels as drawing the final state from scratch.
TEST_F(WidgetImages, IncrementalRedrawMatchesAFullOne) {
    PanelTexture panel;
    panel.create(300, 220);
    List list;
    ASSERT_EQ(list_init(list, 2), ERR_OK);
    ASSERT_EQ(layout_levels(list, 170), ERR_OK);
    fill_levels(list, 16);
    list_select(list, 2);
    TextField field;
    text_field_init(field, 10, 180, 200, ui_styles.base);
    text_field_type(field, "typed text that will overflow");
    // The panel's own background, as a panel's full redraw starts with.
    Rect backdrop;
    rect_init(backdrop, {0, 0, 300, 220}, ui_styles.base.bg);

    panel.begin(true);
    rect_draw(backdrop, panel.projection);
    list_draw(list, panel.projection);
    text_field_draw(field, panel.projection);
    // Changes: the selection moves, the view scrolls, a field shrinks back
    // from its tail to the whole text.
    list_select_next(list, 1);
    list_scroll_down(list, 2);
    list_select_prev(list, 2);
    for (int i = 0; i < 18; ++i) text_field_backspace(field);
    text_field_type(field, "!");
    panel.begin(false);
    list_draw(list, panel.projection);
    text_field_draw(field, panel.projection);
    const std::vector<uint8_t> incremental = panel.pixels();

    panel.begin(true);
    backdrop.dirty = RECT_FILL;
    rect_draw(backdrop, panel.projection);
    list_mark_dirty(list);
    field.label.drawn_rect = PixelRect{};
    field.label.dirty = LABEL_DIRTY;
    list_draw(list, panel.projection);
    text_field_draw(field, panel.projection);
    const std::vector<uint8_t> full = panel.pixels();
    ASSERT_EQ(incremental.size(), full.size());
    size_t differing = 0;
    for (size_t i = 0; i < full.size(); ++i) differing += incremental[i] != full[i];
    EXPECT_EQ(differing, 0u);
    list_destroy(list);
    panel.destroy();
}

}  // namespace
