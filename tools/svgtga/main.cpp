// vurix-svgtga: renders an SVG picture into an uncompressed 32-bit TGA, the
// form the game reads its built-in pictures in. The build uses it to turn the
// readable sources of res/art/ into resources.
//
// The TGA is stored bottom row first (the standard TGA origin), which is the
// row order the game draws pack pictures in, and its pixels are BGRA with
// premultiplied alpha, as the renderer blends them.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: vurix-svgtga input.svg output.tga [width height]\n");
    return 2;
}

bool write_tga(const char* path, const unsigned char* data, int stride, int width, int height) {
    unsigned char header[18] = {};
    header[2] = 2;  // uncompressed true colour
    header[12] = static_cast<unsigned char>(width);
    header[13] = static_cast<unsigned char>(width >> 8);
    header[14] = static_cast<unsigned char>(height);
    header[15] = static_cast<unsigned char>(height >> 8);
    header[16] = 32;
    header[17] = 8;  // 8 alpha bits, origin bottom left
    std::vector<unsigned char> out(header, header + sizeof header);
    out.reserve(sizeof header + size_t(width) * size_t(height) * 4);
    // Cairo's ARGB32 is a native-endian word per pixel, premultiplied: on a
    // little-endian machine its bytes are already B, G, R, A.
    for (int y = height - 1; y >= 0; --y) {
        const unsigned char* row = data + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            uint32_t px;
            std::memcpy(&px, row + x * 4, 4);
            out.push_back(static_cast<unsigned char>(px));
            out.push_back(static_cast<unsigned char>(px >> 8));
            out.push_back(static_cast<unsigned char>(px >> 16));
            out.push_back(static_cast<unsigned char>(px >> 24));
        }
    }
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) return usage();
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(argv[1], &error);
    if (!handle) {
        std::fprintf(stderr, "vurix-svgtga: %s: %s\n", argv[1], error ? error->message : "cannot read");
        if (error) g_error_free(error);
        return 1;
    }
    int width = 0, height = 0;
    if (argc == 5) {
        width = std::atoi(argv[3]);
        height = std::atoi(argv[4]);
    } else {
        gdouble w = 0, h = 0;
        if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
            width = int(std::lround(w));
            height = int(std::lround(h));
        }
    }
    if (width < 1 || height < 1 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "vurix-svgtga: %s: give the picture a width and height of 1 to 4096 pixels\n", argv[1]);
        g_object_unref(handle);
        return 1;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport = {0, 0, double(width), double(height)};
    const bool rendered = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    int status = 0;
    if (!rendered) {
        std::fprintf(stderr, "vurix-svgtga: %s: %s\n", argv[1], error ? error->message : "cannot render");
        status = 1;
    } else if (!write_tga(argv[2], cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface),
                          width, height)) {
        std::fprintf(stderr, "vurix-svgtga: cannot write %s\n", argv[2]);
        status = 1;
    }
    if (error) g_error_free(error);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return status;
}
