#include "render/image_tga.h"

#include <cstring>

#include "base/allocator.h"
#include "base/reader.h"
#include "base/resources.h"
#include "base/stream.h"

namespace {

enum : uint8_t {
    TGA_TYPE_TRUE_COLOR = 2,
    TGA_TYPE_GRAY = 3,
    TGA_RLE_BIT = 0x08,
};

// Moves the stream forward by n bytes by reading them: a seek past the end
// of a file succeeds silently, a read does not.
ErrorCode skip_bytes(Stream& stream, uint64_t n) {
    uint8_t scratch[256];
    while (n > 0) {
        uint64_t chunk = n < sizeof scratch ? n : sizeof scratch;
        TRY(stream_read(&stream, scratch, chunk));
        n -= chunk;
    }
    return ERR_OK;
}

// The bytes left after the stream's position, or UINT64_MAX when the stream
// cannot tell (then the reads themselves find a short file).
uint64_t bytes_left(Stream& stream) {
    uint64_t size = 0, at = 0;
    if (stream_size(&stream, &size) > 0 || stream_tell(&stream, &at) > 0 || at > size) return UINT64_MAX;
    return size - at;
}

}  // namespace

uint32_t image_type_bytes(ImageType type) {
    switch (type) {
        case IMAGE_RGB:
        case IMAGE_BGR: return 3;
        case IMAGE_RGBA:
        case IMAGE_BGRA: return 4;
        case IMAGE_GRAY8:
        case IMAGE_INDEXED8: return 1;
    }
    return 0;
}

ErrorCode image_alloc(Image& image, uint32_t width, uint32_t height, ImageType type) {
    image_free(image);
    uint32_t bpp = image_type_bytes(type);
    if (bpp == 0) return ERR_INVALID;
    // width x height x 4 stays below 2^66; the product is computed in 64
    // bits only after checking it cannot wrap.
    uint64_t pixels = uint64_t(width) * height;
    if (pixels > UINT64_MAX / bpp || pixels * bpp > SIZE_MAX) return ERR_MEMORY;
    uint64_t bytes = pixels * bpp;
    Allocator* a = heap_allocator();
    uint8_t* p = static_cast<uint8_t*>(a->allocate_zeroed(a->user, bytes ? size_t(bytes) : 1));
    if (!p) return ERR_MEMORY;
    uint8_t* palette = nullptr;
    if (type == IMAGE_INDEXED8) {
        palette = static_cast<uint8_t*>(a->allocate_zeroed(a->user, IMAGE_PALETTE_BYTES));
        if (!palette) {
            a->release(a->user, p);
            return ERR_MEMORY;
        }
    }
    image.pixels = p;
    image.pixel_bytes = bytes;
    image.palette = palette;
    image.palette_bytes = palette ? IMAGE_PALETTE_BYTES : 0;
    image.width = width;
    image.height = height;
    image.type = type;
    return ERR_OK;
}

void image_free(Image& image) {
    Allocator* a = heap_allocator();
    if (image.pixels) a->release(a->user, image.pixels);
    if (image.palette) a->release(a->user, image.palette);
    image = Image{};
}

ErrorCode image_read_tga(Image& image, Stream& stream) {
    image_free(image);
    uint8_t header[TGA_HEADER_BYTES];
    TRY(stream_read(&stream, header, sizeof header));

    Reader r;
    reader_init_memory(&r, header, sizeof header);
    const uint8_t id_length = reader_u8(&r);
    reader_u8(&r);  // colour map type
    const uint8_t image_type = reader_u8(&r);
    reader_u16(&r);  // first colour map entry
    const uint16_t map_entries = reader_u16(&r);
    const uint8_t map_entry_bits = reader_u8(&r);
    reader_skip(&r, 4);  // x and y origin
    const uint32_t width = reader_u16(&r);
    const uint32_t height = reader_u16(&r);
    const uint8_t depth = reader_u8(&r);

    if (image_type & TGA_RLE_BIT) return ERR_UNSUPPORTED;
    ImageType type;
    if (image_type == TGA_TYPE_GRAY && depth == 8) {
        type = IMAGE_GRAY8;
    } else if (image_type == TGA_TYPE_TRUE_COLOR && depth == 24) {
        type = IMAGE_BGR;
    } else if (image_type == TGA_TYPE_TRUE_COLOR && depth == 32) {
        type = IMAGE_BGRA;
    } else {
        // Colour-mapped files, 15/16-bit colour and grey with alpha.
        return ERR_UNSUPPORTED;
    }
    if (width == 0 || height == 0) return ERR_INVALID;

    // Entries of 15 bits take two bytes each in the file, as 24 and 32 take
    // three and four.
    const uint64_t map_bytes = uint64_t(map_entries) * ((map_entry_bits + 7u) / 8u);
    const uint64_t pixel_bytes = uint64_t(width) * height * image_type_bytes(type);
    if (id_length + map_bytes + pixel_bytes > bytes_left(stream)) {
        // Read what is there so the stream reports its own short-read code.
        ErrorCode err = skip_bytes(stream, id_length + map_bytes + pixel_bytes);
        return err > 0 ? err : ERR_GENERAL;
    }
    TRY(skip_bytes(stream, id_length + map_bytes));
    TRY(image_alloc(image, width, height, type));
    ErrorCode err = stream_read(&stream, image.pixels, image.pixel_bytes);
    if (err > 0) {
        image_free(image);
        return err;
    }
    return ERR_OK;
}

ErrorCode image_read_tga_resource(Image& image, const char* resource_name) {
    Stream stream;
    TRY(resource_open(&stream, resource_name));
    const ErrorCode err = image_read_tga(image, stream);
    stream_close(&stream);
    return err;
}
