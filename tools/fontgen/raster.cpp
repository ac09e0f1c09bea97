// FreeType does the rasterising; this file picks the size, walks the code
// page and turns FreeType's bitmaps (grey or one bit per pixel) into plain
// coverage rows.
#include "raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>

#include "render/font.h"

namespace {

// Ends the library on every return path of raster_face; a null lib means that FreeType never
// started and there is nothing to release.
struct FtLibrary {
    FT_Library lib = nullptr;
    ~FtLibrary() { if (lib) FT_Done_FreeType(lib); }
};
struct FtFace {
    FT_Face face = nullptr;
    ~FtFace() { if (face) FT_Done_Face(face); }
};

// FreeType gives these metrics in 1/64 pixel. 65 units are 2 pixels rounded up but 1 rounded to
// nearest.
int ceil_pixels(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }
int round_pixels(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

// An outline face can be set to the requested size directly, with width 0 meaning the same as the
// height. A bitmap face has only its stored strikes, so one must match the height exactly; nothing
// is scaled.
bool select_size(FT_Face face, int size, std::string* error) {
    if (FT_IS_SCALABLE(face)) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
            *error = "cannot set the pixel size";
            return false;
        }
        return true;
    }
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        if (face->available_sizes[i].height == size) {
            if (FT_Select_Size(face, i) != 0) break;
            return true;
        }
    }
    *error = "the face has no bitmap strike of " + std::to_string(size) + " pixels";
    return false;
}

void copy_coverage(const FT_Bitmap& bm, GlyphImage* g) {
    g->width = static_cast<int>(bm.width);
    g->height = static_cast<int>(bm.rows);
    g->coverage.assign(static_cast<size_t>(g->width) * g->height, 0);
    // A row in FreeType's buffer can be longer than its pixels need, so the source advances by
    // pitch while the output rows are packed at exactly width bytes.
    const int pitch = std::abs(bm.pitch);
    for (int y = 0; y < g->height; ++y) {
        // A negative pitch means the rows are stored bottom first.
        const int row = bm.pitch < 0 ? g->height - 1 - y : y;
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(row) * pitch;
        uint8_t* dst = &g->coverage[static_cast<size_t>(y) * g->width];
        for (int x = 0; x < g->width; ++x) {
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                // One-bit rows hold eight pixels per byte with the leftmost in the highest bit: x
                // = 10 tests mask 0x20 in src[1].
                dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            } else {
                dst[x] = src[x];
            }
        }
    }
}

}  // namespace

bool raster_face(const char* path, int size, RasterFace* out, std::string* error) {
    FtLibrary ft;
    if (FT_Init_FreeType(&ft.lib) != 0) {
        *error = "FreeType did not start";
        return false;
    }
    // Declared after ft so that it is destroyed first. FT_Done_FreeType also frees the library's
    // faces, so in the other order FT_Done_Face would be given a face already gone.
    FtFace face;
    if (FT_New_Face(ft.lib, path, 0, &face.face) != 0) {
        *error = std::string("cannot open the face ") + path;
        return false;
    }
    FT_Face f = face.face;
    // Up to this point a failure leaves out untouched; a glyph that fails later leaves it partly
    // filled.
    if (!select_size(f, size, error)) return false;

    *out = RasterFace{};
    // family_name may be null, which a std::string cannot be assigned from.
    out->family = f->family_name ? f->family_name : "";
    out->bold = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    out->italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    out->smooth = FT_IS_SCALABLE(f);
    out->size = size;
    const FT_Size_Metrics& m = f->size->metrics;
    out->base = ceil_pixels(m.ascender);
    out->line_height = ceil_pixels(m.height);
    // Makes the line at least as tall as ascent plus descent; the descender is negative below the
    // baseline. With base 12 and a descender of -200 units, rounded to -3, a height of 14 is
    // raised to 15.
    if (out->line_height < out->base - round_pixels(m.descender)) {
        out->line_height = out->base - round_pixels(m.descender);
    }

    // Outline faces are rendered in grey and strikes in one bit per pixel; copy_coverage turns
    // either into bytes.
    const FT_Int32 flags = FT_LOAD_RENDER | (out->smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    for (int byte = FONT_FIRST_BYTE; byte < 256; ++byte) {
        if (byte == 0x7F) continue;  // DEL has no picture
        const uint32_t cp = font_unicode_of_byte(static_cast<uint8_t>(byte));
        if (cp == 0) continue;
        const FT_UInt index = FT_Get_Char_Index(f, cp);
        if (index == 0) continue;  // the face lacks it: the game skips the byte
        if (FT_Load_Glyph(f, index, flags) != 0) {
            *error = "cannot render U+" + std::to_string(cp);
            return false;
        }
        // The slot belongs to the face and is overwritten by the next FT_Load_Glyph, so the bitmap
        // must be copied out within this pass.
        const FT_GlyphSlot slot = f->glyph;
        GlyphImage g;
        g.byte = static_cast<uint8_t>(byte);
        g.code_point = cp;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = round_pixels(slot->advance.x);
        copy_coverage(slot->bitmap, &g);
        out->glyphs.push_back(std::move(g));
    }
    return true;
}
