// Game controllers through SDL's game controller interface: pads are opened
// when they are plugged in (also those present at start) and closed when
// they go; their buttons, the two triggers past a threshold and the left
// stick's four directions become key events of the pad keys (pad_a, pad_rt,
// pad_lsup...), so they bind, show in Controls and save like keyboard keys.
// SDL's mapping database names the buttons of pads it knows; a file
// "gamecontrollerdb.txt" in the working directory adds mappings for others.
#pragma once
#include <cstdint>

#include "base/app_event.h"
#include "base/errors.h"

union SDL_Event;

// Axis positions (of SDL's -32768..32767) where a trigger or a stick
// direction is pressed, and where it is released again: the gap keeps a
// resting stick from chattering.
constexpr int GAMEPAD_PRESS_AT = 16000;
constexpr int GAMEPAD_RELEASE_AT = 8000;
constexpr int GAMEPAD_MAX = 4;

struct Gamepads {
    void* pads[GAMEPAD_MAX] = {};      // SDL_GameController*
    int32_t ids[GAMEPAD_MAX] = {-1, -1, -1, -1};  // their joystick instance ids
    // Which pad keys each pad holds down (bit per key above KEY_PAD_FIRST).
    uint32_t held[GAMEPAD_MAX] = {};
};

// Starts SDL's game controller subsystem and reads the extra mappings; ERR_SYSTEM
// when SDL refuses (the game then runs without pads).
[[nodiscard]] ErrorCode gamepads_start(Gamepads* pads);
void gamepads_stop(Gamepads* pads);

// The key events an SDL event of a pad makes: one for a button or trigger,
// up to two for a stick (leaving one direction for the other), every held
// key's release when the pad is pulled out. Returns how many were written;
// 0 for events that are not a pad's (opening a pad that is plugged in
// writes none).
constexpr int GAMEPAD_EVENTS_MAX = 24;
int gamepads_translate(Gamepads* pads, const SDL_Event& event, AppEvent (&out)[GAMEPAD_EVENTS_MAX]);
