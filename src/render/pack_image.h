// PackImage: the CPU side of one pack picture: the indexed pixels a PCX entry
// decodes to, and the RGBA pixels they become once the pack's palette and the
// entry's transparency are applied. Rows are kept in stored order.
#pragma once
#include <cstdint>
#include <memory>

enum PackImageType : int {
    PACK_IMAGE_NONE = -1,
    PACK_IMAGE_RGBA = 1,      // 4 bytes a pixel
    PACK_IMAGE_INDEXED8 = 5,  // 1 byte a pixel, with a 768-byte palette
};

struct PackImage {
    std::unique_ptr<uint8_t[]> pixels;
    uint64_t pixel_bytes = 0;
    std::unique_ptr<uint8_t[]> palette;  // 256 RGB triples, indexed images only
    uint64_t palette_bytes = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int type = PACK_IMAGE_NONE;
};

inline void pack_image_free(PackImage* image) { *image = PackImage{}; }
