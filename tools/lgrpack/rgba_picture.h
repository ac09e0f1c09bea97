// RgbaPicture: a true-colour input picture of the pack builder, 8-bit straight
// RGBA, top row first, whatever file it came from.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"

struct RgbaPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width x height x 4
};

// A pixel counts as transparent below this alpha: packs have no partial alpha.
constexpr uint8_t RGBA_OPAQUE_ALPHA = 128;

// Reads a .tga (uncompressed true colour or grey) or, where the build has
// libpng, a .png file. On failure returns the code and a reason in `error`.
ErrorCode rgba_picture_load(RgbaPicture* picture, const char* path, std::string* error);
