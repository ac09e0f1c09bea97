// Pads through SDL's virtual joystick, which SDL treats as a plugged-in game
// controller: plugging in opens it, its buttons, triggers and left stick
// become pad keys (a trigger or stick direction only past the press point,
// and released only under the release point), and pulling it out lets go of
// every key it held.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/keys.h"
#include "platform/gamepad.h"

namespace {

class Gamepad : public ::testing::Test {
protected:
    Gamepads pads;
    SDL_Joystick* joystick = nullptr;
    int device = -1;
    bool started = false;

    void SetUp() override {
        ASSERT_EQ(gamepads_start(&pads), ERR_OK);
        started = true;
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "vurix test pad";
        device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(device)) << "the virtual pad has no mapping";
        events();  // the plug-in
        ASSERT_NE(pads.pads[0], nullptr);
    }
    void TearDown() override {
        if (joystick) SDL_JoystickClose(joystick);
        if (device >= 0 && SDL_JoystickIsVirtual(device)) SDL_JoystickDetachVirtual(device);
        if (started) gamepads_stop(&pads);
    }
    // The pad key events SDL's queue holds now, as "+name" and "-name".
    std::vector<std::string> events() {
        SDL_JoystickUpdate();
        std::vector<std::string> out;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            AppEvent keys[GAMEPAD_EVENTS_MAX];
            const int n = gamepads_translate(&pads, e, keys);
            for (int i = 0; i < n; ++i) {
                const char* name = key_name(keys[i].args.a);
                out.push_back(std::string(keys[i].kind == APP_EVENT_KEY_DOWN ? "+" : "-") + (name ? name : "?"));
            }
        }
        return out;
    }
    std::vector<std::string> button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
        return events();
    }
    // value as the game controller reports it: a trigger's 0..32767 comes
    // from the whole range of the virtual joystick's axis.
    std::vector<std::string> axis(SDL_GameControllerAxis a, int value) {
        const bool trigger = a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        SDL_JoystickSetVirtualAxis(joystick, a, Sint16(trigger ? 2 * value - 32768 + 1 : value));
        return events();
    }
};

using Keys = std::vector<std::string>;

TEST_F(Gamepad, ButtonsTriggersAndTheStickArePadKeys) {
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_A, true), Keys{"+pad_a"});
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_A, false), Keys{"-pad_a"});
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_START, true), Keys{"+pad_start"});
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true), Keys{"+pad_down"});
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true), Keys{"+pad_lb"});
    struct Step {
        SDL_GameControllerAxis axis;
        int value;
        Keys keys;
    } steps[] = {
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, GAMEPAD_PRESS_AT - 1, {}},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, GAMEPAD_PRESS_AT, {"+pad_rt"}},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, GAMEPAD_RELEASE_AT, {}},  // between: still held
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, GAMEPAD_RELEASE_AT - 1, {"-pad_rt"}},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {"+pad_lt"}},
        {SDL_CONTROLLER_AXIS_LEFTX, -20000, {"+pad_lsleft"}},
        {SDL_CONTROLLER_AXIS_LEFTX, 20000, {"-pad_lsleft", "+pad_lsright"}},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, {"-pad_lsright"}},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, {"+pad_lsup"}},  // up is negative
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, {"-pad_lsup", "+pad_lsdown"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "axis " << s.axis << " at " << s.value);
        EXPECT_EQ(axis(s.axis, s.value), s.keys);
    }
}

TEST_F(Gamepad, PullingThePadOutReleasesWhatItHeld) {
    button(SDL_CONTROLLER_BUTTON_B, true);
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    device = -1;
    Keys released = events();  // SDL may zero the axes first: any order
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (Keys{"-pad_b", "-pad_rt"}));
    EXPECT_EQ(pads.pads[0], nullptr);
    // Plugged in again, it is opened again.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0);
    joystick = SDL_JoystickOpen(device);
    events();
    EXPECT_NE(pads.pads[0], nullptr);
    EXPECT_EQ(button(SDL_CONTROLLER_BUTTON_Y, true), Keys{"+pad_y"});
}

}  // namespace
