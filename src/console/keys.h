// Key binding: key names and key combinations, and the key maps that turn key
// presses into console command text. Several maps exist (play, replay, free
// spy, user interface); one is current and only its bindings fire. A binding
// runs with a state that tells press (1), modifier re-selection (2), repeat
// (3) and release (0) apart, which the interpreter uses as the execution
// source, so one "+cmd" binding holds a command while its key is down.
#pragma once
#include <cstddef>
#include <cstdint>
#include "base/array.h"
#include "base/errors.h"

struct Stream;

// Scancodes are USB HID keyboard usage numbers (what the window system
// reports). Only 0..255 can be bound; the enumeration names the ones the
// program itself refers to. Every name lives in the key-name table.
enum Key : int {
    KEY_NONE = 0,
    KEY_A = 4, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
    KEY_1 = 30, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, KEY_0,
    KEY_RETURN = 40, KEY_ESCAPE, KEY_BACKSPACE, KEY_TAB, KEY_SPACE, KEY_MINUS, KEY_EQUALS,
    KEY_LEFTBRACKET, KEY_RIGHTBRACKET, KEY_BACKSLASH, KEY_NONUSHASH, KEY_SEMICOLON,
    KEY_APOSTROPHE, KEY_GRAVE, KEY_COMMA, KEY_PERIOD, KEY_SLASH, KEY_CAPSLOCK,
    KEY_F1 = 58, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11,
    KEY_F12,
    KEY_PRINTSCREEN = 70, KEY_SCROLLLOCK, KEY_PAUSE, KEY_INSERT, KEY_HOME, KEY_PAGEUP, KEY_DELETE,
    KEY_END, KEY_PAGEDOWN, KEY_RIGHT, KEY_LEFT, KEY_DOWN, KEY_UP, KEY_NUMLOCKCLEAR,
    KEY_KP_DIVIDE = 84, KEY_KP_MULTIPLY, KEY_KP_MINUS, KEY_KP_PLUS, KEY_KP_ENTER, KEY_KP_1,
    KEY_KP_2, KEY_KP_3, KEY_KP_4, KEY_KP_5, KEY_KP_6, KEY_KP_7, KEY_KP_8, KEY_KP_9, KEY_KP_0,
    KEY_KP_PERIOD,
    KEY_LCTRL = 224, KEY_LSHIFT, KEY_LALT, KEY_LGUI, KEY_RCTRL, KEY_RSHIFT, KEY_RALT, KEY_RGUI,
    // Game controller keys, past the keyboard's: the buttons in SDL's order,
    // the triggers, the left stick's four directions.
    KEY_PAD_A = 232, KEY_PAD_B, KEY_PAD_X, KEY_PAD_Y, KEY_PAD_BACK, KEY_PAD_GUIDE, KEY_PAD_START,
    KEY_PAD_LSTICK, KEY_PAD_RSTICK, KEY_PAD_LB, KEY_PAD_RB, KEY_PAD_UP, KEY_PAD_DOWN, KEY_PAD_LEFT,
    KEY_PAD_RIGHT, KEY_PAD_LT, KEY_PAD_RT, KEY_PAD_LSUP, KEY_PAD_LSDOWN, KEY_PAD_LSLEFT, KEY_PAD_LSRIGHT,
    KEY_PAD_FIRST = KEY_PAD_A,
    KEY_PAD_LAST = KEY_PAD_LSRIGHT,
};

constexpr int KEY_SLOT_COUNT = 256;

// Modifier mask bits; a combination carries at most all three (7).
enum : int { KEYMOD_CTRL = 1, KEYMOD_SHIFT = 2, KEYMOD_ALT = 4, KEYMOD_ALL = 7 };

// Key event states, also the execution source of the binding's text.
enum : int { KEY_STATE_UP = 0, KEY_STATE_DOWN = 1, KEY_STATE_RESELECT = 2, KEY_STATE_REPEAT = 3 };

constexpr int KEY_BINDING_TEXT_SIZE = 256;  // at most 255 characters
constexpr int KEY_COMBO_SIZE = 64;          // longest: "ctrl+shift+alt+" + a key name
constexpr int KEYMAPS_MAX = 63;

// --- Key names and combinations -------------------------------------------

// The name of a scancode ("a", "return", "kp_enter", ...), or null when the
// scancode has none (such keys cannot be bound).
const char* key_name(int scancode);
// The scancode with exactly that name (case-sensitive), or -1.
int key_from_name(const char* name);
// "ctrl+", "shift+", "alt+" in any order, then a key name, all exact. Returns
// false (outputs untouched) when the text is not a combination.
bool key_combo_parse(const char* text, int* scancode_out, int* modifiers_out);
// Writes "ctrl+shift+alt+name" (prefixes in that order, as present). A
// scancode without a name is written as "#<number>".
void key_combo_format(char* buffer, size_t size, int scancode, int modifiers);

// --- Key maps ----------------------------------------------------------------

struct KeyBinding {
    int modifiers;  // 0..7
    char text[KEY_BINDING_TEXT_SIZE];
    bool written;  // scratch mark for keymaps_write
};

struct KeySlot {
    // Bindings ordered by the number of modifier bits, most first; equal
    // counts keep insertion order; each mask at most once. Made on the first
    // bind (not ready() until then), so unused slots cost nothing.
    Array<KeyBinding> bindings;
    int active = -1;  // index of the binding that fired on the held key, or -1
    bool modifier_selected = false;
};

struct KeyMap {
    char id = 0;
    KeySlot slots[KEY_SLOT_COUNT];
    int last_modifiers = 0;  // the modifier mask this map last acted on
};

// Runs a binding's text; state is the key event state (the source).
using KeyExecutor = void (*)(void* user, const char* text, int state);

struct KeyMaps {
    KeyMap* maps = nullptr;
    int map_count = 0;
    KeyMap* current = nullptr;
    int enabled = 0;
    uint8_t key_state[KEY_SLOT_COUNT / 8] = {};
    KeyExecutor executor = nullptr;
    void* executor_user = nullptr;
};

// identifiers: one distinct character per map ("prfu"). ERR_INVALID for an empty or
// repeated identifier string, ERR_NAME for 64 or more maps, ERR_MEMORY for memory. The first
// map is current, bindings enabled, no key down.
[[nodiscard]] ErrorCode keymaps_init(KeyMaps* maps, const char* identifiers, KeyExecutor executor, void* user);
void keymaps_free(KeyMaps* maps);

// ERR_GENERAL unknown map id; ERR_INVALID scancode above 255 or modifiers
// above 7; ERR_CAPACITY text of 256 characters or more; ERR_MEMORY memory. A
// binding with the same modifiers gets the new text; otherwise a new one is
// inserted in order.
ErrorCode keymaps_bind(KeyMaps* maps, char id, int scancode, int modifiers, const char* text);
// ERR_GENERAL unknown map id; ERR_INVALID bad scancode or modifiers; a missing binding is no error.
ErrorCode keymaps_unbind(KeyMaps* maps, char id, int scancode, int modifiers);
void keymaps_unbind_all(KeyMaps* maps);
bool keymaps_has_map(const KeyMaps* maps, char id);
KeyMap* keymaps_find_map(KeyMaps* maps, char id);

void keymaps_select(KeyMaps* maps, char id);
void keymaps_set_enabled(KeyMaps* maps, int enabled);
int keymaps_enabled(const KeyMaps* maps);
bool keymaps_key_down(const KeyMaps* maps, int scancode);
// Ctrl, Shift and Alt from the left and right keys that are down.
int keymaps_modifiers(const KeyMaps* maps);
// state: 1 down, 3 auto-repeat, 0 up; scancodes of 256 and above are ignored.
void keymaps_key_event(KeyMaps* maps, int scancode, int state);

// The (n+1)-th binding in map id whose text equals text exactly, scancodes
// ascending, each list in order.
bool keymaps_find_binding(const KeyMaps* maps, char id, const char* text, int n, int* scancode_out,
                          int* modifiers_out);
// The slot's binding with exactly these modifiers, or null.
const KeyBinding* keymaps_get_binding(const KeyMaps* maps, char id, int scancode, int modifiers);

// The "bind" lines that restore every binding: identical bindings of several
// maps share one line. Passes up the first stream error.
[[nodiscard]] ErrorCode keymaps_write(KeyMaps* maps, Stream* stream);
