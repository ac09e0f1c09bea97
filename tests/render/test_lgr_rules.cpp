// Look-ups in a pack by the scene's fixed names: case-insensitive names, the
// ground and sky stand-ins, the apple sprites repeating from the first gap;
// the built-in picture list's lines; the list of pack files in a directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "base/array.h"
#include "render/builtin_list.h"
#include "render/lgr_scan.h"
#include "render/pack_rules.h"

namespace {

// Has just the two fields the look-ups need. The pack_rule functions take this local type as it
// is, so they can be tested without textures or a GL context.
struct Entry {
    char name[PICTURE_NAME_SIZE];
    int32_t kind;
};

// Row order matters: the tests expect positions in this table. A name too long for the field is
// cut and still terminated.
std::vector<Entry> table(std::initializer_list<std::pair<const char*, int32_t>> rows) {
    std::vector<Entry> t;
    for (const auto& [name, kind] : rows) {
        Entry e{};
        std::snprintf(e.name, sizeof e.name, "%s", name);
        e.kind = kind;
        t.push_back(e);
    }
    return t;
}

constexpr int32_t P = PICTURE_KIND_PICTURE, T = PICTURE_KIND_TEXTURE, N = PICTURE_KIND_NONE;

TEST(LgrRules, FindIsCaseInsensitive) {
    const auto t = table({{"Tree", P}, {"abcdefghijklmno", P}, {"tree", T}});
    // Both "Tree" at 0 and "tree" at 2 match, and the first one wins.
    EXPECT_EQ(pack_rule_find(t.data(), int32_t(t.size()), "TREE"), 0);
    EXPECT_EQ(pack_rule_find(t.data(), int32_t(t.size()), "ABCDEFGHIJKLMNO"), 1);
    // One character longer than the stored name, so a comparison that stops at the stored length
    // would wrongly match. The next line checks the opposite, a search for a mere prefix.
    EXPECT_EQ(pack_rule_find(t.data(), int32_t(t.size()), "abcdefghijklmnoX"), -1);
    EXPECT_EQ(pack_rule_find(t.data(), int32_t(t.size()), "tre"), -1);
}

TEST(LgrRules, GroundAndSkyStandIns) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        // Expected positions in entries, or -1 when nothing can stand in.
        int ground, sky;
    };
    const Case cases[] = {
        {"both by name", table({{"a", T}, {"sky", T}, {"ground", T}}), 2, 1},
        {"neither: first and second texture, grass skipped",
         table({{"qgrass", T}, {"pic", P}, {"t1", T}, {"t2", T}, {"t3", T}}), 2, 3},
        {"ground by name, no sky: the first texture", table({{"t1", T}, {"ground", T}, {"t2", T}}), 1, 0},
        {"sky by name, no ground: the first texture", table({{"sky", T}, {"t1", T}}), 0, 0},
        {"one texture only", table({{"t1", T}, {"qfood1", N}}), 0, -1},
        {"no textures", table({{"qgrass", T}, {"pic", P}}), -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pack_rule_ground(c.entries.data(), int32_t(c.entries.size())), c.ground) << c.what;
        EXPECT_EQ(pack_rule_sky(c.entries.data(), int32_t(c.entries.size())), c.sky) << c.what;
    }
}

TEST(LgrRules, AppleSpritesRepeatFromTheFirstGap) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        // Slot n holds the position of the sprite for number n + 1. With 1, 2 and 3 present slot n
        // repeats slot n % 3, so number 5 (slot 4) shows qfood2 at position 1 and the real qfood5
        // at position 3 stays unused.
        int expected[PACK_APPLE_SPRITES];
    };
    const Case cases[] = {
        {"1 and 2", table({{"qfood2", N}, {"QFOOD1", N}}), {1, 0, 1, 0, 1, 0, 1, 0, 1}},
        {"1, 2, 3 and 5: 5 is past the gap", table({{"qfood1", N}, {"qfood2", N}, {"qfood3", N}, {"qfood5", N}}),
         {0, 1, 2, 0, 1, 2, 0, 1, 2}},
        {"all nine", table({{"qfood1", N}, {"qfood2", N}, {"qfood3", N}, {"qfood4", N}, {"qfood5", N},
                            {"qfood6", N}, {"qfood7", N}, {"qfood8", N}, {"qfood9", N}}),
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"no first sprite", table({{"qfood2", N}, {"qfood3", N}}), {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        // Left uninitialised on purpose of the check: the rule has to write all nine slots, with
        // -1 in each when there is no qfood1.
        int out[PACK_APPLE_SPRITES];
        pack_rule_apples(c.entries.data(), int32_t(c.entries.size()), out);
        for (int n = 0; n < PACK_APPLE_SPRITES; ++n) EXPECT_EQ(out[n], c.expected[n]) << c.what << " #" << n + 1;
    }
}

TEST(LgrRules, BuiltinListLines) {
    struct Case {
        // Kind words and clipping letters are accepted in either case. A mask needs nothing after
        // its kind, and whatever follows is ignored: "Mask 7 G" still yields distance 500 and no
        // clipping. The other kinds need both a distance and a letter.
        const char* line;
        ErrorCode err;
        const char* name;
        int32_t kind, distance, clipping;
    };
    const Case cases[] = {
        {"ground text 800 U", ERR_OK, "ground", T, 800, CLIP_NONE},
        {"tree PICT 450 g", ERR_OK, "tree", P, 450, CLIP_GROUND},
        {"  cloud pict 900 S", ERR_OK, "cloud", P, 900, CLIP_SKY},
        {"maskbig mask", ERR_OK, "maskbig", PICTURE_KIND_MASK, 500, CLIP_NONE},
        {"maskbig Mask 7 G", ERR_OK, "maskbig", PICTURE_KIND_MASK, 500, CLIP_NONE},
        {"averyveryverylongname pict 1 U", ERR_OK, "averyveryverylo", P, 1, CLIP_NONE},
        {"tree pict 450 X", ERR_INVALID, "", 0, 0, 0},
        {"tree pict 450", ERR_INVALID, "", 0, 0, 0},
        {"tree pict", ERR_INVALID, "", 0, 0, 0},
        {"tree picture 450 U", ERR_INVALID, "", 0, 0, 0},
        {"tree", ERR_INVALID, "", 0, 0, 0},
        {"tree text x U", ERR_INVALID, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        BuiltinListLine line;
        ASSERT_EQ(builtin_list_parse_line(c.line, &line), c.err) << c.line;
        // A refused line has no values to compare; the zeros in those rows are only fillers.
        if (c.err != ERR_OK) continue;
        EXPECT_STREQ(line.name, c.name) << c.line;
        EXPECT_EQ(line.kind, c.kind) << c.line;
        EXPECT_EQ(line.distance, c.distance) << c.line;
        EXPECT_EQ(line.clipping, c.clipping) << c.line;
    }
}

class LgrScan : public TempDirTest {};

TEST_F(LgrScan, BuiltinFirstThenPackFilesWithoutExtension) {
    put("one.lgr", "x");
    put("Two.LGR", "x");
    put("notes.txt", "x");
    // Only the last extension is removed, so this has to be listed as "a.b".
    put("a.b.lgr", "x");
    put(std::string(31, 'x') + ".lgr", "x");  // 35 characters: kept, cut to 31
    put(std::string(32, 'y') + ".lgr", "x");  // 36: skipped
    Array<LgrListEntry> list;
    ASSERT_EQ(list.init(4), ERR_OK);
    ASSERT_EQ(lgr_list_scan(&list, dir_.c_str()), ERR_OK);
    ASSERT_GE(list.size(), 1u);
    // The empty name stands for the built-in pack.
    EXPECT_STREQ(list[0].name, "");
    std::vector<std::string> names;
    for (uint64_t i = 1; i < list.size(); ++i) names.push_back(list[i].name);
    // Directory order is not fixed, so the names are sorted before comparing. Capitals sort before
    // small letters, which puts "Two" first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Two", "a.b", "one", std::string(31, 'x')}));

    // Scanning again starts over; a missing directory leaves only the built-in pack.
    ASSERT_EQ(lgr_list_scan(&list, (dir_ + "/none").c_str()), ERR_OK);
    // The five entries of the first scan are gone, and a directory that cannot be found still
    // counts as success.
    EXPECT_EQ(list.size(), 1u);
    list.free();
}

}  // namespace
