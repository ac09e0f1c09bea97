// Labels: fitting a text to a width with an ellipsis or by its tail, where
// each alignment puts the text, and the redraw that erases only the last
// text's rectangle and does nothing when nothing changed.
#include <gtest/gtest.h>

#include "ui/widget_label.h"
#include "widget_fixture.h"

namespace {

using widget_test::font;
using widget_test::projection;
using widget_test::Recorder;

// Every glyph is 8 wide except "." and "i" (4), so "..." is 12.
TEST(TextFit, EllipsisByTable) {
    struct Case {
        const char* text;
        int32_t limit;
        const char* fitted;
    } cases[] = {
        {"abc", 24, "abc"},           // fits exactly
        {"abc", 100, "abc"},
        {"abcdef", 11, ""},           // narrower than "..."
        {"abcdef", 12, "..."},        // room for "..." and nothing else
        {"abcdef", 19, "..."},
        {"abcdef", 20, "a..."},       // "..." plus the first character
        {"abcdef", 47, "abcd..."},
        {"ab...", 39, "ab..."},       // 8 + 8 + 12 = 28: fits
        {"iiiiiiiiii", 39, "iiiiii..."},  // narrow glyphs: 12 + 7 x 4 = 40 > 39 at the 7th
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.limit));
        char out[LABEL_TEXT_SIZE];
        text_fit_ellipsis(out, sizeof out, c.text, c.limit, font());
        EXPECT_STREQ(out, c.fitted);
    }
}

TEST(TextFit, TailByTable) {
    struct Case {
        const char* text;
        int32_t limit;
        const char* tail;
    } cases[] = {
        {"abcdef", 48, "abcdef"}, {"abcdef", 47, "bcdef"}, {"abcdef", 16, "ef"},
        {"abcdef", 7, ""},        {"abc.i", 16, "c.i"},    {"", 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.limit));
        EXPECT_STREQ(text_fit_tail(c.text, c.limit, font()), c.tail);
    }
}

TEST(Label, SetTextFitsToTheWidthAndKeepsAt255Characters) {
    Label label;
    label_init(label, 0, 0, 20, widget_test::style());
    label_set_text(label, "abcdef");
    EXPECT_STREQ(label.text, "a...");
    label_set_width(label, -1);
    const std::string longer(300, 'x');
    label_set_text(label, longer.c_str());
    EXPECT_EQ(std::string(label.text), std::string(255, 'x'));
}

// The text's x for each alignment and the rectangle the next change erases.
TEST(Label, AlignmentPlacesTextAndItsRectangle) {
    struct Case {
        uint8_t flags;
        int32_t width;
        int32_t drawn_x;  // where the pen starts (the text is 24 wide)
    } cases[] = {
        {0, 100, 10},
        {TEXT_STYLE_RIGHT, 100, 10 + 100 - 24},
        {TEXT_STYLE_CENTRE, 100, 10 + 50 - 12},
        {TEXT_STYLE_RIGHT, -1, 10 - 24},  // no width: the position is the right end
        {TEXT_STYLE_CENTRE, -1, 10 - 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flags) * 1000 + c.width);
        Recorder rec;
        Label label;
        label_init(label, 10, 5, c.width, widget_test::style(c.flags));
        label_set_text(label, "abc");
        label_draw(label, projection());
        ASSERT_EQ(rec.ops.size(), 1u);
        EXPECT_FALSE(rec.ops[0].fill);
        EXPECT_EQ(rec.ops[0].text, "abc");
        EXPECT_EQ(rec.ops[0].y, 5);
        EXPECT_EQ(label.drawn_rect, (PixelRect{c.drawn_x - 1, 5, 24 + 2, widget_test::LINE_HEIGHT}));
    }
}

TEST(Label, RedrawsOnlyWhatChanged) {
    Recorder rec;
    Label label;
    TextStyle s = widget_test::style();
    s.bg[0] = 0.5f;
    label_init(label, 3, 4, -1, s);
    label_set_text(label, "hello");
    label_draw(label, projection());
    EXPECT_EQ(rec.texts(), std::vector<std::string>{"hello"});
    EXPECT_EQ(rec.fills(), 0u);  // nothing drawn before, nothing to erase
    rec.take();

    // Nothing changed, or set to what it already is: nothing drawn.
    label_draw(label, projection());
    label_set_text(label, "hello");
    label_set_pos(label, 3, 4);
    label_set_style(label, s);
    label_set_width(label, -1);
    label_draw(label, projection());
    EXPECT_TRUE(rec.take().empty());

    // A new text erases the old one's rectangle with the background, then draws.
    label_set_text(label, "hi");
    label_draw(label, projection());
    std::vector<widget_test::Op> ops = rec.take();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_TRUE(ops[0].fill);
    EXPECT_EQ(ops[0].rect, (PixelRect{2, 4, 5 * 8 + 2, 16}));
    EXPECT_TRUE(widget_test::same_colour(ops[0].rgba, s.bg));
    EXPECT_EQ(ops[1].text, "hi");
    EXPECT_EQ(label.drawn_rect, (PixelRect{2, 4, 8 + 4 + 2, 16}));

    // An empty text erases and leaves nothing to erase next time.
    label_set_text(label, "");
    label_draw(label, projection());
    ops = rec.take();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_TRUE(ops[0].fill);
    EXPECT_TRUE(pixel_rect_empty(label.drawn_rect));
    label_set_text(label, "x");
    label_draw(label, projection());
    EXPECT_EQ(rec.fills(), 0u);
}

TEST(Label, StyleChangeRedrawsInTheNewColours) {
    Recorder rec;
    Label label;
    label_init(label, 0, 0, -1, widget_test::style());
    label_set_text(label, "ab");
    label_draw(label, projection());
    rec.take();
    TextStyle red = widget_test::style();
    red.fg[1] = red.fg[2] = 0;
    red.bg[2] = 1;
    label_set_style(label, red);
    label_draw(label, projection());
    ASSERT_EQ(rec.ops.size(), 2u);
    EXPECT_TRUE(widget_test::same_colour(rec.ops[0].rgba, red.bg));  // erased in the new background
    EXPECT_TRUE(widget_test::same_colour(rec.ops[1].rgba, red.fg));
}

}  // namespace
