// The panel families inside a window manager (without GL: the surfaces only
// count, and no font means nothing is drawn): UI input messages reach the
// families' logic, and what it asks for comes out on the UI output queue
// or as the window's answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cmd_config.h"
#include "console/config.h"
#include "ui/dialogs.h"
#include "ui/menu_model.h"
#include "ui/panel_controls.h"
#include "ui/panel_ids.h"
#include "ui/panel_menu.h"
#include "ui/panel_prompt.h"
#include "wm_fixture.h"

namespace {

using namespace wm_test;

UiMessage family_panel(int window, int id, const char* name, const PanelFamily* family,
                       const PanelSetup& setup = {}) {
    UiMessage message = create_panel(window, id, name, name, "", setup);
    UiCreatePanelPayload payload = ui_payload_get<UiCreatePanelPayload>(message);
    payload.family = family;
    ui_payload_set(&message, payload);
    return message;
}

class PanelGlue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_LE(ui_input_start(), 0);
        ASSERT_LE(ui_output_start(), 0);
        ASSERT_EQ(wm_init(&wm_, &kFakeSurfaces), 0);
        ASSERT_LE(console_create(&console_, console_register_headless_commands), 0);
        ASSERT_LE(console_default_binds(&console_), 0);
    }
    void TearDown() override {
        wm_destroy(&wm_);
        console_destroy(&console_);
        ui_output_stop();
        ui_input_stop();
    }
    void handle(const UiMessage& m) { ASSERT_EQ(wm_handle(&wm_, m), 0); }
    void request(int window, int panel, int code, int argument = 0) {
        handle(ui_request(window, panel, code, argument));
    }
    // What the panels asked of the program: console lines and requests.
    std::string output() {
        std::string said;
        UiMessage m;
        while (ui_output_pop(&m)) {
            if (!said.empty()) said += " | ";
            if (m.kind == UI_OUT_CONSOLE_LINE) said += ui_payload_get<UiLinePayload>(m).line;
            if (m.kind == UI_OUT_REQUEST) {
                auto r = ui_payload_get<UiRequestPayload>(m);
                said += "request " + std::to_string(r.code) + " " + std::to_string(r.argument);
            }
        }
        return said;
    }
    // Messages the panels posted back to the interface, handled in order.
    void drain() {
        UiMessage m;
        while (ui_input_pop(&m)) EXPECT_EQ(wm_handle(&wm_, m), ERR_OK);
    }
    bool visible(int window) { return wm_find_window(wm_, window)->state & WINDOW_VISIBLE; }

    WindowManager wm_;
    Console console_;
};

TEST_F(PanelGlue, MenuEntriesRunAndTheCloseFlagHidesTheWindow) {
    handle(create_window(WND_MENU, 0, 630, 500));
    handle(family_panel(WND_MENU, PNL_MAIN, "main", panel_menu_family(), {.menu = MENU_MAIN}));
    handle(family_panel(WND_MENU, PNL_PLAY, "menu", panel_menu_family(), {.menu = MENU_PLAY}));
    request(WND_MENU, PNL_PLAY, UI_REQ_FOCUS);
    request(UI_ANY, UI_ANY, UI_REQ_SELECT_DOWN, 2);
    request(UI_ANY, UI_ANY, UI_REQ_RETURN);  // Save replay: the menu stays
    EXPECT_EQ(output(), "saverec");
    EXPECT_TRUE(visible(WND_MENU));
    request(UI_ANY, UI_ANY, UI_REQ_SELECT_ROW, 0);
    request(UI_ANY, UI_ANY, UI_REQ_RETURN);  // Play: the window hides
    EXPECT_EQ(output(), "reset;play");
    EXPECT_FALSE(visible(WND_MENU));
    EXPECT_EQ(wm_focused_window(wm_), -1);
}

TEST_F(PanelGlue, ControlsTakeTheCapturedKeys) {
    handle(create_window(WND_MENU, 0, 630, 500));
    handle(family_panel(WND_MENU, PNL_CONTROLS, "ctrl", panel_controls_family(), {.keymaps = &console_.keymaps}));
    request(WND_MENU, PNL_CONTROLS, UI_REQ_FOCUS);
    request(UI_ANY, UI_ANY, UI_REQ_SELECT_ROW, 2);  // Brake
    request(UI_ANY, UI_ANY, UI_REQ_RETURNALT);
    EXPECT_EQ(output(), "request 23 1");
    for (int pressed : {1, 0}) {
        UiMessage key = ui_message(WND_MENU, PNL_CONTROLS, UI_IN_CAPTURED_KEY);
        ui_payload_set(&key, UiCapturedKeyPayload{KEY_B, KEYMOD_CTRL, pressed});
        handle(key);
    }
    EXPECT_EQ(output(), "request 23 0");
    const KeyBinding* b = keymaps_get_binding(&console_.keymaps, 'p', KEY_B, KEYMOD_CTRL);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->text, "+brake");
    EXPECT_NE(keymaps_get_binding(&console_.keymaps, 'p', KEY_DOWN, 0), nullptr);  // the primary key stays
}

TEST_F(PanelGlue, PromptRunsItsTemplateAndGivesTheFocusBack) {
    handle(create_window(WND_MENU, 0, 630, 500));
    handle(family_panel(WND_MENU, PNL_MAIN, "main", panel_menu_family(), {.menu = MENU_MAIN}));
    handle(create_window(WND_PROMPT, WINDOW_HOLDS_FOCUS, 300, 100));
    handle(family_panel(WND_PROMPT, PNL_PROMPT, "", panel_prompt_family()));
    request(WND_MENU, PNL_MAIN, UI_REQ_FOCUS);
    ask_text("Enter replay name:", "run", "saverec \"%s\"", 32, "abcdefghijklmnopqrstuvwxyz");
    drain();
    EXPECT_EQ(wm_focused_window(wm_), 1);  // the prompt
    request(WND_MENU, UI_ANY, UI_REQ_FOCUS);  // refused while the prompt holds the focus
    EXPECT_EQ(wm_focused_window(wm_), 1);
    handle(text_message(UI_ANY, UI_ANY, UI_IN_TEXT, "s ../x"));  // only letters pass
    request(UI_ANY, UI_ANY, UI_REQ_RETURN);
    EXPECT_EQ(output(), "saverec \"runsx\"");
    EXPECT_FALSE(visible(WND_PROMPT));
    EXPECT_EQ(wm_focused_window(wm_), 0);  // back to the menu
}

}  // namespace
