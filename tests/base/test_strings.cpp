// Bounded copies never write past `size`, always terminate, and the
// comparisons fold ASCII case only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/crc32.h"
#include "base/strings.h"

namespace {

// A destination with guard bytes past `size`.
struct Dest {
    char bytes[40];
    // The filler goes in before the string, so everything after the terminating zero stays '#'.
    // The initial text must be shorter than 40 characters, because strcpy does not check.
    explicit Dest(const char* initial = "") {
        std::memset(bytes, '#', sizeof bytes);
        std::strcpy(bytes, initial);
    }
    bool guarded_from(size_t size) const {
        for (size_t i = size; i < sizeof bytes; ++i) {
            if (bytes[i] != '#') return false;
        }
        return true;
    }
};

TEST(BoundedCopy, CopyAndAppendStopAtSize) {
    struct Case {
        const char* initial;
        const char* source;
        size_t size;
        bool append;
        const char* want;
    };
    // The size counts the terminating zero, so "hello" with size 5 keeps four characters and with
    // size 1 keeps none. Appending counts the text already there: "ab" with size 5 has room for
    // two more. If no terminator lies within the size, the append cuts the old text instead:
    // "abcd" with size 3 becomes "ab".
    const Case cases[] = {
        {"", "hello", 16, false, "hello"}, {"", "hello", 6, false, "hello"},
        {"", "hello", 5, false, "hell"},   {"", "hello", 1, false, ""},
        {"ab", "cde", 16, true, "abcde"},  {"ab", "cde", 5, true, "abcd"},
        {"ab", "cde", 3, true, "ab"},      {"abcd", "x", 3, true, "ab"},  // no terminator in size
        {"", "", 4, true, ""},
    };
    for (const Case& c : cases) {
        Dest d(c.initial);
        char* end = c.append ? append_bounded(d.bytes, c.source, c.size)
                             : copy_bounded(d.bytes, c.source, c.size);
        EXPECT_STREQ(d.bytes, c.want) << c.initial << "+" << c.source << "/" << c.size;
        // The returned pointer is the address of the terminating zero, which lets a caller
        // continue from there or compute the length.
        EXPECT_EQ(end, d.bytes + std::strlen(c.want));
        EXPECT_EQ(*end, '\0');
        // Appending to "abcd" with size 3 is left out, because the constructor itself put 'd' and
        // the zero at indices 3 and 4, beyond the size.
        if (!c.append || std::strlen(c.initial) < c.size) {
            EXPECT_TRUE(d.guarded_from(c.size));
        }
    }
    // Size 0 has no room even for a terminator, so the destination must stay as it was.
    Dest zero("keep");
    EXPECT_EQ(copy_bounded(zero.bytes, "x", 0), zero.bytes);
    EXPECT_STREQ(zero.bytes, "keep");

    char name[16];
    // Without a size argument the bound comes from the array type: 16 bytes hold 15 characters and
    // the zero. The append that follows finds the array full and changes nothing.
    copy_bounded(name, "a_name_longer_than_sixteen");
    EXPECT_STREQ(name, "a_name_longer_t");
    append_bounded(name, "more");
    EXPECT_STREQ(name, "a_name_longer_t");
}

TEST(BoundedCopy, CopyUntilAndZeroTail) {
    const char* src = "key=value";
    char out[16];
    // The end pointer is exclusive, so '=' is not copied, and equal pointers give an empty string.
    char* end = copy_until(out, src, std::strchr(src, '='));
    EXPECT_STREQ(out, "key");
    EXPECT_EQ(end, out + 3);
    copy_until(out, src, src);
    EXPECT_STREQ(out, "");

    char buf[8];
    // The filler leaves 'x' in indices 3 to 7 behind "ab", which zero_tail has to clear.
    std::memset(buf, 'x', sizeof buf);
    std::strcpy(buf, "ab");
    zero_tail(buf, sizeof buf);
    // Both strings are built with an explicit length of 8, so the bytes after the first zero are
    // compared too.
    EXPECT_EQ(std::string(buf, sizeof buf), std::string("ab\0\0\0\0\0\0", 8));
}

TEST(BoundedCopy, AllowedTableFilters) {
    // The table is indexed by byte value, and a nonzero entry lets that character through.
    uint8_t digits[256] = {};
    for (int c = '0'; c <= '9'; ++c) digits[c] = 1;
    char out[8];
    // The source has 12 characters for an 8-byte buffer, yet all six digits arrive: the limit
    // applies to characters kept, not to characters examined.
    copy_allowed(out, "a1b2c3d4e5f6", sizeof out, digits);
    EXPECT_STREQ(out, "123456");
    copy_allowed(out, "x9y8z7w6v5u4t3", 5, digits);
    EXPECT_STREQ(out, "9876");
    // Four digits plus three and the terminating zero fill the 8 bytes exactly.
    append_allowed(out, "-1-2-3", sizeof out, digits);
    EXPECT_STREQ(out, "9876123");
    // A null table means no filtering.
    copy_allowed(out, "free", sizeof out, nullptr);
    EXPECT_STREQ(out, "free");
    append_allowed(out, "dom", sizeof out, nullptr);
    EXPECT_STREQ(out, "freedom");

    EXPECT_TRUE(all_allowed("0123", digits));
    EXPECT_TRUE(all_allowed("", digits));
    EXPECT_FALSE(all_allowed("01a3", digits));
    // Where char is signed this byte is negative, so it must be converted to unsigned before it
    // indexes the table.
    EXPECT_FALSE(all_allowed("\xE9", digits));
    EXPECT_TRUE(all_allowed("anything", nullptr));
}

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its sign and not on its
// magnitude.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(Compare, CaseInsensitiveThreeWay) {
    struct Case {
        const char* a;
        const char* b;
        int full;
        size_t n;
        int limited;
    };
    // '[' is 0x5B, between 'A' (0x41) and 'a' (0x61), so the expected -1 pins folding to lower
    // case; folding to upper case would reverse the order. The limited form stops at n or at the
    // end of a string, whichever comes first: "abc" and "abd" are equal for n = 2.
    const Case cases[] = {
        {"Hello", "hELLO", 0, 5, 0},  {"abc", "abd", -1, 2, 0}, {"abd", "ABC", 1, 3, 1},
        {"ab", "abc", -1, 2, 0},      {"abc", "ab", 1, 3, 1},   {"", "", 0, 4, 0},
        {"a", "", 1, 1, 1},           {"[", "a", -1, 1, -1},  // '[' sorts after 'A' but before 'a'
        {"\xC9", "\xE9", -1, 1, -1},  // Windows-1252 letters are not folded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compare_nocase(c.a, c.b)), c.full) << c.a << " " << c.b;
        EXPECT_EQ(sign(compare_nocase_n(c.a, c.b, c.n)), c.limited) << c.a << " " << c.b;
    }
    EXPECT_EQ(compare_nocase_n("abc", "xyz", 0), 0);
}

TEST(Compare, PrefixSuffixAndSearch) {
    struct Case {
        const char* s;
        const char* part;
        bool prefix, prefix_nocase, suffix, suffix_nocase;
    };
    // A part longer than the string never matches, and a suffix test must find that out before
    // stepping back from the end. An empty part matches at both ends.
    const Case cases[] = {
        {"ui_timefmt", "ui_", true, true, false, false},
        {"UI_timefmt", "ui_", false, true, false, false},
        {"level.LEV", ".lev", false, false, false, true},
        {"level.lev", ".lev", false, false, true, true},
        {"same", "same", true, true, true, true},
        {"ab", "abc", false, false, false, false},
        {"abc", "", true, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(has_prefix(c.s, c.part), c.prefix) << c.s << " " << c.part;
        EXPECT_EQ(has_prefix_nocase(c.s, c.part), c.prefix_nocase) << c.s << " " << c.part;
        EXPECT_EQ(has_suffix(c.s, c.part), c.suffix) << c.s << " " << c.part;
        EXPECT_EQ(has_suffix_nocase(c.s, c.part), c.suffix_nocase) << c.s << " " << c.part;
    }
    const char* hay = "The Quick Brown";
    EXPECT_EQ(find_nocase(hay, "quick"), hay + 4);
    EXPECT_EQ(find_nocase(hay, "BROWN"), hay + 10);
    EXPECT_EQ(find_nocase(hay, ""), hay);
    // The match runs out of text at the final 's', so the search must stop at the terminating
    // zero.
    EXPECT_EQ(find_nocase(hay, "browns"), nullptr);
    EXPECT_EQ(find_nocase("", "a"), nullptr);
}

TEST(Crc32, StandardCheckValuesAndPieces) {
    // The last entry is built with an explicit length because a literal would end at its zero. One
    // zero byte has a checksum different from that of no bytes, so the length decides what is
    // processed.
    const std::pair<std::string, uint32_t> cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(1, '\0'), 0xD202EF8Du},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(crc32_update(0, text.data(), text.size()), want) << text;
        // Fed in two pieces, the running value continues.
        const size_t half = text.size() / 2;
        // For "123456789" the pieces are "1234" and "56789". The empty and one-byte texts give a
        // first piece of length 0, which must leave the running value unchanged.
        const uint32_t first = crc32_update(0, text.data(), half);
        EXPECT_EQ(crc32_update(first, text.data() + half, text.size() - half), want);
    }
}

}  // namespace
