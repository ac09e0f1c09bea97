// PCX pictures as graphics packs store them: version 5, one plane of 8-bit
// palette indices, run-length coded, followed by a marker byte and a 256-colour
// palette. The decoder reads from the pack's own reader and stops right after
// the palette, which is where the pack's next entry begins.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/errors.h"
#include "render/pack_image.h"

struct Reader;

constexpr size_t PCX_HEADER_SIZE = 128;
constexpr size_t PCX_PALETTE_SIZE = 768;

// Decodes one picture into an INDEXED8 image with its palette. ERR_INVALID for a bad
// header or data that ends early, ERR_MEMORY when memory runs out; `image` is left
// empty on failure.
[[nodiscard]] ErrorCode pcx_decode(Reader* r, PackImage* image);

// Appends a complete PCX file of width x height indices (rows top first) with
// the given palette (768 bytes). Runs never cross a row, so every row decodes
// on its own; a row is padded to an even byte count as PCX readers expect.
void pcx_encode(std::vector<uint8_t>* out, const uint8_t* indices, uint32_t width, uint32_t height,
                const uint8_t* palette);
