// The level editor as the player sees it, at two window sizes: the plain
// view of a level with a ramp, an apple selected, a polygon being drawn and
// a polygon that crosses the ground, whose fault is marked where it is with
// its message; the toolbar with the tool in hand and (where they fit) the
// keys of the editor's key map, the status line with the pointer and the
// faults. Each picture is compared with its reference in tests/ui/ref/
// (written when missing or when VURIX_UPDATE_REFS is set; look at it, then
// commit it).
#include <gtest/gtest.h>

#include <string>

#include "../render/image_compare.h"
#include "console/cmd_config.h"
#include "console/config.h"
#include "editor/editor_rules.h"
#include "render/fonts.h"
#include "render/pack.h"
#include "ui/editor_draw.h"
#include "ui/editor_screen.h"
#include "ui/text_style.h"
#include "picture_screen.h"
#include "wm_fixture.h"

namespace {

FixedVec2 at(double x, double y) { return FixedVec2{fixed_from_double(x), fixed_from_double(y)}; }

class EditorPictures : public ui_test::PictureScreen {
protected:
    EditorDoc doc;

    void SetUp() override {
        open_screen("vurix editor pictures");
        if (!screen_ready()) return;
        ASSERT_EQ(editor_new(&doc), ERR_OK);
        editor_screen_setup(&console, &doc, nullptr);
    }
    void TearDown() override {
        if (!opened) return;
        editor_screen_teardown();
        editor_close(&doc);
        close_screen();
    }
};

TEST_P(EditorPictures, PlainViewWithAFault) {
    EditorScreen* screen = editor_screen();
    EditorSession& s = screen->session;
    s.camera.width = width();
    s.camera.height = height();
    editor_frame_level(&s);
    s.wireframe = true;
    const FixedVec2 ramp[] = {at(-6, 0.5), at(4, 0.5), at(4, 3)};
    ASSERT_EQ(editor_apply(&doc, edit_add_polygon(0, ramp)), ERR_OK);
    const FixedVec2 crossing[] = {at(12, -2), at(17, -2), at(17, 2)};
    ASSERT_EQ(editor_apply(&doc, edit_add_polygon(0, crossing)), ERR_OK);
    ASSERT_EQ(editor_apply(&doc, edit_add_object(OBJECT_APPLE, at(-10, 1), GRAVITY_UP)), ERR_OK);
    s.selection = {EditorPick{PICK_OBJECT, level_object_slot(doc.level, OBJECT_APPLE) - 1, 0}};
    editor_set_tool(&s, TOOL_POLYGON);
    s.drawing = {at(-4, 8), at(2, 9), at(6, 7)};
    const EditorPoint p = editor_to_screen(s.camera, 4, 11);
    editor_pointer_move(&s, p.x, p.y);
    screen->faults = level_faults(doc.level, 64);
    ASSERT_EQ(screen->faults.size(), 2u);  // the triangle crosses the floor twice

    renderer_clear_grey();
    editor_draw(screen, SceneView{});
    glFinish();
    const std::string name = "editor_plain_" + std::to_string(width()) + "x" + std::to_string(height());
    const std::string ref = std::string(VURIX_SOURCE_DIR) + "/tests/ui/ref/" + name + ".png";
    image_compare::expect_matches(image_compare::grab(width(), height()), ref, scratch.path.parent_path(),
                                  name.c_str());
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditorPictures, ::testing::Values(ui_test::Size{800, 600}, ui_test::Size{1920, 1080}),
                         [](const ::testing::TestParamInfo<ui_test::Size>& size) {
                             return std::to_string(size.param.width) + "x" + std::to_string(size.param.height);
                         });

}  // namespace
