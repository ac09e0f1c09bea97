// The panels drawn for real in their windows, as the player sees them over a
// flat grey backdrop: the main menu, a level list, the settings in edit mode,
// the controls waiting for a key, the console with output and a question
// dialog, each compared with its reference picture in tests/ui/ref/ (written
// when missing or when VURIX_UPDATE_REFS is set; look at it, then commit it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "../render/image_compare.h"
#include "base/message_log.h"
#include "base/ui_queue.h"
#include "base/format.h"
#include "console/cmd_config.h"
#include "console/config.h"
#include "render/fonts.h"
#include "render/pack.h"
#include "sim/level_file.h"
#include "times/time_store.h"
#include "ui/dialogs.h"
#include "ui/menu_model.h"
#include "ui/panel_console.h"
#include "ui/panel_controls.h"
#include "ui/panel_glue.h"
#include "ui/panel_ids.h"
#include "ui/panel_lists.h"
#include "ui/panel_menu.h"
#include "ui/panel_notify.h"
#include "ui/panel_question.h"
#include "ui/panel_settings.h"
#include "ui/panel_status.h"
#include "ui/status_model.h"
#include "ui/text_style.h"
#include "ui/ui_notify.h"
#include "wm_fixture.h"

namespace {

using namespace wm_test;

// The window, the renderer and the grabbed picture share this size, and the panel positions are
// worked out from it. A change here means new reference pictures.
constexpr int FRAME_WIDTH = 480;
constexpr int FRAME_HEIGHT = 320;

UiMessage family_panel(int window, int id, const char* name, const char* title, const PanelFamily* family,
                       const PanelSetup& setup = {}) {
    UiMessage message = create_panel(window, id, name, title, "", setup);
    UiCreatePanelPayload payload = ui_payload_get<UiCreatePanelPayload>(message);
    payload.family = family;
    ui_payload_set(&message, payload);
    return message;
}

class PanelImages : public ::testing::Test {
protected:
    Window window;
    // Tells TearDown whether there is anything to take down: googletest calls it even when SetUp
    // skipped or failed.
    bool opened = false;
    WindowManager wm;
    Console console;
    // SetUp can stop after the window opens but before the console exists, so the console needs a
    // flag of its own.
    bool console_made = false;

    void SetUp() override {
        if (!gl_test::have_display()) GTEST_SKIP() << "no display (run under xvfb-run)";
        // Time stamps shown as clock times do not depend on the machine's zone.
        setenv("TZ", "UTC", 1);
        tzset();
        gl_test::open_scene_window(&window, &opened, FRAME_WIDTH, FRAME_HEIGHT, "vurix panel test");
        if (HasFatalFailure()) return;
        renderer_resize(FRAME_WIDTH, FRAME_HEIGHT);
        ASSERT_EQ(gl_test::in_directory(VURIX_RUN_DIR, [] { return fonts_init(); }), ERR_OK);
        ui_styles_start(nullptr);
        ASSERT_EQ(wm_init(&wm), 0);
        wm_set_tab_styles(&wm, &ui_styles.inactive_tab, &ui_styles.active_tab);
        ASSERT_LE(console_create(&console, console_register_headless_commands), 0);
        console_made = true;
        ASSERT_LE(console_default_binds(&console), 0);
        panels_set_cvars(&console.cvars);
    }
    void TearDown() override {
        if (!opened) return;
        wm_destroy(&wm);
        panels_set_cvars(nullptr);
        if (console_made) console_destroy(&console);
        ui_styles_stop();
        fonts_shutdown();
        pack_shutdown();
        renderer_shutdown();
        window_close(&window);
    }
    void handle(const UiMessage& message) { ASSERT_EQ(wm_handle(&wm, message), 0); }
    void request(int window_id, int code, int argument = 0) { handle(ui_request(window_id, UI_ANY, code, argument)); }
    // A window of the menu window's kind at (10, 10).
    void menu_window(int id, const PanelFamily* family, const char* name, const char* title, const PanelSetup& setup) {
        handle(create_window(WND_MENU, 0, FRAME_WIDTH - 20, FRAME_HEIGHT - 20));
        handle(window_rect(UI_IN_WINDOW_POS, WND_MENU, 10, 10));
        handle(family_panel(WND_MENU, id, name, title, family, setup));
        request(WND_MENU, UI_REQ_FOCUS);
    }
    void expect_picture(const char* name) {
        renderer_clear_grey();
        wm_draw(&wm, renderer.screen_projection);
        glFinish();
        const std::string ref = std::string(VURIX_SOURCE_DIR) + "/tests/ui/ref/" + name + ".png";
        image_compare::expect_matches(image_compare::grab(FRAME_WIDTH, FRAME_HEIGHT), ref,
                                      scratch.path.parent_path(), name);
    }
    gl_test::ScratchDir scratch;
};

TEST_F(PanelImages, MainMenu) {
    menu_window(PNL_MAIN, panel_menu_family(), "main", "Main menu", {.menu = MENU_MAIN});
    request(WND_MENU, UI_REQ_SELECT_DOWN, 2);
    expect_picture("panel_main_menu");
}

TEST_F(PanelImages, InternalLevelList) {
    menu_window(PNL_INTERNAL, panel_level_list_family(), "int", "Internal levels", {.level_source = LEVEL_SOURCE_INTERNAL});
    request(WND_MENU, UI_REQ_SELECT_ROW, 4);
    expect_picture("panel_level_list");
}

// Finished levels carry the mark and their best time, and the title counts
// them; a level finished only under another name's case still counts.
TEST_F(PanelImages, InternalLevelListWithTimes) {
    TimeStore store;
    ASSERT_EQ(time_store_open(&store, (scratch.path / "times.db").c_str()), ERR_OK);
    const struct {
        const char* level;
        int32_t time;
    } runs[] = {{"QWQUU001", 4680}, {"QWQUU001", 4500}, {"qwquu003", 31234}, {"QWQUU004", 1000000}};
    for (const auto& run : runs)
        ASSERT_EQ(time_store_add(&store, level_ref_make(run.level, 5), "ann", run.time, 100, nullptr), ERR_OK);
    panels_set_times(&store);
    menu_window(PNL_INTERNAL, panel_level_list_family(), "int", "Internal levels",
                {.level_source = LEVEL_SOURCE_INTERNAL});
    request(WND_MENU, UI_REQ_SELECT_ROW, 2);
    expect_picture("panel_level_list_times");
    panels_set_times(nullptr);
    time_store_close(&store);
}

TEST_F(PanelImages, SettingsEditingZoom) {
    menu_window(PNL_SETTINGS, panel_settings_family(), "sett", "Settings", {.csys = &console.csys});
    request(WND_MENU, UI_REQ_SELECT_ROW, 6);
    request(WND_MENU, UI_REQ_RETURN);
    expect_picture("panel_settings_edit");
}

TEST_F(PanelImages, ControlsWaitingForAKey) {
    menu_window(PNL_CONTROLS, panel_controls_family(), "ctrl", "Controls", {.keymaps = &console.keymaps});
    request(WND_MENU, UI_REQ_SELECT_ROW, 2);
    request(WND_MENU, UI_REQ_RETURNALT);
    expect_picture("panel_controls_wait");
}

TEST_F(PanelImages, ConsoleWithOutput) {
    MessageLog log;
    ASSERT_LE(message_log_init(&log, MESSAGE_LOG_CONSOLE), 0);
    const char* lines[] = {"vurix alpha 0.06", "executing config file: \"cfg/autoexec.cfg\"", "zoom            = 1.000"};
    for (const char* line : lines) message_log_add(&log, log_record_make(LOG_LEVEL_INFO, "", line), 0);
    message_log_add(&log, log_record_make(LOG_LEVEL_ERROR, "", "unknown command: \"zom\""), 0);
    for (int i = 0; i < message_log_count(log); ++i)
        const_cast<LogRecord*>(message_log_at(log, i))->timestamp = 536500000 + 60 * i;  // 2027, 11:06 on
    handle(create_window(WND_CHAT, WINDOW_TABBED | WINDOW_FOCUS_AWARE, 400, 200));
    handle(window_rect(UI_IN_WINDOW_POS, WND_CHAT, 10, FRAME_HEIGHT - 210));
    handle(family_panel(WND_CHAT, PNL_CONSOLE, "con", "Console", panel_console_family(), {.log = &log}));
    handle(family_panel(WND_CHAT, PNL_CHAT, "chat", "#main", panel_chat_family()));
    request(WND_CHAT, UI_REQ_FOCUS);
    handle(text_message(WND_CHAT, UI_ANY, UI_IN_TEXT, "echo hi"));
    expect_picture("panel_console");
    wm_destroy(&wm);  // the panels read the log until they go
    ASSERT_EQ(wm_init(&wm), 0);
    message_log_free(&log);
}

// The console closed: its newest lines stand at the bottom on backings of
// their own, the error line in the error colour with a mark, the older
// line gone; the log view and the input field are not drawn.
TEST_F(PanelImages, ConsoleLinesOutsideTheConsole) {
    MessageLog log;
    ASSERT_LE(message_log_init(&log, MESSAGE_LOG_CONSOLE), 0);
    message_log_add(&log, log_record_make(LOG_LEVEL_INFO, "", "an old line, long gone"), 0);
    const_cast<LogRecord*>(message_log_at(log, 0))->timestamp = timestamp_now() - 3600;
    message_log_add(&log, log_record_make(LOG_LEVEL_INFO, "", "zoom            = 1.000"), 0);
    message_log_add(&log, log_record_make(LOG_LEVEL_ERROR, "", "zoom: not a number"), 0);
    handle(create_window(WND_CHAT, WINDOW_TABBED | WINDOW_FOCUS_AWARE, 400, 200));
    handle(window_rect(UI_IN_WINDOW_POS, WND_CHAT, 10, FRAME_HEIGHT - 210));
    handle(family_panel(WND_CHAT, PNL_CONSOLE, "con", "Console", panel_console_family(), {.log = &log}));
    handle(family_panel(WND_CHAT, PNL_CHAT, "chat", "#main", panel_chat_family()));
    expect_picture("console_lines_outside");
    wm_destroy(&wm);  // the panels read the log until they go
    ASSERT_EQ(wm_init(&wm), 0);
    message_log_free(&log);
}

TEST_F(PanelImages, QuestionDialog) {
    handle(create_window(WND_QUESTION, WINDOW_HOLDS_FOCUS, 300, 100));
    handle(window_rect(UI_IN_WINDOW_POS, WND_QUESTION, FRAME_WIDTH / 2 - 150, FRAME_HEIGHT / 2 - 50));
    handle(family_panel(WND_QUESTION, PNL_QUESTION, "", "Input dialog", panel_question_family()));
    auto* question = new AskChoiceRequest{};
    std::snprintf(question->question, sizeof question->question, "Delete replay: best?");
    question->count = 2;
    question->selected = 1;
    std::snprintf(question->labels[0], sizeof question->labels[0], "Yes");
    std::snprintf(question->commands[0], sizeof question->commands[0], "deleterec \"best\" y");
    std::snprintf(question->labels[1], sizeof question->labels[1], "No");
    UiMessage data = ui_message(WND_QUESTION, PNL_QUESTION, UI_IN_DATA);
    ui_payload_set(&data, UiDataPayload{question, [](void* d) { delete static_cast<AskChoiceRequest*>(d); }});
    handle(data);
    request(WND_QUESTION, UI_REQ_FOCUS);
    expect_picture("panel_question");
}

// A new notification is drawn only once its box has its size: the frame that
// takes the text leaves the screen as it was, and the next one shows the
// whole text in a box of its width.
// A replay at its end: the box above the bottom band with the replay and
// its rider, the state in the accent, the time of the total over a full
// progress bar, and what the keys do; placed by the panel itself.
TEST_F(PanelImages, ReplayBoxAtTheEnd) {
    ASSERT_LE(ui_input_start(), 0);
    panel_status_set_source([](StatusInput* in) {
        in->game_mode = GAME_MODE_REPLAY;
        in->replay_a = "my run";
        in->kuski = "ann";
        in->replay.replaying = true;
        in->replay.time = in->replay.total = 22835;
        in->replay.finished = true;
        in->replay.from_list = true;
    });
    handle(create_window(WND_STATUS, 0));
    handle(family_panel(WND_STATUS, PNL_STATUS, "", "Status", panel_status_family()));
    request(WND_STATUS, UI_REQ_REFRESH);
    UiMessage m;
    while (ui_input_pop(&m)) handle(m);
    expect_picture("replay_box_end");
    panel_status_set_source(nullptr);
    ui_input_stop();
}

TEST_F(PanelImages, NotificationTextNeverDrawnInTheOldBox) {
    console.cvars.ui_notifyqtime = 0;  // the waiting text replaces the shown one at once
    ASSERT_LE(ui_input_start(), 0);
    handle(create_window(WND_NOTIFY, 0));
    handle(family_panel(WND_NOTIFY, PNL_NOTIFY, "", "Notification", panel_notify_family()));
    request(WND_NOTIFY, UI_REQ_SHOW_WINDOW, 1);
    auto notify = [&](const char* text) {
        auto* n = new UiNotification{};
        std::snprintf(n->text, sizeof n->text, "%s", text);
        UiMessage data = ui_message(WND_NOTIFY, PNL_NOTIFY, UI_IN_DATA);
        ui_payload_set(&data, UiDataPayload{n, ui_notification_free});
        handle(data);
    };
    auto frame = [&] {
        renderer_clear_grey();
        wm_draw(&wm, renderer.screen_projection);
        glFinish();
        return image_compare::grab(FRAME_WIDTH, FRAME_HEIGHT);
    };
    auto drain = [&] {
        UiMessage m;
        while (ui_input_pop(&m)) handle(m);
    };
    notify("Connected");
    frame();
    drain();
    const png_io::RgbImage shown = frame();
    const int short_width = wm_window_at(wm, 0)->width;

    const char* long_text = "[server] Welcome, somebody: 3 players online";
    notify(long_text);
    EXPECT_TRUE(frame().rgb == shown.rgb);  // takes the text, asks for the new size
    drain();
    EXPECT_FALSE(frame().rgb == shown.rgb);
    EXPECT_GT(wm_window_at(wm, 0)->width, short_width);
    EXPECT_EQ(wm_window_at(wm, 0)->width, text_width(long_text, *ui_styles.menu.font) + 20);
    ui_input_stop();
}

}  // namespace
