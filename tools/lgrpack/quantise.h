// Colour reduction for the pack builder: every picture of a pack shares one
// 256-colour palette. Index 0 is kept for transparent pixels; the opaque
// colours of all pictures get the other 255 entries, exactly when there are
// few enough, else by median cut over the colour histogram. Deterministic: the
// same pictures give the same palette and indices on every machine.
#pragma once
#include <cstdint>
#include <vector>

#include "rgba_picture.h"

constexpr int QUANTISE_TRANSPARENT_INDEX = 0;
constexpr int QUANTISE_COLOURS = 255;  // entries 1..255

struct Palette {
    uint8_t rgb[768] = {};
    int used = 1;  // entries in use, index 0 included
};

void quantise_build_palette(Palette* palette, const std::vector<const RgbaPicture*>& pictures);
// Palette indices (top row first) for one picture: transparent pixels get
// index 0, opaque ones their nearest palette colour among 1..used-1.
std::vector<uint8_t> quantise_map(const Palette& palette, const RgbaPicture& picture);
