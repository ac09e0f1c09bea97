// Key names by scancode and the text form of key combinations. The names are
// the ones configuration files and the bind command use, so the table is data
// that must never change spelling once written to a user's autosave.cfg.
#include <array>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/keys.h"

namespace {

// Runs of consecutive scancodes and their names.
struct NameRun {
    // Scancode of names[0]; names[i] belongs to first + i, so leaving out or adding a name shifts
    // all later ones in the run.
    int first;
    std::initializer_list<const char*> names;
};

using NameTable = std::array<const char*, KEY_SLOT_COUNT>;

NameTable build_names() {
    static const NameRun runs[] = {
        {4, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
             "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"}},
        {30, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}},
        {40, {"return", "escape", "backspace", "tab", "space", "minus", "equals", "leftbracket",
              "rightbracket", "backslash", "nonushash", "semicolon", "apostrophe", "grave", "comma",
              "period", "slash", "capslock"}},
        {58, {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"}},
        {70, {"printscreen", "scrolllock", "pause", "insert", "home", "pageup", "delete", "end",
              "pagedown", "right", "left", "down", "up", "numlockclear"}},
        {84, {"kp_divide", "kp_multiply", "kp_minus", "kp_plus", "kp_enter", "kp_1", "kp_2", "kp_3",
              "kp_4", "kp_5", "kp_6", "kp_7", "kp_8", "kp_9", "kp_0", "kp_period"}},
        {100, {"nonusbackslash", "application", "power", "kp_equals"}},
        {104, {"f13", "f14", "f15", "f16", "f17", "f18", "f19", "f20", "f21", "f22", "f23", "f24"}},
        {116, {"exec", "help", "menu", "select", "stop", "again", "undo", "cut", "copy", "paste",
               "find", "mute", "volumeup", "volumedown", "lockingcapslock", "lockingnumlock",
               "lockingscrolllock", "kp_comma", "kp_equalsas400"}},
        {135, {"international1", "international2", "international3", "international4",
               "international5", "international6", "international7", "international8",
               "international9"}},
        {144, {"lang1", "lang2", "lang3", "lang4", "lang5", "lang6", "lang7", "lang8", "lang9"}},
        {153, {"alterase", "sysreq", "cancel", "clear", "prior", "return2", "separator", "out",
               "oper", "clearagain", "crsel", "exsel"}},
        {176, {"kp_00", "kp_000", "thousandsseparator", "decimalseparator", "currencyunit",
               "currencysubunit", "kp_leftparen", "kp_rightparen", "kp_leftbrace", "kp_rightbrace",
               "kp_tab", "kp_backspace", "kp_a", "kp_b", "kp_c", "kp_d", "kp_e", "kp_f", "kp_xor",
               "kp_power", "kp_percent", "kp_less", "kp_greater", "kp_ampersand",
               "kp_dblampersand", "kp_verticalbar", "kp_dblverticalbar", "kp_colon", "kp_hash",
               "kp_space", "kp_at", "kp_exclam", "kp_memstore", "kp_memrecall", "kp_memclear",
               "kp_memadd", "kp_memsubtract", "kp_memmultiply", "kp_memdivide", "kp_plusminus",
               "kp_clear", "kp_clearentry", "kp_binary", "kp_octal", "kp_decimal",
               "kp_hexadecimal"}},
        {224, {"lctrl", "lshift", "lalt", "lgui", "rctrl", "rshift", "ralt", "rgui"}},
        {232, {"pad_a", "pad_b", "pad_x", "pad_y", "pad_back", "pad_guide", "pad_start", "pad_lstick",
               "pad_rstick", "pad_lb", "pad_rb", "pad_up", "pad_down", "pad_left", "pad_right", "pad_lt",
               "pad_rt", "pad_lsup", "pad_lsdown", "pad_lsleft", "pad_lsright"}},
    };
    // Starts as all null, and codes that no run covers stay null: 0 to 3, 165 to 175, 222 to 223
    // and 253 to 255. Lookups must allow for these gaps.
    NameTable table{};
    for (const NameRun& run : runs) {
        int code = run.first;
        // The index is not range-checked, so a run must end by code 255. The last run starts at
        // 232 and has 21 names, ending at 252.
        for (const char* name : run.names) table[size_t(code++)] = name;
    }
    return table;
}

// The table is built on the first call and shared afterwards. Its entries point to string
// literals, so a returned name stays valid and is not to be freed.
const NameTable& names() {
    static const NameTable table = build_names();
    return table;
}

// The prefix includes the plus sign, so a key name such as "lctrl" is never mistaken for a
// modifier.
struct ModifierWord {
    std::string_view prefix;
    int bit;
};
constexpr ModifierWord kModifierWords[] = {
    {"ctrl+", KEYMOD_CTRL}, {"shift+", KEYMOD_SHIFT}, {"alt+", KEYMOD_ALT}};

}  // namespace

const char* key_name(int scancode) {
    if (scancode < 0 || scancode >= KEY_SLOT_COUNT) return nullptr;
    return names()[size_t(scancode)];
}

int key_from_name(const char* name) {
    if (!name || !*name) return -1;
    const NameTable& table = names();
    for (int code = 0; code < KEY_SLOT_COUNT; ++code) {
        // Unnamed codes hold null, which strcmp must not be given, so the entry is tested first.
        if (table[size_t(code)] && std::strcmp(table[size_t(code)], name) == 0) return code;
    }
    return -1;
}

bool key_combo_parse(const char* text, int* scancode_out, int* modifiers_out) {
    if (!text) return false;
    std::string_view rest(text);
    int modifiers = 0;
    // Passes repeat until one strips nothing, which allows any prefix order. For "alt+ctrl+a" the
    // first pass takes "alt+", the second "ctrl+", and the third ends the loop with "a" left:
    // modifiers 5, scancode 4. A repeated prefix just sets the same bit again.
    for (bool matched = true; matched;) {
        matched = false;
        for (const ModifierWord& word : kModifierWords) {
            if (rest.starts_with(word.prefix)) {
                modifiers |= word.bit;
                rest.remove_prefix(word.prefix.size());
                matched = true;
            }
        }
    }
    // Passing data() as a C string works because only the front was trimmed, so the view still
    // ends at the terminator of text. A bare "ctrl+" leaves an empty name, which gives -1.
    int scancode = key_from_name(rest.data());
    if (scancode < 0) return false;
    *scancode_out = scancode;
    *modifiers_out = modifiers;
    return true;
}

void key_combo_format(char* buffer, size_t size, int scancode, int modifiers) {
    if (size == 0) return;
    const char* name = key_name(scancode);
    char number[16];
    // The number form keeps an unnamed key visible, but key_from_name does not accept it, so such
    // text cannot be parsed back.
    if (!name) {
        std::snprintf(number, sizeof number, "#%d", scancode);
        name = number;
    }
    // Prefixes come out in one fixed order however the combination was typed: scancode 58 with
    // modifiers 5 gives "ctrl+alt+f1". Text too long for the buffer is cut short but still
    // terminated.
    std::snprintf(buffer, size, "%s%s%s%s", (modifiers & KEYMOD_CTRL) ? "ctrl+" : "",
                  (modifiers & KEYMOD_SHIFT) ? "shift+" : "", (modifiers & KEYMOD_ALT) ? "alt+" : "",
                  name);
}
