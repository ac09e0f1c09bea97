// The fonts the build rasterises, read back the way the game reads them:
// from vurix.res through the resource registry, the font reader and the TGA
// reader. Skipped when the run directory has no archive yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/resources.h"
#include "base/stream.h"
#include "render/font_list.h"
#include "render/image_tga.h"

namespace fs = std::filesystem;

namespace {

// Keeps each page's pixels (BGRA) and size in place of a GL texture.
struct PageImages {
    // A loaded page with texture name n keeps its pixels in images[n - 1], so name 0, the value of
    // a reset texture, belongs to no slot.
    Image images[64];
    int count = 0;
    // Opens the page's resource and closes it again without decoding, so a page that can't be
    // opened is reported while the list loads, before any text asks for it.
    static ErrorCode check(void*, const FontPage* page) {
        Stream s;
        TRY(resource_open(&s, page->file));
        stream_close(&s);
        return ERR_OK;
    }
    static ErrorCode load(void* user, FontPage* page) {
        auto* self = static_cast<PageImages*>(user);
        if (self->count == 64) return ERR_CAPACITY;
        Stream s;
        TRY(resource_open(&s, page->file));
        Image& image = self->images[self->count];
        // The result is held in e so that the stream is closed on failure too; TRY returns only
        // after that.
        ErrorCode e = image_read_tga(image, s);
        stream_close(&s);
        TRY(e);
        // The count goes up only after a successful read, so a failed page uses up no slot. The
        // first page gets name 1 and sits in images[0].
        page->texture.name = static_cast<uint32_t>(++self->count);
        page->texture.width = image.width;
        page->texture.height = image.height;
        return ERR_OK;
    }
    static void release(void* user, FontPage* page) {
        // The name is needed to find the slot, so the image is freed before the texture is reset.
        // The count never goes down: 64 limits the successful loads of one fixture, not the pages
        // held at once.
        image_free(static_cast<PageImages*>(user)->images[page->texture.name - 1]);
        page->texture = Texture{};
    }
    // Valid only for a page that load has filled; name 0 has no image behind it.
    const Image& of(const FontPage& page) const { return images[page.texture.name - 1]; }
};

class GeneratedFonts : public ::testing::Test {
protected:
    fs::path old_cwd;
    Array<Font> fonts{};
    PageImages pages;
    FontPageLoader table{&pages, PageImages::check, PageImages::load, PageImages::release};

    void SetUp() override {
        // Skipping here leaves old_cwd empty, which tells TearDown, which still runs, that there
        // is nothing to undo.
        if (!fs::exists(fs::path(VURIX_RUN_DIR) / RES_ARCHIVE_FILE)) GTEST_SKIP() << "no vurix.res built yet";
        old_cwd = fs::current_path();
        // The archive is opened relative to the current directory, so the move comes before
        // resources_start.
        fs::current_path(VURIX_RUN_DIR);
        ASSERT_EQ(resources_start(), 0);
        ASSERT_EQ(fonts.init(16), 0);
        ASSERT_EQ(font_list_load(&fonts, table), 0);
    }
    void TearDown() override {
        if (old_cwd.empty()) return;
        // Clearing comes first because it goes through the fonts to release their loaded pages,
        // which needs the array still allocated.
        font_list_clear(&fonts, table);
        fonts.free();
        resources_stop();
        fs::current_path(old_cwd);
    }
    const Font* find(const char* name) const {
        for (const Font* f = fonts.begin(); f != fonts.end(); ++f) {
            // An exact match that gives null for a missing name, unlike font_list_find, which
            // falls back to the first font and would let the wrong font be tested.
            if (std::string(f->name) == name) return f;
        }
        return nullptr;
    }
};

const char* const kNames[] = {"terminus16", "tahoma16", "tahoma16b", "tahoma21b", "tahoma28b"};

TEST_F(GeneratedFonts, EveryFontCoversTheCodePageWithGlyphsOnItsPage) {
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        const Font* f = find(name);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->page_count, 1);
        const FontPage* ready = font_page_ready(*f, 0, table);
        ASSERT_NE(ready, nullptr);
        ASSERT_EQ(ready->loaded, 1);
        const Image& page = pages.of(*ready);
        ASSERT_EQ(page.type, IMAGE_GRAY8) << "one coverage byte a texel, as the font pages upload";

        // The coverage alone, one byte a texel; the sampler spreads it over
        // every channel (premultiplied white, checked by the drawing tests).
        EXPECT_EQ(page.pixel_bytes, uint64_t(page.width) * page.height);

        // Starts after the space, which has no ink to count and is checked by its advance at the
        // end.
        for (int byte = 33; byte < 256; ++byte) {
            if (byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D ||
                byte == 0xA0 || byte == 0xAD) {
                continue;  // no picture, or a blank one
            }
            const Glyph* g = font_glyph(*f, static_cast<uint8_t>(byte));
            ASSERT_NE(g, nullptr) << "byte " << byte;
            ASSERT_GT(g->width, 0) << "byte " << byte;
            ASSERT_GT(g->height, 0) << "byte " << byte;
            // These bounds are fatal checks because the ink loop below indexes the page's pixels
            // with the same numbers.
            ASSERT_LE(uint32_t(g->x + g->width), page.width);
            ASSERT_LE(uint32_t(g->y + g->height), page.height);
            ASSERT_GE(g->x, 0);
            ASSERT_GE(g->y, 0);
            EXPECT_GT(g->xadvance, 0);
            EXPECT_GE(g->yoffset, 0) << "byte " << byte << " reaches above the line";
            // Two rows of overhang are allowed: with a line height of 16, an offset of 5 and a
            // height of 13 reach 18 and pass, while 19 fails.
            EXPECT_LE(g->yoffset + g->height, f->line_height + 2) << "byte " << byte;
            int ink = 0;
            for (int y = 0; y < g->height; ++y) {
                // Each comparison adds 0 or 1, so ink counts the texels with any coverage. On a
                // page 256 wide, texel (1, 3) of a glyph at (10, 2) is byte (2 + 3) * 256 + 10 + 1
                // = 1291.
                for (int x = 0; x < g->width; ++x) ink += page.pixels[(g->y + y) * page.width + g->x + x] > 0;
            }
            EXPECT_GT(ink, 0) << "byte " << byte << " is blank";
        }
        EXPECT_GT(text_width(" ", *f), 0) << "the space advances";
    }
}

TEST_F(GeneratedFonts, SizesAndShapesAreWhatTheSettingsExpect) {
    const Font* console = find("terminus16");
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->line_height, 16);
    // The table also has entries for bytes without a glyph, so only those marked present are held
    // to the fixed advance.
    for (const Glyph& g : console->glyphs) {
        if (g.present) {
            EXPECT_EQ(g.xadvance, 8) << "the console font is monospace";
        }
    }
    const Font* regular = find("tahoma16");
    const Font* bold = find("tahoma16b");
    const Font* menu = find("tahoma21b");
    const Font* title = find("tahoma28b");
    // Fatal, since all four pointers are dereferenced below.
    ASSERT_TRUE(regular && bold && menu && title);
    EXPECT_GE(regular->line_height, 15);
    EXPECT_LE(regular->line_height, 18);
    EXPECT_EQ(regular->line_height, bold->line_height);
    EXPECT_LT(bold->line_height, menu->line_height);
    EXPECT_LT(menu->line_height, title->line_height);
    const char* sample = "Level 12: 01:23,45";
    EXPECT_LT(text_width(sample, *regular), text_width(sample, *bold));
    EXPECT_LT(text_width("iiii", *regular), text_width("WWWW", *regular)) << "proportional";
}

}  // namespace
