// Block layout: info, common, pages, chars; no kerning pairs (the game does
// not use them). Glyph ids are Unicode code points, as the info block says.
#include "bmfont_write.h"

#include "base/writer.h"

namespace {

enum : uint8_t { BLOCK_INFO = 1, BLOCK_COMMON = 2, BLOCK_PAGES = 3, BLOCK_CHARS = 4 };
enum : uint8_t { INFO_SMOOTH = 1, INFO_UNICODE = 2, INFO_ITALIC = 4, INFO_BOLD = 8 };
constexpr uint8_t ALL_CHANNELS = 15;

void block_header(Writer* w, uint8_t type, size_t size) {
    writer_u8(w, type);
    writer_u32(w, static_cast<uint32_t>(size));
}

uint16_t u16(int v) { return static_cast<uint16_t>(v); }

}  // namespace

std::vector<uint8_t> bmfont_encode(const RasterFace& face, const Atlas& atlas, const std::string& page_file) {
    const size_t info_size = 14 + face.family.size() + 1;
    const size_t common_size = 15;
    const size_t pages_size = page_file.size() + 1;
    size_t stored = 0;
    for (const PlacedGlyph& p : atlas.placed) stored += p.image ? 1 : 0;
    const size_t chars_size = 20 * stored;
    std::vector<uint8_t> out(4 + 4 * 5 + info_size + common_size + pages_size + chars_size);

    Writer w;
    writer_init(&w, out.data(), out.size());
    writer_bytes(&w, "BMF\3", 4);

    block_header(&w, BLOCK_INFO, info_size);
    writer_u16(&w, u16(face.size));
    writer_u8(&w, static_cast<uint8_t>((face.smooth ? INFO_SMOOTH : 0) | INFO_UNICODE |
                                       (face.italic ? INFO_ITALIC : 0) | (face.bold ? INFO_BOLD : 0)));
    writer_u8(&w, 0);      // character set (unused with Unicode ids)
    writer_u16(&w, 100);   // horizontal stretch, percent
    writer_u8(&w, 1);      // no supersampling
    writer_zeros(&w, 4);   // padding up, right, down, left
    writer_u8(&w, ATLAS_SPACING);
    writer_u8(&w, ATLAS_SPACING);
    writer_u8(&w, 0);  // outline
    writer_bytes(&w, face.family.c_str(), face.family.size() + 1);

    block_header(&w, BLOCK_COMMON, common_size);
    writer_u16(&w, u16(face.line_height));
    writer_u16(&w, u16(face.base));
    writer_u16(&w, u16(atlas.width));
    writer_u16(&w, u16(atlas.height));
    writer_u16(&w, 1);  // pages
    writer_u8(&w, 0);   // not packed
    writer_zeros(&w, 4);  // alpha, red, green, blue all carry the glyph

    block_header(&w, BLOCK_PAGES, pages_size);
    writer_bytes(&w, page_file.c_str(), page_file.size() + 1);

    block_header(&w, BLOCK_CHARS, chars_size);
    for (const PlacedGlyph& p : atlas.placed) {
        if (!p.image) continue;
        const GlyphImage& g = *p.image;
        writer_u32(&w, g.code_point);
        writer_u16(&w, u16(p.x));
        writer_u16(&w, u16(p.y));
        writer_u16(&w, u16(g.width));
        writer_u16(&w, u16(g.height));
        writer_u16(&w, u16(g.left));
        writer_u16(&w, u16(face.base - g.top));
        writer_u16(&w, u16(g.advance));
        writer_u8(&w, 0);  // page
        writer_u8(&w, ALL_CHANNELS);
    }
    out.resize(writer_size(w));
    return out;
}
