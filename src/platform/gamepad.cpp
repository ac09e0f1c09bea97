/*
 * Keeps up to four controllers open in slots and turns their SDL events into key presses and
 * releases. A slot is found again by joystick instance id, and its held bits record which pad keys
 * are down. Those bits serve twice: they suppress repeated events and they choose the threshold an
 * axis is measured against. gamepads_start comes first, then gamepads_translate takes each SDL
 * event, and gamepads_stop closes whatever is still open.
 */
#include "platform/gamepad.h"

#include <SDL2/SDL.h>

#include "base/log.h"
#include "console/keys.h"
#include "platform/gamepad_script.h"

namespace {

constexpr const char* MAPPINGS_FILE = "gamecontrollerdb.txt";

// The pointer decides whether a slot is in use; the id is compared just for open pads.
int slot_of(const Gamepads& pads, SDL_JoystickID id) {
    for (int i = 0; i < GAMEPAD_MAX; ++i) {
        if (pads.pads[i] && pads.ids[i] == id) return i;
    }
    return -1;
}

// Valid for keys from KEY_PAD_FIRST to 31 above it, the width of a held mask.
uint32_t bit(int key) { return 1u << (key - KEY_PAD_FIRST); }

// A pad key going down or up, reported only when it changes.
void set_key(Gamepads& pads, int slot, int key, bool down, AppEvent (&out)[GAMEPAD_EVENTS_MAX], int* n) {
    const bool was = (pads.held[slot] & bit(key)) != 0;
    // With the output full, held is left unchanged too, so it keeps matching what was reported.
    if (was == down || *n >= GAMEPAD_EVENTS_MAX) return;
    pads.held[slot] = down ? pads.held[slot] | bit(key) : pads.held[slot] & ~bit(key);
    out[(*n)++] = app_event_make(down ? APP_EVENT_KEY_DOWN : APP_EVENT_KEY_UP, key, 0);
}

// A direction held past the press point stays held until the release point.
bool past(const Gamepads& pads, int slot, int key, int value) {
    // Example: from rest, 10000 is not a press and 16000 is. Once held, 10000 keeps the key down
    // and 7999 lets it go.
    const bool held = (pads.held[slot] & bit(key)) != 0;
    return value >= (held ? GAMEPAD_RELEASE_AT : GAMEPAD_PRESS_AT);
}

// Takes SDL's device index, not an instance id. When all four slots are taken the loop ends
// without opening the pad.
void open_pad(Gamepads& pads, int device) {
    if (!SDL_IsGameController(device)) {
        log_info("joystick %d has no game controller mapping: not used", device);
        return;
    }
    for (int i = 0; i < GAMEPAD_MAX; ++i) {
        if (pads.pads[i]) continue;
        SDL_GameController* pad = SDL_GameControllerOpen(device);
        if (!pad) {
            log_error("failed to open game controller %d: %s", device, SDL_GetError());
            return;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        // The instance id is read from the opened pad, so the duplicate test has to follow the
        // open. SDL counts opens of the same controller, so this close gives back just the extra
        // one.
        if (slot_of(pads, id) >= 0) {  // already open (added at start and announced again)
            SDL_GameControllerClose(pad);
            return;
        }
        pads.pads[i] = pad;
        pads.ids[i] = id;
        pads.held[i] = 0;
        const char* name = SDL_GameControllerName(pad);
        log_info("game controller plugged in: %s", name ? name : "(unnamed)");
        return;
    }
}

}  // namespace

ErrorCode gamepads_start(Gamepads* pads) {
    *pads = Gamepads{};
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log_error("failed to start game controllers: %s", SDL_GetError());
        return ERR_SYSTEM;
    }
    if (SDL_RWops* file = SDL_RWFromFile(MAPPINGS_FILE, "rb")) {
        // The 1 makes SDL close the file after reading. Without the file this step is skipped
        // silently, as the extra mappings are optional.
        const int added = SDL_GameControllerAddMappingsFromRW(file, 1);
        if (added < 0) log_error("%s: %s", MAPPINGS_FILE, SDL_GetError());
        else log_info("%s: %d game controller mappings", MAPPINGS_FILE, added);
    }
    // Pads present at start are announced as added too: opened then.
    gamepad_script_start();
    return ERR_OK;
}

// The script goes first and the subsystem last, because the virtual joystick and the pads must be
// closed while SDL's controller support is still running.
void gamepads_stop(Gamepads* pads) {
    gamepad_script_stop();
    for (int i = 0; i < GAMEPAD_MAX; ++i) {
        if (pads->pads[i]) SDL_GameControllerClose(static_cast<SDL_GameController*>(pads->pads[i]));
    }
    *pads = Gamepads{};
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

int gamepads_translate(Gamepads* pads, const SDL_Event& event, AppEvent (&out)[GAMEPAD_EVENTS_MAX]) {
    int n = 0;
    switch (event.type) {
    // For this event SDL gives a device index in which; for the others handled here it is the
    // instance id that slot_of expects.
    case SDL_CONTROLLERDEVICEADDED: open_pad(*pads, event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: {
        const int slot = slot_of(*pads, event.cdevice.which);
        if (slot < 0) break;
        // Whatever it held is let go: a pad pulled out mid-ride stops
        // throttling.
        for (int key = KEY_PAD_FIRST; key <= KEY_PAD_LAST; ++key) set_key(*pads, slot, key, false, out, &n);
        SDL_GameControllerClose(static_cast<SDL_GameController*>(pads->pads[slot]));
        pads->pads[slot] = nullptr;
        pads->ids[slot] = -1;
        log_info("game controller unplugged");
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const int slot = slot_of(*pads, event.cbutton.which);
        // Buttons after the d-pad's right one have no pad key. The sum below relies on the pad
        // keys from KEY_PAD_A on following SDL's button order.
        if (slot < 0 || event.cbutton.button >= SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1) break;
        set_key(*pads, slot, KEY_PAD_A + event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN, out, &n);
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        const int slot = slot_of(*pads, event.caxis.which);
        if (slot < 0) break;
        // Widened to int so that negating -32768 for the left or up direction gives 32768 and does
        // not overflow.
        const int v = event.caxis.value;
        switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: set_key(*pads, slot, KEY_PAD_LT, past(*pads, slot, KEY_PAD_LT, v), out, &n); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: set_key(*pads, slot, KEY_PAD_RT, past(*pads, slot, KEY_PAD_RT, v), out, &n); break;
        case SDL_CONTROLLER_AXIS_LEFTX:
            // Both directions are checked on each movement. A jump from -20000 to 20000 therefore
            // releases left and presses right within one event.
            set_key(*pads, slot, KEY_PAD_LSLEFT, past(*pads, slot, KEY_PAD_LSLEFT, -v), out, &n);
            set_key(*pads, slot, KEY_PAD_LSRIGHT, past(*pads, slot, KEY_PAD_LSRIGHT, v), out, &n);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:  // down is positive
            set_key(*pads, slot, KEY_PAD_LSUP, past(*pads, slot, KEY_PAD_LSUP, -v), out, &n);
            set_key(*pads, slot, KEY_PAD_LSDOWN, past(*pads, slot, KEY_PAD_LSDOWN, v), out, &n);
            break;
        default: break;
        }
        break;
    }
    default: break;
    }
    return n;
}
