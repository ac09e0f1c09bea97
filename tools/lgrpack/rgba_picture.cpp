/*
 * Chooses a loader by file suffix and brings either format into the same layout, so later steps
 * need not know the source. The TGA loader flips rows and reorders bytes itself, while libpng is
 * asked for the wanted format. Error texts leave out the path, which the caller adds.
 */
#include "rgba_picture.h"

#include <cstring>

#include "base/stream.h"
#include "base/strings.h"
#include "render/image_tga.h"

#if VURIX_LGRPACK_PNG
#include <png.h>
#endif

namespace {

// TGA through the game's own reader, which keeps rows as stored; the origin
// bit is applied here, since picture files from drawing programs come both ways.
ErrorCode load_tga(RgbaPicture* picture, const char* path, std::string* error) {
    Stream stream;
    ErrorCode err = stream_open(&stream, path, STREAM_READ);
    if (err > 0) {
        *error = "cannot open";
        return err;
    }
    // The header is read separately because the origin bit is needed below; the stream is then
    // rewound so that the image reader starts at the beginning. Each step runs only if the one
    // before succeeded, and the stream is closed either way.
    uint8_t header[TGA_HEADER_BYTES] = {};
    err = stream_read(&stream, header, sizeof header);
    if (err <= 0) err = stream_rewind(&stream);
    Image image;
    if (err <= 0) err = image_read_tga(image, stream);
    stream_close(&stream);
    if (err > 0) {
        *error = err == ERR_UNSUPPORTED ? "not an uncompressed true-colour or grey TGA" : "damaged TGA";
        image_free(image);
        return err;
    }
    // Bit 0x20 of the descriptor byte means that the first stored row is the top one.
    const bool top_first = (header[17] & 0x20) != 0;
    picture->width = image.width;
    picture->height = image.height;
    picture->rgba.assign(size_t(image.width) * image.height * 4, 0);
    const uint32_t bpp = image_type_bytes(image.type);
    for (uint32_t y = 0; y < image.height; ++y) {
        // For a bottom-first file of height 4, output row 0 takes stored row 3.
        const uint32_t stored = top_first ? y : image.height - 1 - y;
        const uint8_t* src = image.pixels + uint64_t(stored) * image.width * bpp;
        uint8_t* dst = picture->rgba.data() + uint64_t(y) * image.width * 4;
        for (uint32_t x = 0; x < image.width; ++x, src += bpp, dst += 4) {
            // Colour is stored blue first, so red and blue trade places; types without alpha
            // become fully opaque.
            switch (image.type) {
            case IMAGE_GRAY8: dst[0] = dst[1] = dst[2] = src[0]; dst[3] = 255; break;
            case IMAGE_BGR: dst[0] = src[2]; dst[1] = src[1]; dst[2] = src[0]; dst[3] = 255; break;
            case IMAGE_BGRA: dst[0] = src[2]; dst[1] = src[1]; dst[2] = src[0]; dst[3] = src[3]; break;
            default: break;
            }
        }
    }
    image_free(image);
    return ERR_OK;
}

#if VURIX_LGRPACK_PNG
ErrorCode load_png(RgbaPicture* picture, const char* path, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) {
        *error = png.message;
        return ERR_INVALID;
    }
    // Must be set before the size is computed and the pixels are read: the size macro depends on
    // it, and libpng converts to it.
    png.format = PNG_FORMAT_RGBA;
    picture->width = png.width;
    picture->height = png.height;
    picture->rgba.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, picture->rgba.data(), 0, nullptr)) {
        *error = png.message;
        png_image_free(&png);
        return ERR_INVALID;
    }
    return ERR_OK;
}
#endif

}  // namespace

ErrorCode rgba_picture_load(RgbaPicture* picture, const char* path, std::string* error) {
    *picture = RgbaPicture{};
    if (has_suffix_nocase(path, ".tga")) return load_tga(picture, path, error);
#if VURIX_LGRPACK_PNG
    if (has_suffix_nocase(path, ".png")) return load_png(picture, path, error);
    *error = "only .tga and .png pictures are read";
#else
    *error = "only .tga pictures are read (this build has no PNG support)";
#endif
    return ERR_UNSUPPORTED;
}
