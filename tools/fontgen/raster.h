// Rasterising the Windows-1252 repertoire of one face at one pixel size with
// FreeType: coverage bitmaps and metrics in whole pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GlyphImage {
    uint8_t byte = 0;         // Windows-1252 byte
    uint32_t code_point = 0;  // Unicode
    int width = 0, height = 0;
    int left = 0, top = 0;  // bitmap origin relative to the pen on the baseline (y up)
    int advance = 0;
    std::vector<uint8_t> coverage;  // width * height, rows top first, 0-255
};

struct RasterFace {
    std::string family;
    bool bold = false;
    bool italic = false;
    bool smooth = false;  // anti-aliased (an outline face), not a bitmap strike
    int size = 0;         // pixels: the em of an outline face, the strike height of a bitmap face
    int line_height = 0;
    int base = 0;  // baseline below the top of the line
    std::vector<GlyphImage> glyphs;  // in byte order
};

// Fills `out` or returns false with a message in `error`. Bitmap faces must
// carry a strike of exactly `size` pixels.
bool raster_face(const char* path, int size, RasterFace* out, std::string* error);
