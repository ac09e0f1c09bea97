// Windows-1252 <-> UTF-8: the code page table, malformed UTF-8, in-place
// conversion and output bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/charset.h"

namespace {

std::string to_1252(const std::string& utf8, size_t size = 256) {
    char out[256];
    size_t n = cp1252_from_utf8(out, size, utf8.c_str());
    EXPECT_EQ(n, std::strlen(out));
    return out;
}

std::string to_utf8(const std::string& text, size_t size = 1024) {
    char out[1024];
    size_t n = utf8_from_cp1252(out, size, text.c_str());
    EXPECT_EQ(n, std::strlen(out));
    return out;
}

TEST(Charset, CodePageTable) {
    struct Case {
        uint8_t byte;
        uint32_t codepoint;
    };
    const Case cases[] = {
        {0x01, 0x0001}, {'A', 'A'},       {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
        {0x82, 0x201A}, {0x8A, 0x0160},   {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
        {0x91, 0x2018}, {0x99, 0x2122},   {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0},
        {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1252_to_codepoint(c.byte), c.codepoint) << int(c.byte);
        EXPECT_EQ(cp1252_from_codepoint(c.codepoint), c.byte) << int(c.byte);
    }
    // Every byte maps to a distinct code point and back.
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(cp1252_from_codepoint(cp1252_to_codepoint(uint8_t(byte))), byte);
    }
    // C1 controls the code page replaced, and characters it never had.
    for (uint32_t missing : {0x80u, 0x82u, 0x9Fu, 0x100u, 0x20ADu, 0x65E5u, 0x1F600u, 0x110000u}) {
        EXPECT_EQ(cp1252_from_codepoint(missing), -1) << missing;
    }
}

TEST(Charset, Utf8To1252) {
    struct Case {
        const char* utf8;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9", "caf\xE9"},                  // é
        {"\xE2\x82\xAC 5", "\x80 5"},                 // €
        {"\xC5\xB8\xE2\x84\xA2", "\x9F\x99"},         // Ÿ ™
        {"\xC2\x81", "\x81"},                          // an undefined byte's C1 code point
        {"\xC2\x80", "?"},                             // a C1 code point the code page replaced
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},            // characters it lacks
        {"\xF0\x9F\x98\x80!", "?!"},                   // outside the BMP
        {"\x80x", "?x"},                               // stray continuation byte
        {"a\xC3" "b", "a?b"},                          // sequence cut short by a letter
        {"end\xE2\x82", "end?"},                       // cut short by the terminator
        {"\xC0\xAF", "?"},                             // overlong '/'
        {"\xE0\x80\xAF", "?"},                         // overlong, three bytes
        {"\xED\xA0\x80", "?"},                         // surrogate
        {"\xF4\x90\x80\x80", "?"},                     // above U+10FFFF
        {"\xFF\xFE", "??"},                            // never a lead byte
    };
    for (const Case& c : cases) EXPECT_EQ(to_1252(c.utf8), c.expected) << c.utf8;
}

TEST(Charset, Utf8To1252InPlaceAndBounded) {
    char text[] = "\xE2\x82\xAC\xC3\xA9 ok";
    EXPECT_EQ(cp1252_from_utf8(text, sizeof text, text), 5u);
    EXPECT_STREQ(text, "\x80\xE9 ok");
    EXPECT_EQ(to_1252("abcdef", 4), "abc");
    char untouched[2] = {'x', 'y'};
    EXPECT_EQ(cp1252_from_utf8(untouched, 0, "abc"), 0u);
    EXPECT_EQ(untouched[0], 'x');
}

TEST(Charset, Cp1252ToUtf8) {
    EXPECT_EQ(to_utf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(to_utf8("\x80\x9F"), "\xE2\x82\xAC\xC5\xB8");
    EXPECT_EQ(to_utf8("\x81"), "\xC2\x81");
    // A character that does not fit whole is left out with the rest.
    EXPECT_EQ(to_utf8("a\x80" "b", 4), "a");
    EXPECT_EQ(to_utf8("a\x80" "b", 5), "a\xE2\x82\xAC");
    EXPECT_EQ(to_utf8("ab", 1), "");
}

TEST(Charset, EveryByteRoundTrips) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) all.push_back(char(byte));
    char utf8[255 * UTF8_MAX_PER_CP1252 + 1];
    size_t n = utf8_from_cp1252(utf8, sizeof utf8, all.c_str());
    EXPECT_LT(n, sizeof utf8);
    EXPECT_EQ(to_1252(utf8, 256), all);
}

}  // namespace
