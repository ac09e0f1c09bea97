// The four character sets: their sizes and the bytes at their edges.
#include <gtest/gtest.h>

#include <cstring>

#include "sim/level_names.h"
#include "ui/charsets.h"

namespace {

TEST(Charsets, SizesAndEdges) {
    struct Case {
        const char* name;
        const Charset& set;
        int count;
        const char* accepted;  // some bytes it takes
        const char* refused;   // some it drops
    } cases[] = {
        {"names", charset_names(), 79, "!#&()+-09=@Z[]_az{}~", " \"'*,./:;<>?\\^`|\x82\xE9"},
        {"text", charset_text(), 86, " !#)+.09;=@[]^_`{}~", "\"*/:<>?\\|\x82"},
        {"user", charset_user(), 94 + 40, "!~\"\\|\x82\x84\x87\x89\x91\x92\x96\x9C\xA0\xAF\xB1\xB4\xB6\xB9\xBC\xBF\xC2\xC3\xC6\xE2",
         " \x7F\x80\x83\x88\x8A\x93\x97\x9D\xB0\xB5\xB7\xB8\xBD\xC0\xC4\xE9\xFF"},
        {"password", charset_password(), 95 + 40, " !~\x82\xA0\xE2", "\x1F\x7F\x80\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(charset_count(c.set), c.count);
        for (const char* p = c.accepted; *p; ++p)
            EXPECT_TRUE(charset_accepts(&c.set, static_cast<uint8_t>(*p))) << int(static_cast<uint8_t>(*p));
        for (const char* p = c.refused; *p; ++p)
            EXPECT_FALSE(charset_accepts(&c.set, static_cast<uint8_t>(*p))) << int(static_cast<uint8_t>(*p));
        EXPECT_FALSE(c.set.accepted[0]);
    }
}

// The names set is the one level names are checked against.
TEST(Charsets, NamesAreTheLevelNameCharactersAndListsBuildSets) {
    Charset from_list;
    charset_from_list(from_list, LEVEL_NAME_CHARACTERS);
    EXPECT_EQ(std::memcmp(from_list.accepted, charset_names().accepted, 256), 0);
    EXPECT_TRUE(charset_accepts(nullptr, 0x7F));  // no set: any byte
}

}  // namespace
