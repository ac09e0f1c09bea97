// The mapping from the window system's scancodes to the keys of the console's
// key maps (console/keys.h).
#pragma once
#include <cstdint>
#include <span>

struct SdlKeyRow {
    int sdl;               // SDL_Scancode
    int key;               // Key
    const char* sdl_name;  // the SDL identifier without its SDL_SCANCODE_ prefix
};

// Every SDL scancode that names a bindable key, in SDL's order.
std::span<const SdlKeyRow> sdl_key_rows();

// The key of an SDL scancode, or KEY_NONE (0) for codes no binding can name.
int key_from_sdl_scancode(int scancode);
