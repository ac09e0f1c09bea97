// Measuring and placing text: which bytes count, where aligned text starts
// and where each glyph quad goes.
#include <gtest/gtest.h>

#include <vector>

#include "font_fixture.h"
#include "render/font.h"

namespace {

class FontText : public ::testing::Test {
protected:
    void SetUp() override {
        const Bytes b = sample_font().bytes();  // 'a' 8, 'b' 9, ' ' 4, euro 9; a kerning pair a-b
        ASSERT_EQ(font_parse(&font, b.data(), b.size()), 0);
    }
    void TearDown() override { font_free_pages(&font); }
    Font font;
};

TEST_F(FontText, WidthSumsTheAdvancesOfPresentGlyphsOnly) {
    struct Case {
        const char* text;
        int32_t width;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 8},
        {"ab", 17},  // the kerning pair changes nothing
        {"a b", 21},
        {"a\tb", 17},      // control bytes count nothing
        {"a\nb\x1f", 17},  //
        {"aXb", 17},       // no glyph for X
        {"\x80", 9},       // the euro sign, a byte above 127
        {"\x81\xff", 0},   // bytes the font lacks
    };
    for (const Case& c : cases) EXPECT_EQ(text_width(c.text, font), c.width) << '"' << c.text << '"';
}

TEST_F(FontText, AlignedTextStartsLeftOfThePosition) {
    EXPECT_EQ(text_start_x(100, 7, 0), 100);
    EXPECT_EQ(text_start_x(100, 7, TEXT_ALIGN_RIGHT), 93);
    EXPECT_EQ(text_start_x(100, 7, TEXT_ALIGN_CENTRE), 97) << "half the width, rounded toward zero";
    EXPECT_EQ(text_start_x(-100, 7, TEXT_ALIGN_CENTRE), -103);
    EXPECT_EQ(text_start_x(100, 7, TEXT_ALIGN_RIGHT | TEXT_ALIGN_CENTRE), 93) << "right alignment wins";
    EXPECT_EQ(text_start_x(100, 0, TEXT_ALIGN_CENTRE), 100);
}

TEST_F(FontText, GlyphQuadsFollowThePenWithoutGapsForSkippedBytes) {
    struct Placed {
        int32_t quad_x, pen_x, width;
    };
    std::vector<Placed> got;
    const int32_t end = text_each_glyph("a\tb\x80", font, 50, [&](const Glyph& g, int32_t qx, int32_t pen) {
        got.push_back({qx, pen, g.width});
    });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].pen_x, 50);
    EXPECT_EQ(got[0].quad_x, 50);  // 'a' has no x offset
    EXPECT_EQ(got[1].pen_x, 58);   // the tab leaves no gap
    EXPECT_EQ(got[1].quad_x, 59);  // 'b' is offset by 1
    EXPECT_EQ(got[2].pen_x, 67);
    EXPECT_EQ(got[2].quad_x, 66);  // the euro sign is offset by -1
    EXPECT_EQ(end, 76);
    EXPECT_EQ(end - 50, text_width("a\tb\x80", font)) << "drawing advances by the measured width";
}

}  // namespace
