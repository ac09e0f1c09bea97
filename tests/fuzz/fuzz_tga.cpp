// Feeds arbitrary bytes to the TGA reader. An accepted image must have
// exactly width x height x bytes-per-pixel bytes, every one readable; a
// refused one must leave the image empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/stream.h"
#include "render/image_tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stream s;
    if (stream_open_memory(&s, const_cast<uint8_t*>(data), size, size, STREAM_READ) > 0) std::abort();
    Image image;
    ErrorCode err = image_read_tga(image, s);
    if (err > 0) {
        if (image.pixels || image.pixel_bytes) std::abort();
        return 0;
    }
    const uint32_t bpp = image_type_bytes(image.type);
    if (bpp == 0 || image.width == 0 || image.height == 0) std::abort();
    if (image.pixel_bytes != uint64_t(image.width) * image.height * bpp) std::abort();
    if (image.pixel_bytes + 18 > size) std::abort();
    volatile uint32_t sum = 0;
    for (uint64_t i = 0; i < image.pixel_bytes; ++i) sum = sum + image.pixels[i];
    image_free(image);
    return 0;
}
