// The font list: every ".fnt" resource in resource order, fonts that fail
// dropped with a message, look-up by name, pages loaded on first use only and
// released exactly once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "base/archive.h"
#include "base/log.h"
#include "base/resources.h"
#include "font_fixture.h"
#include "render/font_list.h"

namespace fs = std::filesystem;

namespace {

// Page "textures" that only count: a page whose file is listed in `missing`
// fails the check, one listed in `fail` refuses to load.
struct FakePages {
    // Each list keeps call order. A page enters checked even when the check fails, but enters
    // loaded only when the load succeeds.
    std::vector<std::string> checked, loaded, released;
    // Maps a page's file name to the error its callback should return; a file not listed succeeds.
    std::map<std::string, ErrorCode> missing, fail;
    static ErrorCode check(void* user, const FontPage* page) {
        auto* self = static_cast<FakePages*>(user);
        self->checked.push_back(page->file);
        auto it = self->missing.find(page->file);
        return it != self->missing.end() ? it->second : ERR_OK;
    }
    static ErrorCode load(void* user, FontPage* page) {
        auto* self = static_cast<FakePages*>(user);
        auto it = self->fail.find(page->file);
        // Returns before the page is recorded or its texture touched, so the width stays 0 after a
        // refused load.
        if (it != self->fail.end()) return it->second;
        self->loaded.push_back(page->file);
        page->texture.width = 64;
        return ERR_OK;
    }
    static void release(void* user, FontPage* page) {
        static_cast<FakePages*>(user)->released.push_back(page->file);
        page->texture = Texture{};
    }
    // The table points back at this object and holds no state of its own, so a fresh one for each
    // call works as well as a shared one.
    FontPageLoader table() { return {this, check, load, release}; }
};

// Builds the smallest useful font: one 4x4 glyph for 'a' with an advance of 5, on page 0. Tests
// give each font its own line height and use it to tell which font a look-up returned.
Bytes font_with_pages(uint16_t line_height, const std::vector<std::string>& pages) {
    FontBytes f;
    f.info().common(line_height, static_cast<uint16_t>(pages.size())).pages(pages).chars({{'a', 0, 0, 4, 4, 0, 0, 5, 0}});
    return f.bytes();
}

class FontList : public ::testing::Test {
protected:
    ScratchDir scratch;
    fs::path root, old_cwd;
    std::string log_text;
    Array<Font> fonts{};
    FakePages pages;

    // Messages are joined without a separator, so the expected texts carry the newline that ends
    // each message.
    static void collect(void* user, const char* text) { *static_cast<std::string*>(user) += text; }

    void SetUp() override {
        ASSERT_FALSE(scratch.path.empty());
        root = scratch.path;
        old_cwd = fs::current_path();
        fs::current_path(root);
        ASSERT_EQ(log_init(), 0);
        // Registered before any font loads, so the tests can compare the whole error output,
        // including that there is none.
        ASSERT_EQ(log_add_callback(LOG_ERROR, collect, &log_text), 0);
        ASSERT_EQ(fonts.init(16), 0);
    }
    void TearDown() override {
        // Some tests have already cleared the list; this second clear then finds it empty.
        font_list_clear(&fonts, pages.table());
        fonts.free();
        resources_stop();
        log_free();
        fs::current_path(old_cwd);
    }
    // Resources in archive order, which is the order the list keeps.
    void archive(const std::vector<std::pair<std::string, Bytes>>& entries) {
        ResArchive a;
        // A fatal check here leaves only this helper, not the test that called it.
        ASSERT_EQ(resarchive_init(&a), 0);
        for (const auto& [name, bytes] : entries) {
            ASSERT_EQ(resarchive_add(&a, name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        }
        // Written to the current directory, which is the scratch root, and only then are resources
        // started, so that they find it.
        ASSERT_EQ(resarchive_write_file(&a, RES_ARCHIVE_FILE, 0), 0);
        resarchive_free(&a);
        ASSERT_EQ(resources_start(), 0);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Font* f = fonts.begin(); f != fonts.end(); ++f) out.push_back(f->name);
        return out;
    }
};

TEST_F(FontList, LoadsEveryFontInResourceOrderAndFindsThemByName) {
    archive({
        {"zeta.fnt", font_with_pages(11, {"zeta_0.tga"})},
        {"readme.txt", {'x'}},
        {"Alpha.FNT", font_with_pages(12, {"alpha_0.tga", "alpha_1.tga"})},
        {"x.y.fnt", font_with_pages(13, {"xy.tga"})},
    });
    ASSERT_EQ(font_list_load(&fonts, pages.table()), 0);
    // The text file is passed over, the extension matches in any case, and only the last extension
    // is cut, so "x.y.fnt" becomes "x.y". The order is that of the archive, not the alphabet.
    EXPECT_EQ(names(), (std::vector<std::string>{"zeta", "Alpha", "x.y"}));
    // Loading the list checks every page of each font, not just the first.
    EXPECT_EQ(pages.checked, (std::vector<std::string>{"zeta_0.tga", "alpha_0.tga", "alpha_1.tga", "xy.tga"}));
    EXPECT_TRUE(pages.loaded.empty()) << "no page is loaded before text draws from it";
    const Font& alpha = font_list_find(fonts, "alpha");
    EXPECT_EQ(alpha.line_height, 12) << "names compare in any case";
    EXPECT_EQ(alpha.pages[1].loaded, 0);
    const FontPage* page = font_page_ready(alpha, 1, pages.table());
    // The result points into the font's own page array, so the loaded state is visible through
    // alpha as well.
    ASSERT_EQ(page, &alpha.pages[1]);
    EXPECT_EQ(page->loaded, 1);
    EXPECT_EQ(page->texture.width, 64u);
    EXPECT_EQ(font_page_ready(alpha, 1, pages.table()), page);
    EXPECT_EQ(pages.loaded, (std::vector<std::string>{"alpha_1.tga"})) << "loaded once, and only the page asked for";
    EXPECT_EQ(font_page_ready(alpha, 2, pages.table()), nullptr) << "a page the font does not have";
    EXPECT_EQ(font_page_ready(alpha, -1, pages.table()), nullptr);
    EXPECT_EQ(font_list_find(fonts, "X.Y").line_height, 13);
    EXPECT_EQ(log_text, "");

    // The comparison is by address, so it proves the list's own first entry is returned and not a
    // copy.
    EXPECT_EQ(&font_list_find(fonts, "tahoma16"), fonts.begin()) << "a missing name gets the first font";
    EXPECT_EQ(log_text, "Couldn't find font: \"tahoma16\"\n");

    font_list_clear(&fonts, pages.table());
    EXPECT_EQ(fonts.size(), 0u);
    // Of the four pages checked only alpha_1.tga was loaded, so it alone is released.
    EXPECT_EQ(pages.released, pages.loaded);
}

TEST_F(FontList, APageThatFailsToLoadIsLoggedOnceAndDrawsNothing) {
    archive({{"one.fnt", font_with_pages(10, {"bad.tga", "good.tga"})}});
    pages.fail["bad.tga"] = ERR_INVALID;
    ASSERT_EQ(font_list_load(&fonts, pages.table()), 0);
    const Font& f = font_list_find(fonts, "one");
    // The first call tries the load and stores -1; the later calls see that mark and neither retry
    // nor log, which is why one message is expected after three calls.
    for (int i = 0; i < 3; ++i) {
        const FontPage* bad = font_page_ready(f, 0, pages.table());
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->loaded, -1);
        EXPECT_EQ(bad->texture.width, 0u) << "an empty texture, which text_draw skips";
    }
    EXPECT_EQ(log_text, "Failed to load font page: \"bad.tga\"\n");
    EXPECT_EQ(font_page_ready(f, 1, pages.table())->loaded, 1) << "the font's other pages still load";
    font_list_clear(&fonts, pages.table());
    EXPECT_EQ(pages.released, (std::vector<std::string>{"good.tga"})) << "a failed page is not released";
}

TEST_F(FontList, FontsThatFailAreDroppedWithTheirPagesAndTheScanGoesOn) {
    // The only glyph is for byte 10, a newline; the font is dropped although its page would pass
    // the check.
    FontBytes control;
    control.common(10, 1).pages({"c.tga"}).chars({{10, 0, 0, 1, 1, 0, 0, 1, 0}});
    archive({
        {"control.fnt", control.bytes()},
        {"good.fnt", font_with_pages(14, {"good.tga"})},
        {"broken.fnt", {'B', 'M', 'F', 2}},
        {"second_page.fnt", font_with_pages(15, {"ok.tga", "missing.tga"})},
        {"last.fnt", font_with_pages(16, {"last.tga"})},
    });
    // The first page of second_page.fnt passes and the second fails, and one bad page is enough to
    // drop the whole font.
    pages.missing["missing.tga"] = ERR_NOT_FOUND;
    ASSERT_EQ(font_list_load(&fonts, pages.table()), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"good", "last"}));
    EXPECT_EQ(log_text,
              "Failed to create font: \"control.fnt\"\n"
              "Failed to create font: \"broken.fnt\"\n"
              "Failed to create font: \"second_page.fnt\"\n");
    EXPECT_TRUE(pages.loaded.empty()) << "a missing page is found by the check, before anything loads";
    EXPECT_TRUE(pages.released.empty());
    // "last" comes after three dropped fonts, so its line height of 16 shows that no neighbour's
    // data ended up in its entry.
    EXPECT_EQ(font_list_find(fonts, "last").line_height, 16) << "the survivors kept their own data";
}

TEST_F(FontList, NoFontAtAllFailsStartUp) {
    archive({{"only.fnt", {'n', 'o', 'p', 'e'}}, {"other.tga", {0}}});
    // Unlike a single bad font, an empty list is an error for the caller, reported after the
    // message for each font that failed.
    EXPECT_EQ(font_list_load(&fonts, pages.table()), 1);
    EXPECT_EQ(fonts.size(), 0u);
    EXPECT_EQ(log_text, "Failed to create font: \"only.fnt\"\nNo fonts found\n");
    // The look-up must return a reference even with no first font to fall back on; its zero line
    // height and text width make it harmless to measure with.
    const Font& none = font_list_find(fonts, "anything");
    EXPECT_EQ(none.line_height, 0) << "an empty stand-in, never a dangling reference";
    EXPECT_EQ(text_width("abc", none), 0);
}

TEST_F(FontList, LooseFontFilesAreReadToo) {
    fs::create_directory("res");
    const Bytes b = font_with_pages(9, {"loose.tga"});
    std::ofstream("res/loose.fnt", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    std::ofstream("res/huge.fnt", std::ios::binary) << std::string(FONT_FILE_LIMIT + 1, 'x');
    // There is no archive in this test, so starting resources must succeed with the res directory
    // alone.
    ASSERT_EQ(resources_start(), 0);
    ASSERT_EQ(font_list_load(&fonts, pages.table()), 0);
    // One good font and one message are expected, so the result doesn't depend on which of the two
    // files is listed first.
    EXPECT_EQ(names(), (std::vector<std::string>{"loose"}));
    EXPECT_EQ(log_text, "Failed to create font: \"huge.fnt\"\n") << "a file too big to be a font is not read";
}

}  // namespace
