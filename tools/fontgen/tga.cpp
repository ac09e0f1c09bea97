/*
 * Writes and reads TGA images in memory. The encoders size the buffer for header and pixels up
 * front and fill it front to back through a Writer, so the order of the calls is the file layout
 * and the header fields must add up to HEADER_SIZE. They expect one input byte per pixel, width *
 * height in all. The decoder walks the same layout with a Reader and takes what the encoders
 * produce.
 */
#include "tga.h"

#include "base/reader.h"
#include "base/writer.h"

namespace {
constexpr int HEADER_SIZE = 18;
constexpr uint8_t TYPE_TRUE_COLOUR = 2;
constexpr uint8_t TYPE_GREY = 3;
// Eight alpha bits, origin at the top left: the rows are written top first,
// which is also the order the game samples them in.
constexpr uint8_t DESCRIPTOR_TOP_LEFT_ALPHA8 = 0x28;
}  // namespace

std::vector<uint8_t> tga_encode_coverage(int width, int height, const std::vector<uint8_t>& coverage) {
    std::vector<uint8_t> out(HEADER_SIZE + static_cast<size_t>(width) * height * 4);
    Writer w;
    writer_init(&w, out.data(), out.size());
    writer_u8(&w, 0);  // no image id
    writer_u8(&w, 0);  // no colour map
    writer_u8(&w, TYPE_TRUE_COLOUR);
    writer_zeros(&w, 5);  // colour map: first entry, length, entry size
    writer_u16(&w, 0);    // x origin
    writer_u16(&w, 0);    // y origin
    writer_u16(&w, static_cast<uint16_t>(width));
    writer_u16(&w, static_cast<uint16_t>(height));
    writer_u8(&w, 32);
    writer_u8(&w, DESCRIPTOR_TOP_LEFT_ALPHA8);
    // One coverage byte becomes four equal ones, hence the factor 4 in the buffer's size.
    for (uint8_t a : coverage) {
        const uint8_t bgra[4] = {a, a, a, a};
        writer_bytes(&w, bgra, 4);
    }
    return out;
}

std::vector<uint8_t> tga_encode_coverage8(int width, int height, const std::vector<uint8_t>& coverage) {
    std::vector<uint8_t> out(HEADER_SIZE + static_cast<size_t>(width) * height);
    Writer w;
    writer_init(&w, out.data(), out.size());
    writer_u8(&w, 0);  // no image id
    writer_u8(&w, 0);  // no colour map
    writer_u8(&w, TYPE_GREY);
    writer_zeros(&w, 5);
    writer_u16(&w, 0);
    writer_u16(&w, 0);
    writer_u16(&w, static_cast<uint16_t>(width));
    writer_u16(&w, static_cast<uint16_t>(height));
    writer_u8(&w, 8);
    writer_u8(&w, 0x20);  // top-left origin, no alpha bits
    writer_bytes(&w, coverage.data(), coverage.size());
    return out;
}

bool tga_decode_alpha(const std::vector<uint8_t>& file, int* width, int* height, std::vector<uint8_t>* alpha,
                      std::string* error) {
    Reader r;
    reader_init_memory(&r, file.data(), file.size());
    const uint8_t id_length = reader_u8(&r);
    const uint8_t map_type = reader_u8(&r);
    const uint8_t type = reader_u8(&r);
    // Skips five bytes of colour map and four of origin: 3 + 9 = 12 is where the width starts.
    reader_skip(&r, 9);
    *width = reader_u16(&r);
    *height = reader_u16(&r);
    const uint8_t depth = reader_u8(&r);
    // The descriptor is dropped, so the row origin is not looked at and a file stored bottom row
    // first comes out that way.
    reader_u8(&r);
    reader_skip(&r, id_length);
    const bool grey = type == TYPE_GREY && depth == 8;
    // One check covers all the header reads above. A colour map is refused because its entries
    // would lie between the header and the pixels. The width and height are already set when this
    // fails.
    if (!reader_ok(r) || map_type != 0 || (!grey && (type != TYPE_TRUE_COLOUR || (depth != 24 && depth != 32)))) {
        *error = "not an uncompressed true-colour or grey TGA";
        return false;
    }
    const int bytes = depth / 8;
    alpha->assign(static_cast<size_t>(*width) * *height, 0);
    for (uint8_t& a : *alpha) {
        uint8_t px[4] = {};
        reader_bytes(&r, px, static_cast<size_t>(bytes));
        // Pixels are stored blue, green, red, alpha, so index 3 is the alpha and 1 the green; a
        // picture from tga_encode_grey thus gives back its grey values.
        a = bytes == 4 ? px[3] : bytes == 3 ? px[1] : px[0];
    }
    if (!reader_ok(r)) {
        *error = "the TGA's pixels are cut short";
        return false;
    }
    return true;
}

std::vector<uint8_t> tga_encode_grey(int width, int height, const std::vector<uint8_t>& grey) {
    std::vector<uint8_t> out(HEADER_SIZE + static_cast<size_t>(width) * height * 3);
    Writer w;
    writer_init(&w, out.data(), out.size());
    writer_zeros(&w, 2);
    writer_u8(&w, TYPE_TRUE_COLOUR);
    // Colour map and origin in one go, 5 + 4 bytes.
    writer_zeros(&w, 9);
    writer_u16(&w, static_cast<uint16_t>(width));
    writer_u16(&w, static_cast<uint16_t>(height));
    writer_u8(&w, 24);
    writer_u8(&w, 0x20);  // top-left origin
    for (uint8_t v : grey) {
        const uint8_t bgr[3] = {v, v, v};
        writer_bytes(&w, bgr, 3);
    }
    return out;
}
