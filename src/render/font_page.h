// Font page textures. A page image is an 8-bit grey TGA of glyph coverage
// (what vurix-fontgen writes), or any TGA a texture can be made of (a page
// dropped into res/ by hand). A grey page is kept at one byte a texel and
// sampled as premultiplied white, every channel reading the coverage: the
// same colours as a 32-bit page holding the coverage in all four channels,
// at a quarter of the memory in the archive and in the driver.
#pragma once
#include "base/errors.h"
#include "render/texture.h"

// Loads the page image resource into t with nearest filtering both ways
// (glyphs are drawn at their own pixel size). On failure the texture is
// deleted and the stream's, decoder's or upload's code returned.
[[nodiscard]] ErrorCode font_page_texture_load(Texture& t, const char* resource_name);
