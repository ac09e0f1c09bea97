// Bitmap fonts: AngelCode BMFont files in the binary block format (version 3)
// with TGA page images. This header is the headless half: the records, the
// parser, the Windows-1252 mapping of glyph ids and the measuring and layout
// of text, usable by tools and tests without a GL context. Loading the page
// textures and drawing live in render/fonts.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "render/texture.h"

struct Reader;

constexpr int FONT_NAME_SIZE = 32;
constexpr int FONT_PAGE_FILE_SIZE = 64;
constexpr int FONT_GLYPH_SLOTS = 256;
constexpr int FONT_FIRST_BYTE = 32;  // slot i holds byte i + 32
// A font file is read whole; anything bigger than this is not a font we made.
constexpr uint64_t FONT_FILE_LIMIT = 1u << 20;

// Text alignment bits of text_draw.
enum : int { TEXT_ALIGN_RIGHT = 1, TEXT_ALIGN_CENTRE = 2 };

struct Glyph {
    int32_t present = 0;
    int32_t page = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;  // rectangle on the page
    int32_t xoffset = 0, yoffset = 0;             // from the pen to the quad's top left
    int32_t xadvance = 0;
};

struct FontPage {
    char file[FONT_PAGE_FILE_SIZE] = {};  // the page image's resource name
    Texture texture{};
    int32_t loaded = 0;  // 0 not yet drawn from, 1 loaded, -1 failed to load
};

struct Font {
    char name[FONT_NAME_SIZE] = {};
    int32_t line_height = 0;
    int32_t page_count = 0;
    FontPage* pages = nullptr;  // owned, page_count entries
    Glyph glyphs[FONT_GLYPH_SLOTS] = {};
};

// The Windows-1252 byte of a Unicode code point: 0-127, 160-255 and the
// unassigned 0x8D, 0x8F, 0x90, 0x9D map to themselves, the code page's
// characters of 0x80-0x9F to their bytes, anything else to 0.
uint8_t font_byte_of_unicode(uint32_t code_point);
// The code point of a Windows-1252 byte; 0 for the five unassigned bytes
// of 0x80-0x9F.
uint32_t font_unicode_of_byte(uint8_t byte);

// Parses a whole font file into `font` (name untouched, pages allocated,
// textures not loaded). Fails with ERR_INVALID for a bad signature, version, block type
// or block layout, ERR_UNSUPPORTED for a glyph of a control character, ERR_MEMORY when the pages
// cannot be allocated and the reader's code for a file cut short. On failure
// the font holds no pages.
[[nodiscard]] ErrorCode font_parse(Font* font, const void* data, size_t size);
// Frees the page array (not the textures: see fonts_shutdown).
void font_free_pages(Font* font);
// The font name of a resource name: cut at the last ".", at most 31 characters.
void font_name_from_resource(char (&name)[FONT_NAME_SIZE], const char* resource);

[[nodiscard]] inline const Glyph* font_glyph(const Font& font, uint8_t byte) {
    if (byte < FONT_FIRST_BYTE) return nullptr;
    const Glyph& g = font.glyphs[byte - FONT_FIRST_BYTE];
    return g.present ? &g : nullptr;
}

// The sum of the advances of the bytes that have a glyph; control bytes and
// bytes the font lacks count nothing.
int32_t text_width(const char* text, const Font& font);
// Where a line of text starts: x, or x minus the width (right-aligned), or x
// minus half the width rounded toward zero (centred).
int32_t text_start_x(int32_t x, int32_t width, int align);

// Walks the drawn glyphs of `text` from pen position x: calls
// fn(glyph, quad_x, pen_x) for each byte that has a glyph, quad_x being the
// pen plus the glyph's offset, and returns the pen after the last advance.
template <class Fn>
int32_t text_each_glyph(const char* text, const Font& font, int32_t x, Fn&& fn) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const Glyph* g = font_glyph(font, *p);
        if (!g) continue;
        fn(*g, x + g->xoffset, x);
        x += g->xadvance;
    }
    return x;
}
