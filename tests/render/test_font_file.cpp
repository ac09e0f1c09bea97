// The BMFont reader: fields of a well-formed file, glyph ids mapped to
// Windows-1252, every kind of damage refused with its code, and every cut
// of a file read without stepping outside it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "font_fixture.h"
#include "render/font.h"

namespace {

// Feeds font_parse with files assembled byte by byte and checks either the fields or the error
// code. parse() hands back a heap-held result whose destructor frees the pages, so a test may
// leave early through an ASSERT without leaking them. slot() finds the glyph of a Windows-1252
// byte in the parsed table. In the cases below, 0 means accepted, 1 data that stops too early, 5
// malformed content and 11 a control character glyph.
struct ParsedFont {
    Font font;
    ErrorCode result = 0;
    ~ParsedFont() { font_free_pages(&font); }
};

// Parses from an exactly-sized heap copy, so the sanitizers see any read
// past the end.
std::unique_ptr<ParsedFont> parse(const Bytes& bytes) {
    auto p = std::make_unique<ParsedFont>();
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    p->result = font_parse(&p->font, copy.get(), bytes.size());
    return p;
}

// The table starts at byte 32, so 'b' (98) is entry 66. A byte below 32 would wrap to a huge
// index.
const Glyph& slot(const Font& f, unsigned byte) { return f.glyphs[byte - 32]; }

TEST(FontFile, ReadsTheFieldsOfAWellFormedFile) {
    auto p = parse(sample_font().bytes());
    ASSERT_EQ(p->result, 0);
    const Font& f = p->font;
    EXPECT_EQ(f.line_height, 18);
    ASSERT_EQ(f.page_count, 2);
    EXPECT_STREQ(f.pages[0].file, "sample_0.tga");
    EXPECT_STREQ(f.pages[1].file, "sample_1.tga");
    // Parsing only records the page's file name; loading the image is a separate step.
    EXPECT_EQ(f.pages[0].loaded, 0);

    const Glyph& b = slot(f, 'b');
    EXPECT_EQ(b.present, 1);
    EXPECT_EQ(b.page, 0);
    EXPECT_EQ(b.x, 10);
    EXPECT_EQ(b.y, 2);
    EXPECT_EQ(b.width, 7);
    EXPECT_EQ(b.height, 12);
    EXPECT_EQ(b.xoffset, 1);
    EXPECT_EQ(b.yoffset, 1);
    EXPECT_EQ(b.xadvance, 9);

    const Glyph& euro = slot(f, 0x80);
    EXPECT_EQ(euro.present, 1) << "U+20AC lands on byte 0x80";
    EXPECT_EQ(euro.page, 1);
    EXPECT_EQ(euro.xoffset, -1);

    int present = 0;
    // Counting the flags over the whole table catches a glyph that landed in a slot it should not
    // have.
    for (const Glyph& g : f.glyphs) present += g.present;
    EXPECT_EQ(present, 4);
}

TEST(FontFile, SixteenBitFieldsAreSignExtendedExceptTheAdvance) {
    FontBytes f;
    // Read as signed 16-bit values, 0xFFFF is -1, 0x8000 is -32768 and 0xFFFE is -2. The advance
    // has the same bits as x but must stay 65535.
    f.common(10, 1).pages({"p.tga"}).chars({{'x', 0xFFFF, 0x8000, 0xFFFE, 3, -32768, -5, 0xFFFF, 0}});
    auto p = parse(f.bytes());
    ASSERT_EQ(p->result, 0);
    const Glyph& g = slot(p->font, 'x');
    EXPECT_EQ(g.x, -1);
    EXPECT_EQ(g.y, -32768);
    EXPECT_EQ(g.width, -2);
    EXPECT_EQ(g.xoffset, -32768);
    EXPECT_EQ(g.yoffset, -5);
    EXPECT_EQ(g.xadvance, 65535);
}

TEST(FontFile, GlyphIdsMapToWindows1252Bytes) {
    struct Case {
        uint32_t id;
        int byte;  // slot filled, or 0 for none
    };
    // U+0080 and U+009F fill nothing, because those bytes belong to U+20AC and U+0178. Of the five
    // bytes that Windows-1252 leaves undefined, 8D, 8F, 90 and 9D map to themselves while 81 is
    // left out.
    const Case cases[] = {
        {'A', 'A'},     {0x7F, 0x7F},   {0xA0, 0xA0},   {0xE9, 0xE9},   {0xFF, 0xFF},
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x2122, 0x99}, {0x0178, 0x9F}, {0x8D, 0x8D},
        {0x8F, 0x8F},   {0x90, 0x90},   {0x9D, 0x9D},   {0x81, 0},      {0x80, 0},
        {0x9F, 0},      {0x100, 0},     {0x4E00, 0},    {0x1F600, 0},   {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FontBytes f;
        f.common(10, 1).pages({"p.tga"}).chars({{c.id, 1, 1, 1, 1, 0, 0, 3, 0}});
        auto p = parse(f.bytes());
        // An id without a slot is ignored, not refused. That includes 0, although ids 10 and 0x1F
        // fail a file with code 11.
        ASSERT_EQ(p->result, 0);
        int filled = 0;
        for (int i = 0; i < FONT_GLYPH_SLOTS; ++i) {
            // Turns the table index back into a byte. The file has one record, so at most one slot
            // can match, and 0 remains if none does.
            if (p->font.glyphs[i].present) filled = i + 32;
        }
        EXPECT_EQ(filled, c.byte);
        EXPECT_EQ(font_byte_of_unicode(c.id), c.byte);
    }
    // Checks the reverse direction: each byte that has a code point must come back from it
    // unchanged, and a zero code point marks a byte without one.
    for (int b = 0; b < 256; ++b) {
        const uint32_t cp = font_unicode_of_byte(static_cast<uint8_t>(b));
        if (cp) {
            EXPECT_EQ(font_byte_of_unicode(cp), b) << b;
        }
    }
}

TEST(FontFile, RefusesDamageWithItsCode) {
    const CharRecord a = {'a', 0, 0, 4, 4, 0, 0, 5, 0};
    struct Case {
        const char* what;
        Bytes bytes;
        ErrorCode expected;
    };
    Bytes chars_tail = FontBytes::char_bytes({a});
    chars_tail.insert(chars_tail.end(), {1, 2, 3});  // a part record after the whole ones
    // The expected code tells which check fired. A common block of 14 bytes is one short and gives
    // 5, while a block that claims 15 bytes but holds 3 gives 1. In the last case the glyph's page
    // existed when its record was read, so page numbers have to be checked against the final page
    // count.
    const Case cases[] = {
        {"empty file", {}, 1},
        {"three bytes", {'B', 'M', 'F'}, 1},
        {"bad signature", FontBytes("BMG").common(10, 1).bytes(), 5},
        {"lower-case signature", FontBytes("bmf").bytes(), 5},
        {"version 2", FontBytes("BMF", 2).common(10, 1).bytes(), 5},
        {"version 4", FontBytes("BMF", 4).bytes(), 5},
        {"block type 0", FontBytes().block(0, {}).bytes(), 5},
        {"block type 6", FontBytes().common(10, 1).block(6, {1, 2}).bytes(), 5},
        {"block header cut short", [] { Bytes b = FontBytes().bytes(); b.insert(b.end(), {2, 15, 0}); return b; }(), 1},
        {"block larger than the file", FontBytes().block(2, {1, 2, 3}, 15).bytes(), 1},
        {"common block too small", FontBytes().block(2, Bytes(14, 0)).bytes(), 5},
        {"more pages than the file could name", FontBytes().common(10, 3).block(3, {'p', 0}).bytes(), 5},
        {"pages before common", FontBytes().pages({"p.tga"}).common(10, 1).bytes(), 5},
        {"page name unterminated", FontBytes().common(10, 2).block(3, {'p', 0, 'q'}).bytes(), 5},
        {"fewer page names than pages", FontBytes().common(10, 2).pages({"p.tga"}).bytes(), 5},
        {"control character glyph", FontBytes().common(10, 1).pages({"p"}).chars({a, {10, 0, 0, 1, 1, 0, 0, 1, 0}}).bytes(), 11},
        {"glyph U+001F", FontBytes().common(10, 1).pages({"p"}).chars({{0x1F, 0, 0, 1, 1, 0, 0, 1, 0}}).bytes(), 11},
        {"glyph on a missing page", FontBytes().common(10, 1).pages({"p"}).chars({{'a', 0, 0, 1, 1, 0, 0, 1, 1}}).bytes(), 5},
        {"glyphs without a common block", FontBytes().chars({a}).bytes(), 5},
        {"pages cleared by a later common", FontBytes().common(10, 1).pages({"p"}).chars({a}).common(10, 0).bytes(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = parse(c.bytes);
        EXPECT_EQ(p->result, c.expected);
        // The destructor of ParsedFont still calls font_free_pages on a refused font, so that
        // function has to accept null pages.
        EXPECT_EQ(p->font.pages, nullptr) << "a refused font keeps no pages";
        EXPECT_EQ(p->font.page_count, 0);
    }

    // Accepted oddities: a part record, sub-20-byte character blocks,
    // unused info and kerning content, and a repeated common block.
    const Case accepted[] = {
        {"part record after the last", FontBytes().common(10, 1).pages({"p"}).block(4, chars_tail).bytes(), 0},
        {"character block below 20 bytes", FontBytes().common(10, 1).block(4, Bytes(19, 0xFF)).bytes(), 0},
        {"garbage info block", FontBytes().block(1, {0xFF, 0xFF}).common(10, 0).bytes(), 0},
        {"garbage kerning block", FontBytes().block(5, {7}).bytes(), 0},
        {"common twice", FontBytes().common(10, 3).common(12, 1).pages({"p"}).chars({a}).bytes(), 0},
        {"no blocks at all", FontBytes().bytes(), 0},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.what);
        // The temporary result lives to the end of the statement, so it is still valid when its
        // code is read, and its pages are freed right after.
        EXPECT_EQ(parse(c.bytes)->result, 0);
    }
}

TEST(FontFile, LongPageNamesAreCutTo63Characters) {
    const std::string long_name(100, 'n');
    FontBytes f;
    // The first name has 100 characters, of which 63 are kept. The second shows that the reader
    // still found where the first one ended.
    f.common(10, 2).pages({long_name, "second.tga"});
    auto p = parse(f.bytes());
    ASSERT_EQ(p->result, 0);
    EXPECT_EQ(std::string(p->font.pages[0].file), std::string(63, 'n'));
    EXPECT_STREQ(p->font.pages[1].file, "second.tga") << "the rest of a long name is skipped, not read as the next";
}

TEST(FontFile, EveryCutOfAFileIsReadInsideItsBounds) {
    const FontBytes f = sample_font();
    const Bytes& whole = f.bytes();
    // Runs from the empty file up to and including the complete one.
    for (size_t n = 0; n <= whole.size(); ++n) {
        SCOPED_TRACE(n);
        auto p = parse(Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(n)));
        bool boundary = false;
        for (size_t b : f.boundaries()) boundary |= b == n;
        // Between blocks the file is whole so far, and anywhere else it ends
        // inside a field or a block; but right after the common block there
        // is no room left for the names of its two pages.
        const size_t common_end = f.boundaries()[2];
        // The sample names two pages, and each name needs at least its terminator. With 0 or 1
        // bytes left after the common block the page count is impossible, giving 5; with 2 left it
        // is possible, and the cut block header gives 1. This test comes before the boundary one
        // because common_end is itself a boundary.
        const ErrorCode expected = n == common_end || n == common_end + 1 ? 5 : boundary ? 0 : 1;
        EXPECT_EQ(p->result, expected);
    }
}

TEST(FontFile, ReparsingReplacesEverything) {
    Font font;
    Bytes first = sample_font().bytes();
    ASSERT_EQ(font_parse(&font, first.data(), first.size()), 0);
    FontBytes second;
    second.common(7, 1).pages({"other.tga"}).chars({{'z', 0, 0, 1, 1, 0, 0, 2, 0}});
    // Parses into the same object with no font_free_pages between, so the parser itself has to
    // drop the first file's pages and glyphs.
    ASSERT_EQ(font_parse(&font, second.bytes().data(), second.bytes().size()), 0);
    EXPECT_EQ(font.line_height, 7);
    EXPECT_EQ(font.page_count, 1);
    EXPECT_FALSE(slot(font, 'a').present);
    EXPECT_TRUE(slot(font, 'z').present);
    font_free_pages(&font);
    EXPECT_EQ(font.pages, nullptr);
}

TEST(FontFile, NameIsTheResourceNameCutAtTheLastDot) {
    struct Case {
        const char* resource;
        const char* name;
    };
    // Only the last dot counts, so a.b.fnt keeps its first one. The long name shows the limit: 26
    // letters and 5 digits make 31 characters.
    const Case cases[] = {
        {"tahoma16.fnt", "tahoma16"},
        {"a.b.fnt", "a.b"},
        {"noext", "noext"},
        {".fnt", ""},
        {"abcdefghijklmnopqrstuvwxyz0123456789.fnt", "abcdefghijklmnopqrstuvwxyz01234"},
    };
    for (const Case& c : cases) {
        char name[FONT_NAME_SIZE];
        font_name_from_resource(name, c.resource);
        EXPECT_STREQ(name, c.name) << c.resource;
    }
}

}  // namespace
