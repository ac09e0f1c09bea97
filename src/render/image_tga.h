// Decoded images in memory and the TGA reader that makes them. The reader
// takes uncompressed true-colour (24 or 32 bits) and 8-bit grey files; it
// refuses everything else, and checks that the pixel data is really there
// before it allocates anything for it, so a lying header costs nothing.
#pragma once
#include <cstdint>

#include "base/errors.h"

struct Stream;

enum ImageType : int {
    IMAGE_RGB = 0,
    IMAGE_RGBA = 1,
    IMAGE_BGR = 2,
    IMAGE_BGRA = 3,
    IMAGE_GRAY8 = 4,
    IMAGE_INDEXED8 = 5,  // with a 768-byte palette of RGB triples
};

constexpr uint32_t IMAGE_PALETTE_BYTES = 768;

struct Image {
    uint8_t* pixels = nullptr;  // rows in stored order, no padding
    uint64_t pixel_bytes = 0;
    uint8_t* palette = nullptr;  // INDEXED8 only
    uint64_t palette_bytes = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    ImageType type = IMAGE_RGB;
};

// Bytes per pixel of a type (0 for an unknown one).
uint32_t image_type_bytes(ImageType type);
// Allocates zeroed pixels (and a palette for INDEXED8). ERR_MEMORY when memory runs
// out or the size does not fit in memory, ERR_INVALID for an unknown type; the image
// is left empty on failure.
[[nodiscard]] ErrorCode image_alloc(Image& image, uint32_t width, uint32_t height, ImageType type);
void image_free(Image& image);

constexpr uint32_t TGA_HEADER_BYTES = 18;

// Reads a TGA image from the stream's position. ERR_UNSUPPORTED for run-length coding, a
// colour-mapped or other type, or a pixel depth the type does not allow;
// ERR_INVALID for a zero width or height; the stream's error when data ends early. The
// image is empty after a failure. Rows are kept in stored order: the origin
// bit of the descriptor is not applied.
[[nodiscard]] ErrorCode image_read_tga(Image& image, Stream& stream);
// The same from the named resource: the resource's open error (ERR_NOT_FOUND,
// ...) or image_read_tga's.
[[nodiscard]] ErrorCode image_read_tga_resource(Image& image, const char* resource_name);
