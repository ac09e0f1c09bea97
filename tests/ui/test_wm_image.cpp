// Windows drawn for real: panels paint into their windows' textures, tab
// bars are drawn from the tab styles, and the visible windows are laid over
// the screen in creation order. The frame is compared with the reference
// picture tests/ui/ref/wm_composite.png (written when missing or when
// VURIX_UPDATE_REFS is set; check it by eye and commit it: the test then
// fails, so a missing reference never passes silently).
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "../render/image_compare.h"
#include "render/fonts.h"
#include "ui/text_style.h"
#include "wm_fixture.h"

namespace {

using namespace wm_test;

constexpr int FRAME_WIDTH = 160;
constexpr int FRAME_HEIGHT = 120;

// A panel that fills its area with the colour given as creation data
// (0xRRGGBBAA) and writes its name in the top-left corner.
struct Paint {
    float rgba[4];
    int draws = 0;
    int frames = 0;
};

void fill_quad(const Mat4& projection, float x, float y, float w, float h, const float rgba[4]) {
    DefaultProgram& prog = renderer.default_prog;
    program_use(&prog.program);
    gl_set_blend(false);
    set_tint(rgba, false);
    texture_bind(&renderer.white, 0);
    Mat4 mat = projection;
    mat4_translate2(mat, x, y);
    mat4_scale2(mat, w, h);
    uniform_update(prog.mat, mat.m);
    uniform_update(prog.texmat, mat4_identity().m);
    unit_quad_draw(font_manager.quad);
}

// Each panel's colour by its id, set when its creation message is made.
uint32_t& colour_of(int panel_id) {
    static std::map<int, uint32_t> colours;
    return colours[panel_id];
}

ErrorCode paint_create(Panel* panel, const PanelSetup&) {
    Paint* paint = new Paint;
    const uint32_t colour = colour_of(panel->id);
    for (int i = 0; i < 4; ++i) paint->rgba[i] = float((colour >> (24 - 8 * i)) & 0xFF) / 255.0f;
    panel->state = paint;
    return ERR_OK;
}
void paint_destroy(Panel* panel) { delete static_cast<Paint*>(panel->state); }
void paint_draw(Panel* panel, const Mat4& projection) {
    Paint* paint = static_cast<Paint*>(panel->state);
    ++paint->draws;
    fill_quad(projection, 0, 0, float(panel->client_width), float(panel->client_height), paint->rgba);
    gl_set_blend(true);
    const float white[4] = {1, 1, 1, 1};
    set_tint(white, false);
    text_draw(2, 0, panel->name, font_find("terminus16"), 0, projection);
}
void paint_frame(Panel* panel, const Mat4&) { ++static_cast<Paint*>(panel->state)->frames; }
PanelAnswer paint_event(Panel*, const UiMessage& message) {
    ui_message_discard(message);
    return PANEL_STAY;
}
const PanelFamily kPaint = {paint_create, paint_destroy, nullptr, paint_draw, paint_frame, paint_event};

UiMessage paint_panel(int window, int id, const char* name, const char* short_title, uint32_t colour) {
    colour_of(id) = colour;
    UiMessage message = create_panel(window, id, name, name, short_title);
    UiCreatePanelPayload payload = ui_payload_get<UiCreatePanelPayload>(message);
    payload.family = &kPaint;
    ui_payload_set(&message, payload);
    return message;
}

class WmImage : public ::testing::Test {
protected:
    Window window;
    bool opened = false;
    WindowManager wm;
    TextStyle tab, active_tab;

    void SetUp() override {
        if (!gl_test::have_display()) GTEST_SKIP() << "no display (run under xvfb-run)";
        gl_test::open_scene_window(&window, &opened, FRAME_WIDTH, FRAME_HEIGHT, "vurix ui test");
        if (HasFatalFailure()) return;
        ASSERT_EQ(fonts_init(), ERR_OK);
        renderer_resize(FRAME_WIDTH, FRAME_HEIGHT);
        tab.font = active_tab.font = &font_find("tahoma16b");
        const float grey[4] = {0.8f, 0.8f, 0.8f, 0.5f}, dim[4] = {0.1f, 0.1f, 0.3f, 0.6f};
        const float yellow[4] = {1, 1, 0, 1}, black[4] = {0, 0, 0, 1};
        std::copy(grey, grey + 4, tab.fg);
        std::copy(dim, dim + 4, tab.bg);
        std::copy(yellow, yellow + 4, active_tab.fg);
        std::copy(black, black + 4, active_tab.bg);
        ASSERT_EQ(wm_init(&wm), 0);
        wm_set_tab_styles(&wm, &tab, &active_tab);
    }
    void TearDown() override {
        if (!opened) return;
        wm_destroy(&wm);
        fonts_shutdown();
        pack_shutdown();
        renderer_shutdown();
        window_close(&window);
    }
    void handle(const UiMessage& message) { ASSERT_EQ(wm_handle(&wm, message), 0); }
    Paint* paint_of(int window_id, int index) {
        return static_cast<Paint*>(window_panel_at(*wm_find_window(wm, window_id), index)->state);
    }

    png_io::RgbImage draw_frame() {
        renderer_clear_grey();
        wm_draw(&wm, renderer.screen_projection);
        glFinish();
        return image_compare::grab(FRAME_WIDTH, FRAME_HEIGHT);
    }
    void compare_with_reference(const png_io::RgbImage& frame, const char* name) {
        const std::string ref = std::string(VURIX_SOURCE_DIR) + "/tests/ui/ref/" + name + ".png";
        image_compare::expect_matches(frame, ref, scratch.path.parent_path(), name);
    }
    gl_test::ScratchDir scratch;
};

TEST_F(WmImage, VisibleWindowsAreLaidOverTheScreenInCreationOrder) {
    // A tabbed, focus-aware window of two panels, focused so its tabs show;
    // a half-transparent plain window over its corner; a hidden one.
    handle(create_window(1, WINDOW_TABBED | WINDOW_FOCUS_AWARE, 110, 70));
    handle(paint_panel(1, 0, "con", "Con", 0x204080FF));
    handle(paint_panel(1, 1, "chat", "Chat", 0x802020FF));
    handle(window_rect(UI_IN_WINDOW_POS, 1, 8, 8));
    handle(create_window(2, 0, 70, 50));
    handle(paint_panel(2, 3, "menu", "", 0x20C02080));
    handle(window_rect(UI_IN_WINDOW_POS, 2, 80, 60));
    handle(create_window(3, 0, 40, 40));
    handle(paint_panel(3, 13, "gone", "", 0xFFFFFFFF));
    handle(ui_request(3, UI_ANY, UI_REQ_SHOW_WINDOW, 0));
    handle(ui_request(1, UI_ANY, UI_REQ_FOCUS));
    const UiWindow* tabbed = wm_find_window(wm, 1);
    ASSERT_EQ(tabbed->bar_rect.h, font_find("tahoma16b").line_height);
    ASSERT_EQ(tabbed->height, 70);

    compare_with_reference(draw_frame(), "wm_composite");
    EXPECT_EQ(paint_of(1, 0)->draws, 1);
    EXPECT_EQ(paint_of(1, 1)->draws, 0);  // not current
    EXPECT_EQ(paint_of(3, 0)->draws, 0);  // hidden

    // Nothing changed: the textures keep their pixels, only the frame calls run.
    png_io::RgbImage again = draw_frame();
    EXPECT_EQ(paint_of(1, 0)->draws, 1);
    EXPECT_EQ(paint_of(1, 0)->frames, 2);
    EXPECT_EQ(paint_of(2, 0)->draws, 1);
    compare_with_reference(again, "wm_composite");

    // The next tab redraws its window.
    handle(ui_request(1, UI_ANY, UI_REQ_TAB_NEXT));
    draw_frame();
    EXPECT_EQ(paint_of(1, 1)->draws, 1);
    EXPECT_EQ(paint_of(2, 0)->draws, 1);
}

}  // namespace
