// Packing glyph bitmaps onto one page: shelves of glyphs sorted by height,
// on the narrowest power-of-two page that holds them all.
#pragma once
#include <string>
#include <vector>

#include "raster.h"

struct PlacedGlyph {
    const GlyphImage* image = nullptr;
    int x = 0, y = 0;  // top-left corner on the page
};

struct Atlas {
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;    // width * height, rows top first
    std::vector<PlacedGlyph> placed;  // in the face's glyph order
};

constexpr int ATLAS_SPACING = 1;  // empty pixels between glyphs
constexpr int ATLAS_MAX_SIZE = 1024;

bool atlas_pack(const RasterFace& face, Atlas* atlas, std::string* error);
