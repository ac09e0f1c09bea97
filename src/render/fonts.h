// The font manager: every font of the resources, its page textures made on
// first use, the font quad, and the navigator's two marker textures; looking fonts up by
// name and drawing text one glyph quad at a time with the default program.
#pragma once
#include <cstdint>

#include "base/array.h"
#include "render/font.h"
#include "render/gl_quad.h"
#include "render/mat4.h"
#include "render/texture.h"

constexpr int FONT_LIST_INITIAL = 16;
inline constexpr const char* TEXTURE_NAVOBJ_EVEN = "navobj_e.tga";
inline constexpr const char* TEXTURE_NAVOBJ_ODD = "navobj_o.tga";

struct FontManager {
    Array<Font> fonts{};
    UnitQuad quad;  // also draws the navigator's markers
    Texture navobj_even{};
    Texture navobj_odd{};
    bool started = false;
};

extern FontManager font_manager;

// After the renderer (its default program and vertex format) and the
// graphics packs. Fails with ERR_GENERAL when no font loads at all.
[[nodiscard]] ErrorCode fonts_init();
void fonts_shutdown();

// The first font with that name (any case); a missing name is logged and
// answered with the first font, so text always has a font.
const Font& font_find(const char* name);
// The same without the fallback: null when no font has the name (not logged).
[[nodiscard]] const Font* font_lookup(const char* name);

struct TextExtent {
    int32_t width;   // the advance drawn
    int32_t height;  // the font's line height
};

// Draws a line of text with its top at y; x is its left end, its right end
// (TEXT_ALIGN_RIGHT) or its centre (TEXT_ALIGN_CENTRE). The colour is the
// default program's current tint; blending is the caller's.
TextExtent text_draw(int32_t x, int32_t y, const char* text, const Font& font, int align,
                     const Mat4& projection);
