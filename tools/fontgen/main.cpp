// vurix-fontgen: makes the game's bitmap fonts from the faces named in a
// list (BMFont binary files with one TGA page each), shows how a font sets a
// line of text by composing it on the CPU from the written files, and draws
// the navigator's markers, which the font manager loads with the fonts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "atlas.h"
#include "bmfont_write.h"
#include "face_list.h"
#include "raster.h"
#include "render/font.h"
#include "tga.h"

namespace {

const char kUsage[] =
    "usage: vurix-fontgen LIST OUTDIR\n"
    "       vurix-fontgen --preview FONT.fnt OUT.tga [--scale N] TEXT...\n"
    "       vurix-fontgen --marker WIDTH OUT.tga\n";

// Replaces what `bytes` held. Binary mode keeps fonts and pages free of line-end translation, and
// an empty file succeeds with no bytes.
bool read_file(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Rasterises, packs and writes one entry. The atlas keeps pointers into face.glyphs, so `face`
// must stay alive and unchanged until bmfont_encode has run.
bool make_font(const FaceEntry& entry, const std::string& out_dir) {
    std::string error;
    RasterFace face;
    Atlas atlas;
    if (!raster_face(entry.face.c_str(), entry.size, &face, &error) || !atlas_pack(face, &atlas, &error)) {
        std::fprintf(stderr, "vurix-fontgen: %s: %s\n", entry.name.c_str(), error.c_str());
        return false;
    }
    // The font stores this bare name without a folder, and preview looks for the page beside the
    // .fnt, so the two files must be moved together.
    const std::string page = entry.name + "_0.tga";
    if (!write_file(out_dir + "/" + entry.name + ".fnt", bmfont_encode(face, atlas, page)) ||
        !write_file(out_dir + "/" + page, tga_encode_coverage8(atlas.width, atlas.height, atlas.coverage))) {
        std::fprintf(stderr, "vurix-fontgen: cannot write %s into %s\n", entry.name.c_str(), out_dir.c_str());
        return false;
    }
    std::printf("%s: %s %d px, line %d, %zu glyphs, page %dx%d\n", entry.name.c_str(), face.family.c_str(),
                entry.size, face.line_height, face.glyphs.size(), atlas.width, atlas.height);
    return true;
}

int generate(const char* list_path, const std::string& out_dir) {
    std::vector<uint8_t> bytes;
    if (!read_file(list_path, &bytes)) {
        std::fprintf(stderr, "vurix-fontgen: cannot read %s\n", list_path);
        return 1;
    }
    std::vector<FaceEntry> entries;
    std::string error;
    if (!face_list_parse(std::string(bytes.begin(), bytes.end()), &entries, &error)) {
        std::fprintf(stderr, "vurix-fontgen: %s: %s\n", list_path, error.c_str());
        return 1;
    }
    for (const FaceEntry& e : entries) {
        // The first entry that fails ends the run; fonts already written for earlier entries stay
        // in the folder.
        if (!make_font(e, out_dir)) return 1;
    }
    return 0;
}

// UTF-8 from the command line to the game's single-byte text; characters
// the code page lacks become '?'.
std::string to_cp1252(const char* utf8) {
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t cp = *p++;
        int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        // Strips the length marker from the lead byte, keeping 5, 4 or 3 bits. For the euro sign,
        // E2 82 AC, `more` is 2 and E2 leaves 2; the trailing bytes then take it through 0x82 to
        // 0x20AC.
        if (more) cp &= 0x3Fu >> more;
        // The terminating zero is not a continuation byte, so a sequence cut short by the end of
        // the text stops here with `more` above 0 and becomes '?'.
        for (; more && (*p & 0xC0) == 0x80; --more) cp = (cp << 6) | (*p++ & 0x3F);
        uint8_t b = more ? 0 : font_byte_of_unicode(cp);
        out.push_back(b ? static_cast<char>(b) : '?');
    }
    return out;
}

// Works in three steps: load the font and its pages, blend the glyphs into a grey picture with one
// line per text argument, then enlarge that picture and write it.
int preview(int argc, char** argv) {
    if (argc < 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string fnt_path = argv[2];
    const std::string out_path = argv[3];
    int scale = 1;
    int first_text = 4;
    // --scale counts as an option only when a value and at least one text argument follow it. A
    // value outside 1..16, or one that is not a number, falls back to 1.
    if (std::strcmp(argv[4], "--scale") == 0 && argc > 6) {
        scale = std::atoi(argv[5]);
        first_text = 6;
        if (scale < 1 || scale > 16) scale = 1;
    }

    std::vector<uint8_t> bytes;
    if (!read_file(fnt_path, &bytes)) {
        std::fprintf(stderr, "vurix-fontgen: cannot read %s\n", fnt_path.c_str());
        return 1;
    }
    Font font;
    ErrorCode e = font_parse(&font, bytes.data(), bytes.size());
    if (e > 0) {
        std::fprintf(stderr, "vurix-fontgen: %s is not a usable font (%d)\n", fnt_path.c_str(), e);
        return 1;
    }
    const std::string dir = fnt_path.find('/') == std::string::npos
                                ? std::string(".")
                                : fnt_path.substr(0, fnt_path.rfind('/'));
    struct Page {
        int width = 0, height = 0;
        std::vector<uint8_t> alpha;
    };
    std::vector<Page> pages(static_cast<size_t>(font.page_count));
    for (int i = 0; i < font.page_count; ++i) {
        std::string error;
        std::vector<uint8_t> tga;
        if (!read_file(dir + "/" + font.pages[i].file, &tga) ||
            !tga_decode_alpha(tga, &pages[i].width, &pages[i].height, &pages[i].alpha, &error)) {
            std::fprintf(stderr, "vurix-fontgen: page %s: %s\n", font.pages[i].file, error.c_str());
            // The font's pages have to be released on this early way out too, not only after the
            // drawing.
            font_free_pages(&font);
            return 1;
        }
    }

    std::vector<std::string> lines;
    int width = 0;
    // All lines are converted and measured first, because the widest one sets the picture's width
    // and so the size of the buffer.
    for (int i = first_text; i < argc; ++i) {
        lines.push_back(to_cp1252(argv[i]));
        width = std::max(width, text_width(lines.back().c_str(), font));
    }
    const int margin = 4;
    const int w = width + 2 * margin;
    const int h = static_cast<int>(lines.size()) * font.line_height + 2 * margin;
    const uint8_t background = 40;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h, background);
    for (size_t l = 0; l < lines.size(); ++l) {
        const int top = margin + static_cast<int>(l) * font.line_height;
        // The callback's last argument goes unused: the row comes from the top of the line plus
        // the glyph's yoffset.
        text_each_glyph(lines[l].c_str(), font, margin, [&](const Glyph& g, int32_t qx, int32_t) {
            const Page& page = pages[static_cast<size_t>(g.page)];
            for (int y = 0; y < g.height; ++y) {
                for (int x = 0; x < g.width; ++x) {
                    const int sx = g.x + x, sy = g.y + y, dx = qx + x, dy = top + g.yoffset + y;
                    // Source and target are checked for each pixel, so a glyph that reaches past
                    // its page or the picture is clipped instead of indexing outside the buffers.
                    if (sx < 0 || sy < 0 || sx >= page.width || sy >= page.height) continue;
                    if (dx < 0 || dy < 0 || dx >= w || dy >= h) continue;
                    const int a = page.alpha[static_cast<size_t>(sy) * page.width + sx];
                    uint8_t& d = grey[static_cast<size_t>(dy) * w + dx];
                    // Premultiplied white over grey: the coverage is added whole and the old value
                    // is scaled by what remains. With a = 128 over 40 this is 128 + (40 * 127 +
                    // 127) / 255 = 128 + 20 = 148. The sum cannot pass 255, and a = 0 leaves the
                    // pixel as it was.
                    d = static_cast<uint8_t>(a + (d * (255 - a) + 127) / 255);
                }
            }
        });
    }
    font_free_pages(&font);

    std::vector<uint8_t> scaled(static_cast<size_t>(w) * scale * h * scale);
    for (int y = 0; y < h * scale; ++y) {
        for (int x = 0; x < w * scale; ++x) {
            // Enlarges by repeating pixels: at scale 3 the integer division sends output columns 3
            // to 5 to source column 1.
            scaled[static_cast<size_t>(y) * w * scale + x] = grey[static_cast<size_t>(y / scale) * w + x / scale];
        }
    }
    if (!write_file(out_path, tga_encode_grey(w * scale, h * scale, scaled))) {
        std::fprintf(stderr, "vurix-fontgen: cannot write %s\n", out_path.c_str());
        return 1;
    }
    return 0;
}

// The navigator's object markers: a white disc filling a square of the given
// width, its edge pixels covered in proportion (4x4 samples per pixel).
int marker(const char* width_text, const char* out_path) {
    const int w = std::atoi(width_text);
    // A width that is not a number reads as 0 and is refused here as well.
    if (w < 1 || w > 64) {
        std::fprintf(stderr, "vurix-fontgen: bad marker width \"%s\"\n", width_text);
        return 2;
    }
    std::vector<uint8_t> coverage(static_cast<size_t>(w) * w);
    const double r = w / 2.0;
    for (int y = 0; y < w; ++y) {
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in each
                    // direction, taken relative to the disc's centre at (r, r).
                    const double dx = x + (sx + 0.5) / 4 - r, dy = y + (sy + 0.5) / 4 - r;
                    inside += dx * dx + dy * dy <= r * r;
                }
            }
            // Scales 0..16 samples to 0..255 with rounding; 16 gives 4088 / 16 = 255. At width 1
            // the four corner samples miss the disc, which leaves 12 and a coverage of 191.
            coverage[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((inside * 255 + 8) / 16);
        }
    }
    if (!write_file(out_path, tga_encode_coverage(w, w, coverage))) {
        std::fprintf(stderr, "vurix-fontgen: cannot write %s\n", out_path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--preview") == 0) return preview(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--marker") == 0) return marker(argv[2], argv[3]);
    // The leading dash is refused so that an unknown option, or --marker with one argument, ends
    // in the usage text instead of being opened as a list.
    if (argc != 3 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return generate(argv[1], argv[2]);
}
