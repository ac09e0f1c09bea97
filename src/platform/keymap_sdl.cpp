// Window-system keys to the console's keys. SDL reports USB HID keyboard
// usages, the same numbers the key maps bind, so a known key keeps its
// number; but SDL also has codes above 255 (media and application keys) and
// unnamed gaps that no binding can name. The table lists every SDL key the
// key maps know, and nothing else gets through.
#include "platform/keymap_sdl.h"

#include <SDL2/SDL_scancode.h>

#include "console/keys.h"

namespace {

#define ROW(name) {SDL_SCANCODE_##name, int(SDL_SCANCODE_##name), #name}
// SDL leaves these three usages out of its enumeration (its header keeps them
// in a comment) but passes them through when a keyboard sends them.
#define ROW_USAGE(name, usage) {usage, usage, #name}
constexpr SdlKeyRow kRows[] = {
    ROW(A), ROW(B), ROW(C), ROW(D), ROW(E), ROW(F),
    ROW(G), ROW(H), ROW(I), ROW(J), ROW(K), ROW(L),
    ROW(M), ROW(N), ROW(O), ROW(P), ROW(Q), ROW(R),
    ROW(S), ROW(T), ROW(U), ROW(V), ROW(W), ROW(X),
    ROW(Y), ROW(Z), ROW(1), ROW(2), ROW(3), ROW(4),
    ROW(5), ROW(6), ROW(7), ROW(8), ROW(9), ROW(0),
    ROW(RETURN), ROW(ESCAPE), ROW(BACKSPACE), ROW(TAB), ROW(SPACE), ROW(MINUS),
    ROW(EQUALS), ROW(LEFTBRACKET), ROW(RIGHTBRACKET), ROW(BACKSLASH), ROW(NONUSHASH), ROW(SEMICOLON),
    ROW(APOSTROPHE), ROW(GRAVE), ROW(COMMA), ROW(PERIOD), ROW(SLASH), ROW(CAPSLOCK),
    ROW(F1), ROW(F2), ROW(F3), ROW(F4), ROW(F5), ROW(F6),
    ROW(F7), ROW(F8), ROW(F9), ROW(F10), ROW(F11), ROW(F12),
    ROW(PRINTSCREEN), ROW(SCROLLLOCK), ROW(PAUSE), ROW(INSERT), ROW(HOME), ROW(PAGEUP),
    ROW(DELETE), ROW(END), ROW(PAGEDOWN), ROW(RIGHT), ROW(LEFT), ROW(DOWN),
    ROW(UP), ROW(NUMLOCKCLEAR), ROW(KP_DIVIDE), ROW(KP_MULTIPLY), ROW(KP_MINUS), ROW(KP_PLUS),
    ROW(KP_ENTER), ROW(KP_1), ROW(KP_2), ROW(KP_3), ROW(KP_4), ROW(KP_5),
    ROW(KP_6), ROW(KP_7), ROW(KP_8), ROW(KP_9), ROW(KP_0), ROW(KP_PERIOD),
    ROW(NONUSBACKSLASH), ROW(APPLICATION), ROW(POWER), ROW(KP_EQUALS), ROW(F13), ROW(F14),
    ROW(F15), ROW(F16), ROW(F17), ROW(F18), ROW(F19), ROW(F20),
    ROW(F21), ROW(F22), ROW(F23), ROW(F24), ROW(EXECUTE), ROW(HELP),
    ROW(MENU), ROW(SELECT), ROW(STOP), ROW(AGAIN), ROW(UNDO), ROW(CUT),
    ROW(COPY), ROW(PASTE), ROW(FIND), ROW(MUTE), ROW(VOLUMEUP), ROW(VOLUMEDOWN),
    ROW_USAGE(LOCKINGCAPSLOCK, 130), ROW_USAGE(LOCKINGNUMLOCK, 131), ROW_USAGE(LOCKINGSCROLLLOCK, 132), ROW(KP_COMMA), ROW(KP_EQUALSAS400), ROW(INTERNATIONAL1),
    ROW(INTERNATIONAL2), ROW(INTERNATIONAL3), ROW(INTERNATIONAL4), ROW(INTERNATIONAL5), ROW(INTERNATIONAL6), ROW(INTERNATIONAL7),
    ROW(INTERNATIONAL8), ROW(INTERNATIONAL9), ROW(LANG1), ROW(LANG2), ROW(LANG3), ROW(LANG4),
    ROW(LANG5), ROW(LANG6), ROW(LANG7), ROW(LANG8), ROW(LANG9), ROW(ALTERASE),
    ROW(SYSREQ), ROW(CANCEL), ROW(CLEAR), ROW(PRIOR), ROW(RETURN2), ROW(SEPARATOR),
    ROW(OUT), ROW(OPER), ROW(CLEARAGAIN), ROW(CRSEL), ROW(EXSEL), ROW(KP_00),
    ROW(KP_000), ROW(THOUSANDSSEPARATOR), ROW(DECIMALSEPARATOR), ROW(CURRENCYUNIT), ROW(CURRENCYSUBUNIT), ROW(KP_LEFTPAREN),
    ROW(KP_RIGHTPAREN), ROW(KP_LEFTBRACE), ROW(KP_RIGHTBRACE), ROW(KP_TAB), ROW(KP_BACKSPACE), ROW(KP_A),
    ROW(KP_B), ROW(KP_C), ROW(KP_D), ROW(KP_E), ROW(KP_F), ROW(KP_XOR),
    ROW(KP_POWER), ROW(KP_PERCENT), ROW(KP_LESS), ROW(KP_GREATER), ROW(KP_AMPERSAND), ROW(KP_DBLAMPERSAND),
    ROW(KP_VERTICALBAR), ROW(KP_DBLVERTICALBAR), ROW(KP_COLON), ROW(KP_HASH), ROW(KP_SPACE), ROW(KP_AT),
    ROW(KP_EXCLAM), ROW(KP_MEMSTORE), ROW(KP_MEMRECALL), ROW(KP_MEMCLEAR), ROW(KP_MEMADD), ROW(KP_MEMSUBTRACT),
    ROW(KP_MEMMULTIPLY), ROW(KP_MEMDIVIDE), ROW(KP_PLUSMINUS), ROW(KP_CLEAR), ROW(KP_CLEARENTRY), ROW(KP_BINARY),
    ROW(KP_OCTAL), ROW(KP_DECIMAL), ROW(KP_HEXADECIMAL), ROW(LCTRL), ROW(LSHIFT), ROW(LALT),
    ROW(LGUI), ROW(RCTRL), ROW(RSHIFT), ROW(RALT), ROW(RGUI),
};
#undef ROW
#undef ROW_USAGE

// The keys the program names itself must be the same numbers as SDL's.
static_assert(int(KEY_A) == int(SDL_SCANCODE_A) && int(KEY_Z) == int(SDL_SCANCODE_Z) && int(KEY_0) == int(SDL_SCANCODE_0));
static_assert(int(KEY_RETURN) == int(SDL_SCANCODE_RETURN) && int(KEY_ESCAPE) == int(SDL_SCANCODE_ESCAPE));
static_assert(int(KEY_CAPSLOCK) == int(SDL_SCANCODE_CAPSLOCK) && int(KEY_F12) == int(SDL_SCANCODE_F12));
static_assert(int(KEY_PRINTSCREEN) == int(SDL_SCANCODE_PRINTSCREEN) && int(KEY_UP) == int(SDL_SCANCODE_UP));
static_assert(int(KEY_NUMLOCKCLEAR) == int(SDL_SCANCODE_NUMLOCKCLEAR));
static_assert(int(KEY_KP_DIVIDE) == int(SDL_SCANCODE_KP_DIVIDE) && int(KEY_KP_PERIOD) == int(SDL_SCANCODE_KP_PERIOD));
static_assert(int(KEY_LCTRL) == int(SDL_SCANCODE_LCTRL) && int(KEY_RGUI) == int(SDL_SCANCODE_RGUI));

struct Lookup {
    int16_t key[SDL_NUM_SCANCODES] = {};
    constexpr Lookup() {
        for (const SdlKeyRow& row : kRows) key[row.sdl] = int16_t(row.key);
    }
};
constexpr Lookup kLookup;

}  // namespace

std::span<const SdlKeyRow> sdl_key_rows() { return kRows; }

int key_from_sdl_scancode(int scancode) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return KEY_NONE;
    return kLookup.key[scancode];
}
