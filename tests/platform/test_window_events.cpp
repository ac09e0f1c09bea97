// Window-system events into application events, with the window record's key
// and button tables, mouse position and size. Built from SDL_Event records
// by hand: no window system needed.
#include <gtest/gtest.h>

#include <SDL2/SDL_events.h>

#include <cstring>
#include <memory>

#include "console/keys.h"
#include "platform/window.h"

namespace {

// For a size change data1 and data2 are the new width and height, for a move the new position;
// focus events leave them at 0.
SDL_Event window_event(Uint8 which, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

// SDL reports auto-repeat as another SDL_KEYDOWN with the repeat flag set, so a held key differs
// from a fresh press only in that field.
SDL_Event key_event(bool down, SDL_Scancode scancode, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    return e;
}

// The position stays at 0,0 unless the caller fills in button.x and button.y.
SDL_Event button_event(bool down, Uint8 button) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    return e;
}

// Everything but the type is zero, so a wheel event made this way has moved no steps.
SDL_Event typed(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// Each test gets its own Window, but within a test its tables, mouse position and size carry over
// from one translated event to the next.
class WindowEvents : public ::testing::Test {
protected:
    std::unique_ptr<Window> window = std::make_unique<Window>();
    AppEvent out{};

    bool translate(const SDL_Event& e) {
        // Filling the arguments with -1 first means one that the translation leaves unwritten
        // fails a comparison with 0 instead of passing by luck.
        out = app_event_make(-1, -1, -1);
        return window_translate(window.get(), e, &out);
    }
    // Arguments c and d are not compared here; out keeps the last event so that a test can check
    // them afterwards. A failed ASSERT_TRUE leaves only this helper, and the calling test goes on.
    void expect(const SDL_Event& e, int kind, int a, int b) {
        ASSERT_TRUE(translate(e)) << kind;
        EXPECT_EQ(out.kind, kind);
        EXPECT_EQ(out.args.a, a) << kind;
        EXPECT_EQ(out.args.b, b) << kind;
    }
};

TEST_F(WindowEvents, EventTable) {
    expect(typed(SDL_QUIT), APP_EVENT_QUIT, 0, 0);
    expect(window_event(SDL_WINDOWEVENT_FOCUS_LOST), APP_EVENT_FOCUS_LOST, 0, 0);
    expect(window_event(SDL_WINDOWEVENT_FOCUS_GAINED), APP_EVENT_FOCUS_GAINED, 0, 0);
    expect(window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 1280, 720), APP_EVENT_RESIZE, 1280, 720);
    EXPECT_EQ(window->width, 1280);
    EXPECT_EQ(window->height, 720);

    expect(key_event(true, SDL_SCANCODE_UP), APP_EVENT_KEY_DOWN, KEY_UP, 0);
    // The table is indexed by SDL scancode, while the event carries the key maps' own code.
    EXPECT_EQ(window->keys_down[SDL_SCANCODE_UP], 1);
    expect(key_event(true, SDL_SCANCODE_UP, true), APP_EVENT_KEY_DOWN, KEY_UP, 1);
    expect(key_event(false, SDL_SCANCODE_UP), APP_EVENT_KEY_UP, KEY_UP, 0);
    EXPECT_EQ(window->keys_down[SDL_SCANCODE_UP], 0);
    expect(key_event(true, SDL_SCANCODE_KP_ENTER), APP_EVENT_KEY_DOWN, KEY_KP_ENTER, 0);

    SDL_Event motion = typed(SDL_MOUSEMOTION);
    motion.motion.x = 17;
    motion.motion.y = -3;
    expect(motion, APP_EVENT_MOUSE_MOVE, 17, -3);
    EXPECT_EQ(window->mouse_x, 17);
    EXPECT_EQ(window->mouse_y, -3);
    expect(button_event(true, SDL_BUTTON_RIGHT), APP_EVENT_MOUSE_DOWN, SDL_BUTTON_RIGHT, 0);
    EXPECT_EQ(window->buttons_down[SDL_BUTTON_RIGHT], 1);
    expect(button_event(false, SDL_BUTTON_RIGHT), APP_EVENT_MOUSE_UP, SDL_BUTTON_RIGHT, 0);
    EXPECT_EQ(window->buttons_down[SDL_BUTTON_RIGHT], 0);
    // Buttons carry where they were pressed; the wheel its steps (up
    // positive, whatever the system's direction) at the pointer's place.
    SDL_Event click = button_event(true, SDL_BUTTON_LEFT);
    click.button.x = 40;
    click.button.y = 50;
    expect(click, APP_EVENT_MOUSE_DOWN, SDL_BUTTON_LEFT, 0);
    EXPECT_EQ(out.args.c, 40);
    EXPECT_EQ(out.args.d, 50);
    SDL_Event wheel = typed(SDL_MOUSEWHEEL);
    wheel.wheel.y = -2;
    // No pointer position is set in this record, so the 40,50 expected below has to come from the
    // click before it, which updated the window's mouse position.
    expect(wheel, APP_EVENT_MOUSE_WHEEL, -2, 0);
    EXPECT_EQ(out.args.c, 40);
    EXPECT_EQ(out.args.d, 50);
    // A flipped wheel reports its steps with the sign reversed, so the same y of -2 now has to
    // come out as 2.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    expect(wheel, APP_EVENT_MOUSE_WHEEL, 2, 0);
}

TEST_F(WindowEvents, TextIsCopiedWholeAndTerminated) {
    SDL_Event e = typed(SDL_TEXTINPUT);
    std::strcpy(e.text.text, "\xC3\xA9t\xC3\xA9");
    ASSERT_TRUE(translate(e));
    EXPECT_EQ(out.kind, APP_EVENT_TEXT);
    EXPECT_STREQ(out.text, "\xC3\xA9t\xC3\xA9");
    std::memset(e.text.text, 'x', sizeof e.text.text);  // no terminator at all
    ASSERT_TRUE(translate(e));
    // With no terminator in the source, the copy has to stop at the size of out.text and keep its
    // last byte for the terminator.
    EXPECT_EQ(std::strlen(out.text), size_t(APP_EVENT_TEXT_SIZE - 1));
}

TEST_F(WindowEvents, EventsTheProgramDoesNotUse) {
    EXPECT_FALSE(translate(window_event(SDL_WINDOWEVENT_MOVED, 10, 10)));
    EXPECT_FALSE(translate(window_event(SDL_WINDOWEVENT_EXPOSED)));
    // Zero vertical steps make no wheel event.
    EXPECT_FALSE(translate(typed(SDL_MOUSEWHEEL)));
    EXPECT_FALSE(translate(typed(SDL_JOYAXISMOTION)));
    EXPECT_FALSE(translate(typed(SDL_CLIPBOARDUPDATE)));
    // A key no binding can name gives no event but is still tracked as held.
    EXPECT_FALSE(translate(key_event(true, SDL_SCANCODE_AUDIONEXT)));
    EXPECT_EQ(window->keys_down[SDL_SCANCODE_AUDIONEXT], 1);
    // The release returns false as well, yet it must still clear the table entry or the key would
    // stay held.
    EXPECT_FALSE(translate(key_event(false, SDL_SCANCODE_AUDIONEXT)));
    EXPECT_EQ(window->keys_down[SDL_SCANCODE_AUDIONEXT], 0);
    // Buttons beyond the table still make events.
    ASSERT_TRUE(translate(button_event(true, 200)));
    EXPECT_EQ(out.args.a, 200);
    // The move event above carried 10,10 in the fields a resize uses, so a mix-up of the two would
    // show here as a width of 10.
    EXPECT_EQ(window->width, 0);  // nothing above touched the size
}

}  // namespace
