// SDL scancodes to the key maps' keys: every SDL key the table lists has the
// console's name for it, every nameable key is listed, nothing else maps.
#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include <cctype>
#include <set>
#include <string>

#include "console/keys.h"
#include "platform/keymap_sdl.h"

namespace {

std::string lower(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) out.push_back(char(std::tolower(static_cast<unsigned char>(*p))));
    return out;
}

TEST(KeymapSdl, TableRowsCarryTheConsoleNames) {
    std::set<int> listed;
    for (const SdlKeyRow& row : sdl_key_rows()) {
        EXPECT_TRUE(listed.insert(row.sdl).second) << row.sdl_name << " listed twice";
        EXPECT_EQ(key_from_sdl_scancode(row.sdl), row.key) << row.sdl_name;
        const char* name = key_name(row.key);
        ASSERT_NE(name, nullptr) << row.sdl_name;
        // SDL spells the execute key out; the key name is the short form.
        std::string expected = lower(row.sdl_name) == "execute" ? "exec" : lower(row.sdl_name);
        EXPECT_EQ(name, expected) << row.sdl_name;
    }
    for (int code = 0; code < KEY_SLOT_COUNT; ++code) {
        // The game controller's keys come from the pads, not the keyboard.
        const bool pad = code >= KEY_PAD_FIRST && code <= KEY_PAD_LAST;
        EXPECT_EQ(key_name(code) != nullptr && !pad, listed.count(code) == 1) << code;
    }
}

TEST(KeymapSdl, KnownKeysAndCodesNoBindingCanName) {
    EXPECT_EQ(key_from_sdl_scancode(SDL_SCANCODE_UP), KEY_UP);
    EXPECT_EQ(key_from_sdl_scancode(SDL_SCANCODE_ESCAPE), KEY_ESCAPE);
    EXPECT_EQ(key_from_sdl_scancode(SDL_SCANCODE_KP_ENTER), KEY_KP_ENTER);
    EXPECT_EQ(key_from_sdl_scancode(SDL_SCANCODE_RCTRL), KEY_RCTRL);
    EXPECT_EQ(key_from_sdl_scancode(130), 130);  // locking caps lock, absent from SDL's enumeration
    for (int code : {-1, 0, 1, 3, 165, 222, 232, 255, int(SDL_SCANCODE_MODE), int(SDL_SCANCODE_AUDIONEXT),
                     int(SDL_NUM_SCANCODES) - 1, int(SDL_NUM_SCANCODES), 100000}) {
        EXPECT_EQ(key_from_sdl_scancode(code), KEY_NONE) << code;
    }
}

}  // namespace
