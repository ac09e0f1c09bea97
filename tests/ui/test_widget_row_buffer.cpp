// The row buffer: the ring dropping its oldest rows, word wrapping of the
// wrapping columns into several rows, and its limits (8 columns, a capacity
// that cannot be had).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/widget_row_buffer.h"
#include "widget_fixture.h"

namespace {

using widget_test::font;

std::vector<std::string> column(const RowBuffer& rb, int32_t c) {
    std::vector<std::string> out;
    for (int32_t r = 0; r < rb.count; ++r) out.push_back(row_buffer_cell(rb, r, c).text);
    return out;
}

void append(RowBuffer& rb, std::vector<const char*> texts, std::vector<int32_t> widths) {
    std::vector<TextStyle> styles(texts.size(), widget_test::style());
    row_buffer_append(rb, texts.data(), styles.data(), widths);
}

TEST(TextWrap, BreakPointsByTable) {
    struct Case {
        const char* text;
        int32_t width;  // glyphs are 8 wide
        size_t piece;
    } cases[] = {
        {"hello world", 88, 11},     // fits
        {"hello world", 80, 6},      // after the space: "hello "
        {"hello world", 56, 6},
        {"a b c", 24, 2},            // the space that overflows is not before itself: "a "
        {"abcdefgh", 40, 4},         // no space: before the character preceding the overflow
        {"abcdefgh", 7, 8},          // not one character fits: not broken
        {"abcdefgh", 8, 1},          // one character fits: at least that one
        {"ab cdefgh", 40, 3},
        {"", 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
        EXPECT_EQ(text_wrap_point(c.text, c.width, font()), c.piece);
    }
}

TEST(RowBuffer, RingDropsTheOldestRows) {
    RowBuffer rb;
    ASSERT_EQ(row_buffer_init(rb, 2), ERR_OK);
    ASSERT_EQ(row_buffer_set_capacity(rb, 3), ERR_OK);
    for (int i = 0; i < 5; ++i) {
        const std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i);
        append(rb, {a.c_str(), b.c_str()}, {100, 100});
    }
    EXPECT_EQ(rb.count, 3);
    EXPECT_EQ(column(rb, 0), (std::vector<std::string>{"a2", "a3", "a4"}));
    EXPECT_EQ(column(rb, 1), (std::vector<std::string>{"b2", "b3", "b4"}));
    EXPECT_EQ(row_buffer_find(rb, 1, "b3"), 1);
    EXPECT_EQ(row_buffer_find(rb, 1, "b0"), -1);  // pushed out
    EXPECT_EQ(row_buffer_find(rb, 1, "B3"), -1);  // exact comparison
    EXPECT_EQ(row_buffer_find(rb, 5, "b3"), -1);

    // The selection and the view stay on the same rows as the oldest go.
    row_buffer_select(rb, 2, 2);
    append(rb, {"a5", nullptr}, {100, 100});
    EXPECT_EQ(rb.selected, 1);
    EXPECT_STREQ(row_buffer_cell(rb, rb.selected, 0).text, "a4");
    EXPECT_STREQ(row_buffer_cell(rb, 2, 1).text, "");

    // A new capacity empties the ring.
    ASSERT_EQ(row_buffer_set_capacity(rb, 4), ERR_OK);
    EXPECT_EQ(rb.count, 0);
    EXPECT_EQ(rb.selected, -1);
    row_buffer_destroy(rb);
}

TEST(RowBuffer, WrappingColumnsContinueOnNewRows) {
    RowBuffer rb;
    ASSERT_EQ(row_buffer_init(rb, 2), ERR_OK);
    ASSERT_EQ(row_buffer_set_capacity(rb, 10), ERR_OK);
    rb.wrap[1] = 1;
    // Column 1 is 10 glyphs wide; column 0 does not wrap and is cut.
    append(rb, {"12:00", "the quick brown fox jumps"}, {16, 80});
    EXPECT_EQ(column(rb, 0), (std::vector<std::string>{"12:00", "", ""}));
    EXPECT_EQ(column(rb, 1), (std::vector<std::string>{"the quick ", "brown fox ", "jumps"}));
    // A long word breaks inside.
    append(rb, {"", "abcdefghijklmnop"}, {16, 80});
    EXPECT_EQ(column(rb, 1).back(), "jklmnop");
    EXPECT_EQ(column(rb, 1)[3], "abcdefghi");
    // A text longer than a cell is cut at 255 characters.
    rb.wrap[1] = 0;
    const std::string longer(400, 'x');
    append(rb, {longer.c_str(), nullptr}, {16, 80});
    EXPECT_EQ(column(rb, 0).back().size(), 255u);
    row_buffer_destroy(rb);
}

TEST(RowBuffer, Limits) {
    RowBuffer rb;
    EXPECT_EQ(row_buffer_init(rb, 9), ERR_NAME);
    ASSERT_EQ(row_buffer_init(rb, 8), ERR_OK);
    row_buffer_destroy(rb);

    widget_test::ErrorLog log;
    widget_test::TightHeap heap(next_pow2(8 * sizeof(RowCell)));
    ASSERT_EQ(row_buffer_init(rb, 2, heap.get()), ERR_OK);
    ASSERT_EQ(row_buffer_set_capacity(rb, 4), ERR_OK);
    EXPECT_EQ(row_buffer_set_capacity(rb, 100), ERR_MEMORY);
    EXPECT_NE(log.text.find("failed to resize tabbuf"), std::string::npos);
    EXPECT_EQ(rb.capacity, 0);
    append(rb, {"a", "b"}, {100, 100});  // kept nowhere, and no harm
    EXPECT_EQ(rb.count, 0);
    row_buffer_destroy(rb);
}

}  // namespace
