// The main menu, a level list and the settings as the player sees them at
// three window sizes: the windows placed by the program's layout, the styles
// built at the scale of the window's height (fonts of that size), over the
// backdrop that dims the scene. Each picture is compared with its reference
// in tests/ui/ref/ (written when missing or when VURIX_UPDATE_REFS is set;
// look at it, then commit it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../render/image_compare.h"
#include "console/cmd_config.h"
#include "console/config.h"
#include "render/fonts.h"
#include "render/pack.h"
#include "sim/level_file.h"
#include "ui/menu_model.h"
#include "ui/panel_glue.h"
#include "ui/panel_ids.h"
#include "ui/panel_lists.h"
#include "ui/panel_menu.h"
#include "ui/panel_settings.h"
#include "ui/text_style.h"
#include "ui/ui_layout.h"
#include "picture_screen.h"
#include "wm_fixture.h"

namespace {

using namespace wm_test;

class MenuPictures : public ui_test::PictureScreen {
protected:
    WindowManager wm;

    void SetUp() override {
        open_screen("vurix menu pictures");
        if (!screen_ready()) return;
        ASSERT_EQ(wm_init(&wm), 0);
        wm_set_tab_styles(&wm, &ui_styles.inactive_tab, &ui_styles.active_tab);
        panels_set_cvars(&console.cvars);
    }
    void TearDown() override {
        if (!opened) return;
        wm_destroy(&wm);
        panels_set_cvars(nullptr);
        close_screen();
    }
    void handle(const UiMessage& message) { ASSERT_EQ(wm_handle(&wm, message), 0); }
    // The menus' window where the program puts it, with one panel.
    void menus(int id, const PanelFamily* family, const char* name, const char* title, const PanelSetup& setup) {
        UiWindowPlace places[UI_LAYOUT_WINDOWS];
        ui_layout_compute(console.cvars, width(), height(), places);
        const UiWindowPlace& place = places[4];
        ASSERT_EQ(place.window, WND_MENU);
        handle(create_window(WND_MENU, 0, place.width, place.height));
        handle(window_rect(UI_IN_WINDOW_POS, WND_MENU, place.x, place.y));
        UiMessage panel = create_panel(WND_MENU, id, name, title, "", setup);
        UiCreatePanelPayload payload = ui_payload_get<UiCreatePanelPayload>(panel);
        payload.family = family;
        ui_payload_set(&panel, payload);
        handle(panel);
        handle(ui_request(WND_MENU, UI_ANY, UI_REQ_FOCUS, 0));
    }
    void expect_picture(const char* what) {
        renderer_clear_grey();
        wm_draw(&wm, renderer.screen_projection);
        glFinish();
        const std::string name =
            std::string("menus_") + what + "_" + std::to_string(width()) + "x" + std::to_string(height());
        const std::string ref = std::string(VURIX_SOURCE_DIR) + "/tests/ui/ref/" + name + ".png";
        image_compare::expect_matches(image_compare::grab(width(), height()), ref, scratch.path.parent_path(),
                                      name.c_str());
    }
};

TEST_P(MenuPictures, MainMenu) {
    menus(PNL_MAIN, panel_menu_family(), "main", "Main menu", {.menu = MENU_MAIN});
    handle(ui_request(WND_MENU, UI_ANY, UI_REQ_SELECT_DOWN, 1));
    expect_picture("main");
}

TEST_P(MenuPictures, InternalLevels) {
    menus(PNL_INTERNAL, panel_level_list_family(), "int", "Internal levels", {.level_source = LEVEL_SOURCE_INTERNAL});
    handle(ui_request(WND_MENU, UI_ANY, UI_REQ_SELECT_ROW, 3));
    expect_picture("levels");
}

TEST_P(MenuPictures, Settings) {
    menus(PNL_SETTINGS, panel_settings_family(), "sett", "Settings", {.csys = &console.csys});
    handle(ui_request(WND_MENU, UI_ANY, UI_REQ_SELECT_ROW, 2));
    expect_picture("settings");
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuPictures,
                         ::testing::Values(ui_test::Size{800, 600}, ui_test::Size{1920, 1080}, ui_test::Size{3840, 2160}),
                         [](const ::testing::TestParamInfo<ui_test::Size>& size) {
                             return std::to_string(size.param.width) + "x" + std::to_string(size.param.height);
                         });

}  // namespace
