// The program's per-frame dispatch through the user interface: which
// bindings run and what the panels receive for a sequence of events in a
// given state, and what becomes of each message the panels leave on the
// output queue.
#include "ui_fixture.h"

namespace {

using namespace ui_test;
using Strings = std::vector<std::string>;

// Builds a typed-text event from UTF-8; text longer than the event's buffer is cut and still
// zero-terminated.
AppEvent text_event(const char* utf8) {
    AppEvent event = app_event_make(APP_EVENT_TEXT);
    std::snprintf(event.text, sizeof event.text, "%s", utf8);
    return event;
}

class UiDispatch : public UiTest {
protected:
    // The up key has a different command in the p and u maps, so what happens on it shows which
    // map is current. F2 runs the same command from several maps.
    void SetUp() override {
        UiTest::SetUp();
        run("bind p up +throttle");
        run("bind u up cancel");
        run("bind prfu f2 spynext");
    }
};

TEST_F(UiDispatch, EventsInAStateRunBindingsAndReachPanels) {
    const AppEvent up_down = app_event_make(APP_EVENT_KEY_DOWN, KEY_UP);
    const AppEvent up_up = app_event_make(APP_EVENT_KEY_UP, KEY_UP);
    const AppEvent f2_down = app_event_make(APP_EVENT_KEY_DOWN, KEY_F2);
    const AppEvent f2_repeat = app_event_make(APP_EVENT_KEY_DOWN, KEY_F2, 1);
    const AppEvent f2_up = app_event_make(APP_EVENT_KEY_UP, KEY_F2);
    struct Case {
        const char* name;
        int focus_window;  // -1: none
        int focus_panel;
        bool capture;
        bool run_ended;
        std::vector<AppEvent> events;
        // Commands in the order they ran. "cancel" shows up under panels instead, as the request
        // "req1/0" to the focused panel.
        Strings ran;
        Strings panels;
    };
    const Case cases[] = {
        {"no focus: the play map", -1, -1, false, false, {up_down, up_up}, {"+throttle", "-throttle"}, {}},
        {"typing without a focused window does nothing", -1, -1, false, false, {text_event("ab")}, {}, {}},
        {"a focused console: the u map and typed text", 1, 0, false, false, {up_down, up_up, text_event("\xC3\xA9")},
         {}, {"0:req1/0", "0:kind2"}},
        {"bindings of every map still run while focused", 1, 0, false, false, {f2_down}, {"spynext"}, {}},
        // The console key opens the console from a menu without its "`".
        {"a bound key's own text is not typed, the next key's is", 1, 0, false, false,
         {f2_down, text_event("x"), f2_up, text_event("y")}, {"spynext"}, {"0:kind2"}},
        {"key capture: keys go to the controls panel only", 2, 6, true, false, {f2_down, f2_repeat, f2_up}, {},
         {"6:kind12", "6:kind12"}},
        {"after a run ends no binding runs for the death delay", -1, -1, false, true, {f2_down, up_down}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh interface and console. GoogleTest's own SetUp and TearDown
        // enclose the loop, so the calls still pair up.
        TearDown();
        SetUp();
        run("deathdelay 0.5");
        if (c.focus_window >= 0) ui_post_output_request(c.focus_window, c.focus_panel, UI_REQ_FOCUS);
        if (c.capture) ui_post_output_request(UI_ANY, UI_ANY, UI_REQ_KEY_CAPTURE, 1);
        // A focus request needs three steps: this frame moves it from the output to the input
        // queue, drain() applies it, and the frame after that selects the key map. Without them
        // the events would meet the old state.
        frame();
        drain();
        if (c.run_ended) game().run_end = RUN_END_JUST_ENDED;
        frame();
        // Forgets whatever ran during the preparation, so that only the case's own events count.
        take_ran();
        // One frame per event, so a later event sees the state an earlier one left, as when F2
        // down suppresses the text "x" but F2 up lets "y" through.
        for (const AppEvent& event : c.events) frame(&event);
        EXPECT_EQ(take_ran(), c.ran);
        EXPECT_EQ(drain(), c.panels);
    }
}

TEST_F(UiDispatch, TypedTextAndCapturedKeysCarryTheirPayloads) {
    // This goes straight to the input queue, so drain() can apply it without a frame in between.
    ui_post_request(2, 6, UI_REQ_FOCUS);
    drain();
    frame();
    AppEvent typed = text_event("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // a, e acute, euro, an emoji
    frame(&typed);
    UiMessage message;
    ASSERT_TRUE(ui_input_pop(&message));
    EXPECT_EQ(message.kind, UI_IN_TEXT);
    // Ten UTF-8 bytes become four, one per character: e acute is E9, the euro sign is 80 as in
    // Windows-1252, and the emoji, which has no single-byte form, becomes "?".
    EXPECT_STREQ(reinterpret_cast<const char*>(message.payload), "a\xE9\x80?");

    ui_post_output_request(UI_ANY, UI_ANY, UI_REQ_KEY_CAPTURE, 1);
    frame();
    EXPECT_EQ(dispatch_state().key_lock, KEY_LOCK_CAPTURE);
    AppEvent shift = app_event_make(APP_EVENT_KEY_DOWN, KEY_LSHIFT);
    AppEvent a_up = app_event_make(APP_EVENT_KEY_UP, KEY_A);
    frame(&shift);
    frame(&a_up);
    // The shift press is captured as a key too, so its message comes first and the second pop gets
    // the release of A.
    ASSERT_TRUE(ui_input_pop(&message));
    ASSERT_TRUE(ui_input_pop(&message));
    EXPECT_EQ(message.kind, UI_IN_CAPTURED_KEY);
    EXPECT_EQ(message.window, 2);  // the controls panel, whatever has the focus
    EXPECT_EQ(message.panel, 6);
    UiCapturedKeyPayload key = ui_payload_get<UiCapturedKeyPayload>(message);
    EXPECT_EQ(key.scancode, KEY_A);
    // Nothing in a_up mentions shift; the modifier has to come from the press in the frame before.
    EXPECT_NE(key.modifiers, 0);
    EXPECT_EQ(key.pressed, 0);
    ui_post_output_request(UI_ANY, UI_ANY, UI_REQ_KEY_CAPTURE, 0);
    frame();
    EXPECT_EQ(dispatch_state().key_lock, KEY_LOCK_NONE);
    EXPECT_EQ(keymaps_enabled(&console->keymaps), 1);
}

UiMessage chat_line(const char* text) {
    UiMessage message = ui_message(UI_ANY, UI_ANY, UI_OUT_CHAT_LINE);
    UiLinePayload payload{};
    std::snprintf(payload.line, sizeof payload.line, "%s", text);
    ui_payload_set(&message, payload);
    return message;
}

TEST_F(UiDispatch, OutputLinesRunOrAreSaid) {
    Csys* cs = &console->csys;
    // Handled directly, without the queue or a frame, so the effect can be checked at once.
    ui_handle_output(cs, chat_line("/zoom 2"));
    EXPECT_FLOAT_EQ(console->cvars.zoom, 2.0f);
    ui_handle_output(cs, chat_line("hello there"));
    ui_handle_output(cs, chat_line(""));
    // One entry from three lines: the slash line ran as a command and the empty one was not said.
    EXPECT_EQ(net().said, Strings{"#main hello there"});

    // A refused value from a chat command is also a notification; afterwards
    // the interpreter prints to the plain channels again.
    shown().clear();
    ui_handle_output(cs, chat_line("/zoom 500"));
    ASSERT_EQ(shown().size(), 1u);
    // rfind with position 0 is a starts-with test. The leading "!" marks a notification, and the
    // same error from run() below must lack it.
    EXPECT_EQ(shown()[0].rfind("!error: ", 0), 0u) << shown()[0];
    run("zoom 700");
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].rfind("error: ", 0), 0u) << shown()[1];

    ui_post_console_line("/spynext", true);
    ui_post_console_line("", false);
    ui_post_console_line("spynext;spynext", false);
    frame();
    // One run from the slash line, none from the empty line and two from the line split at the
    // semicolon.
    EXPECT_EQ(take_ran(), (Strings{"spynext", "spynext", "spynext"}));
}

TEST_F(UiDispatch, ChatCommandNotificationsReachTheNotificationPanel) {
    // Replaces the fixture's capturing output, so the error takes the real path to the panel and
    // shown() is no use here.
    console_output_set(nullptr);  // the real channels, with the interface's notify
    ASSERT_EQ(console_log_start(), 0);
    ui_handle_output(&console->csys, chat_line("/zoom 500"));
    Strings panels = drain();
    console_log_stop();
    EXPECT_NE(std::find(panels.begin(), panels.end(), "26:kind11"), panels.end());
    // Window 5 starts hidden, so being visible now is the effect of the notification.
    EXPECT_TRUE(wm_find_window(wm(), 5)->state & WINDOW_VISIBLE);
}

TEST_F(UiDispatch, FocusRequestsComeBackThroughTheInputQueue) {
    ui_post_output_request(2, 6, UI_REQ_FOCUS);
    // A kind the output handler does not know. It must still be taken off the queue, which the
    // empty check after the frame confirms.
    UiMessage dropped = ui_message(UI_ANY, UI_ANY, 42);
    ui_post_output(dropped);
    frame();
    EXPECT_TRUE(ui_output_queue().empty());
    // The frame only passed the focus request on; it takes effect when the input queue is drained.
    drain();
    EXPECT_EQ(focused_id(), 2);
    EXPECT_EQ(window_current_panel(*wm_find_window(wm(), 2))->id, 6);
    // The next frame selects the interface's key map.
    frame();
    EXPECT_EQ(console->keymaps.current->id, 'u');
}

}  // namespace
