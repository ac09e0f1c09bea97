#include "render/pcx.h"

#include <cstring>
#include <new>

#include "base/reader.h"

namespace {

void put_u16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

ErrorCode pcx_decode(Reader* r, PackImage* image) {
    pack_image_free(image);
    reader_u8(r);  // manufacturer
    const uint8_t version = reader_u8(r);
    reader_skip(r, 2);  // encoding, bits per pixel
    const int32_t x_min = reader_u16(r);
    const int32_t y_min = reader_u16(r);
    const int32_t x_max = reader_u16(r);
    const int32_t y_max = reader_u16(r);
    reader_skip(r, 4 + 48 + 1);  // resolution, 16-colour palette, reserved
    const uint8_t planes = reader_u8(r);
    const uint32_t line = reader_u16(r);
    reader_skip(r, PCX_HEADER_SIZE - 68);  // palette info, screen size, filler
    if (!reader_ok(*r) || version != 5 || planes != 1) return ERR_INVALID;
    const int32_t width = x_max - x_min + 1;
    const int32_t height = y_max - y_min + 1;
    // A row narrower than the picture would leave columns without data.
    if (width <= 0 || height <= 0 || line < uint32_t(width)) return ERR_INVALID;

    // Packs are parsed from memory, so the data left is known: a run of two
    // bytes yields at most 63 pixels, and a claim beyond that is refused before
    // anything is allocated for it.
    if (r->stream || !reader_ok(*r)) return ERR_INVALID;
    const uint8_t* p = r->cur;
    const uint8_t* const end = r->end;
    const uint64_t total = uint64_t(line) * uint64_t(height);
    if (total > uint64_t(end - p) * 63) return ERR_INVALID;

    const uint64_t pixel_bytes = uint64_t(width) * uint64_t(height);
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[pixel_bytes]);
    std::unique_ptr<uint8_t[]> palette(new (std::nothrow) uint8_t[PCX_PALETTE_SIZE]);
    if (!pixels || !palette) return ERR_MEMORY;

    // Runs may cross row ends; only the first `width` columns of each row are kept.
    uint8_t* out = pixels.get();
    uint32_t column = 0;
    uint64_t produced = 0;
    while (produced < total) {
        if (p == end) return ERR_INVALID;
        uint8_t value = *p++;
        uint32_t count = 1;
        if (value >= 192) {
            if (p == end) return ERR_INVALID;
            count = value & 63u;
            value = *p++;
        }
        if (count > total - produced) count = static_cast<uint32_t>(total - produced);
        produced += count;
        while (count > 0) {
            if (column < uint32_t(width)) {
                const uint32_t n = count < uint32_t(width) - column ? count : uint32_t(width) - column;
                std::memset(out, value, n);
                out += n;
                column += n;
                count -= n;
            } else {
                const uint32_t n = count < line - column ? count : line - column;
                column += n;
                count -= n;
            }
            if (column == line) column = 0;
        }
    }
    reader_skip(r, static_cast<size_t>(p - r->cur));
    reader_skip(r, 1);  // the palette marker, whatever its value
    if (!reader_bytes(r, palette.get(), PCX_PALETTE_SIZE)) return ERR_INVALID;

    image->pixels = std::move(pixels);
    image->pixel_bytes = pixel_bytes;
    image->palette = std::move(palette);
    image->palette_bytes = PCX_PALETTE_SIZE;
    image->width = uint32_t(width);
    image->height = uint32_t(height);
    image->type = PACK_IMAGE_INDEXED8;
    return ERR_OK;
}

void pcx_encode(std::vector<uint8_t>* out, const uint8_t* indices, uint32_t width, uint32_t height,
                const uint8_t* palette) {
    const uint32_t line = (width + 1) & ~1u;
    uint8_t header[PCX_HEADER_SIZE] = {};
    header[0] = 10;  // manufacturer
    header[1] = 5;   // version: 256-colour palette at the end
    header[2] = 1;   // run-length encoding
    header[3] = 8;   // bits per pixel
    put_u16(header + 8, width - 1);
    put_u16(header + 10, height - 1);
    put_u16(header + 12, 72);
    put_u16(header + 14, 72);
    header[65] = 1;  // planes
    put_u16(header + 66, line);
    header[68] = 1;  // palette info: colour
    out->insert(out->end(), header, header + sizeof header);

    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = indices + uint64_t(y) * width;
        uint32_t x = 0;
        while (x < line) {
            const uint8_t value = x < width ? row[x] : 0;
            uint32_t run = 1;
            while (run < 63 && x + run < line && (x + run < width ? row[x + run] : 0) == value) ++run;
            if (run > 1 || value >= 192) out->push_back(static_cast<uint8_t>(192 | run));
            out->push_back(value);
            x += run;
        }
    }
    out->push_back(12);  // palette marker
    out->insert(out->end(), palette, palette + PCX_PALETTE_SIZE);
}
