// .lgr parsing: header limits, picture list values, how PCX entries fill
// listed slots or are appended, the transparency modes, the shared palette,
// row order, and damaged files refused without reading out of bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lgr_fixture.h"
#include "render/lgr_file.h"

namespace {

// Offsets in a pack with L listed pictures.
size_t kinds_at(int l) { return 17 + 10 * size_t(l); }
// The list is stored column by column: L names of 10 bytes, then L four-byte kinds, distances,
// clippings and modes. With L = 2 the columns start at 17, 37, 45, 53 and 61, and the first PCX
// entry follows at 17 + 26 * 2 = 69.
size_t distances_at(int l) { return 17 + 14 * size_t(l); }
size_t clippings_at(int l) { return 17 + 18 * size_t(l); }
size_t modes_at(int l) { return 17 + 22 * size_t(l); }

// Fills in a distance the parser accepts for the kind: a mask must have 0, while for a picture 0
// and 1000 are both refused, so 500 sits well inside the range.
FixturePicture listed(const char* name, int32_t kind = PICTURE_KIND_PICTURE) {
    FixturePicture p;
    p.name = name;
    p.listed = true;
    p.kind = kind;
    p.distance = kind == PICTURE_KIND_MASK ? 0 : 500;
    return p;
}

// Leaves out the optional failure text. After a success the caller owns the pictures and has to
// call lgr_free; a refused parse leaves the file empty.
ErrorCode parse(const std::vector<uint8_t>& bytes, LgrFile* file) {
    return lgr_parse(file, bytes.data(), bytes.size());
}

// Exact, case-sensitive match that returns the first hit. The pointer goes into file.pictures, so
// it must not be used after lgr_free.
const LgrPicture* find(const LgrFile& file, const char* name) {
    for (int32_t i = 0; i < file.count; ++i) {
        if (std::strcmp(file.pictures[i].name, name) == 0) return &file.pictures[i];
    }
    return nullptr;
}

TEST(LgrFile, AWellFormedPackKeepsListOrderThenAppendsTheRest) {
    FixturePicture tree = listed("tree");
    tree.distance = 999;
    tree.clipping = CLIP_GROUND;
    FixturePicture mask = listed("maskhor", PICTURE_KIND_MASK);
    mask.clipping = CLIP_SKY;
    FixturePicture grass;  // unlisted
    grass.name = "QGrass";
    FixturePicture apple;
    apple.name = "qfood1";
    // PCX entries come in another order than the list: they fill its slots by name.
    std::vector<FixturePicture> pictures = {grass, mask, apple, tree};
    pictures[1].listed = true;
    // The bike parts bring in q1bike, without which the writer refuses to build a pack and returns
    // no bytes.
    for (FixturePicture& p : fixture_parts()) pictures.push_back(p);
    std::vector<uint8_t> bytes = fixture_pack(pictures);
    ASSERT_FALSE(bytes.empty());

    LgrFile file;
    ASSERT_EQ(parse(bytes, &file), ERR_OK);
    // Two listed slots, two unlisted pictures (QGrass and qfood1) and the 22 bike parts.
    ASSERT_EQ(file.count, 2 + 2 + 22);
    // Listed in writer order (mask, then tree), then appended in file order.
    EXPECT_STREQ(file.pictures[0].name, "maskhor");
    EXPECT_EQ(file.pictures[0].kind, PICTURE_KIND_MASK);
    EXPECT_EQ(file.pictures[0].distance, 0);
    EXPECT_EQ(file.pictures[0].clipping, CLIP_SKY);
    EXPECT_STREQ(file.pictures[1].name, "tree");
    EXPECT_EQ(file.pictures[1].distance, 999);
    EXPECT_EQ(file.pictures[1].clipping, CLIP_GROUND);
    EXPECT_STREQ(file.pictures[2].name, "QGrass");
    // An unlisted picture has no list values to read, so the parser supplies them. QGrass becomes
    // an opaque texture, while qfood1 below gets no kind and takes its transparent index from the
    // top left corner.
    EXPECT_EQ(file.pictures[2].kind, PICTURE_KIND_TEXTURE);
    EXPECT_EQ(file.pictures[2].transparency, TRANSPARENCY_OPAQUE);
    EXPECT_EQ(file.pictures[2].distance, LGR_APPENDED_DISTANCE);
    EXPECT_STREQ(file.pictures[3].name, "qfood1");
    EXPECT_EQ(file.pictures[3].kind, PICTURE_KIND_NONE);
    EXPECT_EQ(file.pictures[3].transparency, TRANSPARENCY_TOP_LEFT);
    EXPECT_EQ(file.pictures[3].distance, LGR_APPENDED_DISTANCE);
    EXPECT_EQ(file.pictures[3].clipping, CLIP_NONE);
    // The first bike part lands right behind the two loose pictures, which shows that appending
    // follows the order of the PCX entries.
    EXPECT_STREQ(file.pictures[4].name, "q1bike");
    // Checks that each slot, listed or appended, really received a decoded image.
    for (int32_t i = 0; i < file.count; ++i) EXPECT_EQ(file.pictures[i].image.type, PACK_IMAGE_RGBA);
    lgr_free(&file);
}

TEST(LgrFile, HeaderLimits) {
    // One listed picture plus the 22 parts gives 23 PCX entries and a list count of 1. The cases
    // below are chosen around these numbers: a list count of 2 needs 2 + 22 = 24 entries, one more
    // than there are.
    const std::vector<uint8_t> good = fixture_pack_with({listed("tree")});
    struct Case {
        const char* what;
        // Byte offset of a header field: 5 is the PCX count, 9 the list version and 13 the list
        // count. The magic takes the five bytes before them.
        size_t at;
        int32_t value;
        ErrorCode expected;
    };
    const Case cases[] = {
        {"21 PCX entries", 5, 21, ERR_INVALID},
        {"3501 PCX entries", 5, 3501, ERR_INVALID},
        {"list version 1001", 9, 1001, ERR_INVALID},
        {"list version 1003", 9, 1003, ERR_INVALID},
        {"list count + 22 above the PCX count", 13, 2, ERR_INVALID},
        {"negative list count", 13, -1, ERR_INVALID},
        {"list count 1000", 13, 1000, ERR_INVALID},
        {"fewer PCX entries than stored: the end marker is not where expected", 5, 22, ERR_INVALID},
        {"more PCX entries than stored: data ends early", 5, 24, ERR_INVALID},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so exactly one header field differs from a pack that
        // parses.
        std::vector<uint8_t> bytes = good;
        put_i32_at(bytes, c.at, c.value);
        LgrFile file;
        EXPECT_EQ(parse(bytes, &file), c.expected) << c.what;
        // A refused parse must leave nothing behind for the caller to release, which is why this
        // loop has no lgr_free.
        EXPECT_EQ(file.count, 0) << c.what;
        EXPECT_EQ(file.pictures, nullptr) << c.what;
    }
    std::vector<uint8_t> bad_magic = good;
    // Changes the last character of the magic, turning "LGR12" into "LGR13".
    bad_magic[4] = '3';
    LgrFile file;
    EXPECT_EQ(parse(bad_magic, &file), ERR_INVALID);
}

TEST(LgrFile, ListValues) {
    // One listed picture and one listed mask: L = 2, picture first.
    const std::vector<uint8_t> good =
        fixture_pack_with({listed("tree"), listed("maskbig", PICTURE_KIND_MASK)});
    struct Case {
        const char* what;
        // Each column holds four bytes per listed picture, so the plain offset patches "tree" and
        // the offset + 4 patches "maskbig".
        size_t at;
        int32_t value;
        ErrorCode expected;
        int32_t mode_read;  // tree's transparency after parsing, when accepted
    };
    const Case cases[] = {
        {"kind 99", kinds_at(2), 99, ERR_INVALID, 0},
        {"kind 103", kinds_at(2), 103, ERR_INVALID, 0},
        {"picture distance 0", distances_at(2), 0, ERR_INVALID, 0},
        {"picture distance 1000", distances_at(2), 1000, ERR_INVALID, 0},
        {"picture distance 1", distances_at(2), 1, ERR_OK, TRANSPARENCY_OPAQUE},
        {"mask distance 1", distances_at(2) + 4, 1, ERR_INVALID, 0},
        {"clipping 3", clippings_at(2), 3, ERR_INVALID, 0},
        {"clipping -1", clippings_at(2), -1, ERR_INVALID, 0},
        {"transparency 9 reads as 14", modes_at(2), 9, ERR_OK, TRANSPARENCY_TOP_LEFT},
        {"transparency 16 reads as 14", modes_at(2), 16, ERR_OK, TRANSPARENCY_TOP_LEFT},
        {"transparency 12 reads as 14", modes_at(2), 12, ERR_OK, TRANSPARENCY_TOP_LEFT},
        {"transparency 15 stays", modes_at(2), 15, ERR_OK, TRANSPARENCY_TOP_RIGHT},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        put_i32_at(bytes, c.at, c.value);
        LgrFile file;
        // Has to be an ASSERT: the next check reads pictures[0], which exists only after a
        // successful parse.
        ASSERT_EQ(parse(bytes, &file), c.expected) << c.what;
        if (c.expected == ERR_OK) {
            EXPECT_EQ(file.pictures[0].transparency, c.mode_read) << c.what;
        }
        lgr_free(&file);
    }
}

TEST(LgrFile, ListedTexturesAreOpaqueWhateverTheListSays) {
    FixturePicture sky = listed("sky", PICTURE_KIND_TEXTURE);
    sky.transparency = TRANSPARENCY_INDEX0;
    // With index 0 in each pixel, obeying the listed mode would make the whole picture
    // transparent. The alpha of 255 below therefore proves that the mode was overridden.
    sky.indices = {0, 0, 0, 0};
    LgrFile file;
    ASSERT_EQ(parse(fixture_pack_with({sky}), &file), ERR_OK);
    EXPECT_EQ(file.pictures[0].transparency, TRANSPARENCY_OPAQUE);
    EXPECT_EQ(file.pictures[0].image.pixels[3], 255);
    lgr_free(&file);
}

TEST(LgrFile, TransparencyModesPickTheirIndexEverywhereInThePicture) {
    // 3 x 2, top row first:  1 2 3
    //                        3 4 1
    // Texture row 0 is the bottom row, so RGBA pixel (x, y) reads picture row 1 - y.
    const std::vector<uint8_t> indices = {1, 2, 3, 3, 4, 1};
    struct Case {
        int32_t mode;
        int transparent;  // index, -1 none
    };
    const Case cases[] = {{TRANSPARENCY_OPAQUE, -1},       {TRANSPARENCY_INDEX0, 0},
                          {TRANSPARENCY_TOP_LEFT_OLD, 1},  {TRANSPARENCY_BOTTOM_RIGHT, 1},
                          {TRANSPARENCY_TOP_LEFT, 1},      {TRANSPARENCY_TOP_RIGHT, 3}};
    for (const Case& c : cases) {
        FixturePicture p = listed("pic");
        p.width = 3;
        p.height = 2;
        p.indices = indices;
        p.transparency = c.mode;
        // In the shared picture the top left and bottom right corners are both 1, so reading the
        // wrong corner would go unnoticed. This variant keeps 1 at the top left and puts 4 at the
        // bottom right.
        if (c.mode == TRANSPARENCY_BOTTOM_RIGHT) p.indices = {1, 2, 4, 3, 4, 4};  // bottom-right 4
        LgrFile file;
        ASSERT_EQ(parse(fixture_pack_with({p}), &file), ERR_OK) << c.mode;
        const PackImage& image = file.pictures[0].image;
        const int transparent = c.mode == TRANSPARENCY_BOTTOM_RIGHT ? 4 : c.transparent;
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 3; ++x) {
                // Undoes the parser's row flip. For the RGBA pixel (0, 0) this reads indices[3],
                // the 3 that starts the bottom row.
                const uint8_t index = p.indices[(1 - y) * 3 + x];
                const uint8_t* px = image.pixels.get() + (y * 3 + x) * 4;
                // A transparent pixel has its colour cleared along with its alpha. When
                // transparent is -1 no index can match, so all six pixels go through the opaque
                // checks.
                if (index == transparent) {
                    EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0) << c.mode << " at " << x << "," << y;
                } else {
                    // The fixture palette maps index i to (i, 255 - i, i / 2), so index 3 has to
                    // come out as (3, 252, 1) and a swapped channel shows up.
                    EXPECT_EQ(px[0], index) << c.mode;
                    EXPECT_EQ(px[1], 255 - index) << c.mode;
                    EXPECT_EQ(px[2], index / 2) << c.mode;
                    EXPECT_EQ(px[3], 255) << c.mode;
                }
            }
        }
        lgr_free(&file);
    }
}

TEST(LgrFile, ThePaletteOfQ1bikeServesEveryPicture) {
    std::vector<uint8_t> bytes = fixture_pack_with({listed("tree")});
    // Give every PCX entry except q1bike's a different palette: the colours
    // must not change. PCX entries end with their palette, so patch each
    // entry's last 768 bytes, found by walking the entries.
    size_t at = 17 + 26;
    // Walks the 23 entries: "tree" and the 22 parts. An entry is a 20-byte name, a four-byte
    // length and then that many bytes of PCX data, so the next one starts at at + 24 + length.
    for (int e = 0; e < 23; ++e) {
        const std::string name(reinterpret_cast<const char*>(&bytes[at]));
        int32_t length = 0;
        // Copied with memcpy because the length can sit at any byte offset, where reading it
        // through an int32_t pointer would be undefined behaviour.
        std::memcpy(&length, &bytes[at + 20], 4);
        const size_t end = at + 24 + size_t(length);
        if (name != "q1bike.pcx") {
            for (size_t i = end - 768; i < end; ++i) bytes[i] = 0x11;
        }
        at = end;
    }
    LgrFile file;
    ASSERT_EQ(parse(bytes, &file), ERR_OK);
    const LgrPicture* tree = find(file, "tree");
    ASSERT_NE(tree, nullptr);
    // The fixture fills "tree" with index 7, which q1bike's palette turns into red 7 and green 255
    // - 7 = 248. With the entry's own patched palette both would be 0x11, or 17.
    EXPECT_EQ(tree->image.pixels[0], 7);
    EXPECT_EQ(tree->image.pixels[1], 248);
    lgr_free(&file);
}

TEST(LgrFile, DuplicateUnlistedNamesAreBothAppended) {
    FixturePicture a;
    a.name = "stone";
    a.width = 1;
    FixturePicture b = a;
    // The names are equal, so the width is what tells the two pictures apart and shows that they
    // keep their file order.
    b.width = 3;
    LgrFile file;
    ASSERT_EQ(parse(fixture_pack_with({a, b}), &file), ERR_OK);
    ASSERT_EQ(file.count, 24);
    EXPECT_STREQ(file.pictures[0].name, "stone");
    EXPECT_STREQ(file.pictures[1].name, "stone");
    EXPECT_EQ(file.pictures[0].image.width, 1u);
    EXPECT_EQ(file.pictures[1].image.width, 3u);
    lgr_free(&file);
}

TEST(LgrFile, StructuralFailures) {
    // Shared by all the blocks below. This works because a refused parse leaves it empty and the
    // one accepted parse is followed by lgr_free; the last line of the test checks the result.
    LgrFile file;
    {
        // The writer refuses a pack without q1bike; rename it in the file instead.
        std::vector<uint8_t> bytes = fixture_pack_with({});
        const size_t at = 17;  // first PCX entry's name (no list)
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(&bytes[at])), "q1bike.pcx");
        // Makes the name "q9bike.pcx". The entry is otherwise sound, so the pack now lacks only
        // the picture whose palette the others need.
        bytes[at + 1] = '9';
        EXPECT_EQ(parse(bytes, &file), ERR_INVALID) << "no q1bike";
    }
    {
        std::vector<uint8_t> bytes = fixture_pack_with({listed("tree")});
        const size_t at = 17 + 26;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(&bytes[at])), "tree.pcx");
        bytes[at] = 'f';  // "free" is appended: 23 appended beside 1 listed in 23 slots
        EXPECT_EQ(parse(bytes, &file), ERR_INVALID) << "appended beyond the slots";
    }
    {
        // Two listed pictures whose PCX entries both say "tree": "bush" stays
        // without an image, which is 11.
        std::vector<uint8_t> bytes = fixture_pack_with({listed("tree"), listed("bush")});
        // Two listed pictures take 2 * 26 = 52 bytes of list. The assertions on the names stop the
        // test if the writer's order ever changes, before the wrong bytes get patched.
        size_t at = 17 + 52;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(&bytes[at])), "tree.pcx");
        int32_t length = 0;
        std::memcpy(&length, &bytes[at + 20], 4);
        at += 24 + size_t(length);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(&bytes[at])), "bush.pcx");
        // Both names have four letters, so the ".pcx" behind them and the rest of the layout stay
        // as they were.
        std::memcpy(&bytes[at], "tree", 4);
        EXPECT_EQ(parse(bytes, &file), ERR_UNSUPPORTED) << "listed picture without data";
    }
    {
        std::vector<uint8_t> bytes = fixture_pack_with({});
        bytes.back() ^= 1;
        EXPECT_EQ(parse(bytes, &file), ERR_INVALID) << "end marker";
        // Drops the altered last byte as well, so the marker is now one byte short instead of
        // wrong.
        bytes.pop_back();
        EXPECT_EQ(parse(bytes, &file), ERR_INVALID) << "end marker cut";
    }
    {
        std::vector<uint8_t> bytes = fixture_pack_with({});
        put_i32_at(bytes, 17 + 20, 0);
        EXPECT_EQ(parse(bytes, &file), ERR_INVALID) << "PCX length 0";
        put_i32_at(bytes, 17 + 20, LGR_PCX_LENGTH_MAX + 1);
        EXPECT_EQ(parse(bytes, &file), ERR_INVALID) << "PCX length too big";
        // This length no longer matches the first entry's data, yet the pack still parses. The
        // parser must therefore find the next entry from where the image data ends, not from this
        // field.
        put_i32_at(bytes, 17 + 20, LGR_PCX_LENGTH_MAX);
        EXPECT_EQ(parse(bytes, &file), ERR_OK) << "the length is only range-checked";
        lgr_free(&file);
    }
    {
        std::vector<uint8_t> bytes = fixture_pack_with({});
        // Leaves a three-character name, too short to take the four characters of ".pcx" off its
        // end.
        std::memcpy(&bytes[17], "abc\0", 4);
        EXPECT_EQ(parse(bytes, &file), ERR_INVALID) << "PCX name shorter than an extension";
    }
    EXPECT_EQ(file.count, 0);
}

// A damaged pack says what is wrong with it, for the message that names the file.
TEST(LgrFile, DamagedFilesSayWhy) {
    const std::vector<uint8_t> good = fixture_pack_with({listed("tree")});
    // Writes the value low byte first, the order used in the file: 1001 is 0x3E9 and becomes E9 03
    // 00 00.
    auto put_i32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Only the start of the expected message. The cases are damaged by index after the table,
        // so their order here must match the numbers used below.
        std::string why;
    } cases[] = {
        {"magic", good, "not a graphics pack file (no \"LGR12\" at its start)"},
        {"too few pictures", good, "5 pictures (a pack has 22 to 3500)"},
        {"list version", good, "unknown list version 1001 (this game reads 1002)"},
        {"list count", good, ""},
        {"kind", good, "a listed picture of an unknown kind"},
        {"cut in the list", std::vector<uint8_t>(good.begin(), good.begin() + 20), "truncated at byte 20"},
        {"cut in the pictures", std::vector<uint8_t>(good.begin(), good.end() - 40), ""},
        {"end marker", good, "no end marker"},
        {"empty", {}, "truncated at byte 0"},
    };
    cases[0].bytes[3] = '3';
    put_i32(cases[1].bytes, 5, 5);
    put_i32(cases[2].bytes, 9, 1001);
    // Reads the PCX count back from its two low bytes, enough for the 3500 allowed, so that the
    // expected text follows the fixture: "999 listed pictures for 23 in the file".
    const int32_t pcx = int32_t(good[5] | good[6] << 8);
    put_i32(cases[3].bytes, 13, 999);
    cases[3].why = "999 listed pictures for " + std::to_string(pcx) + " in the file";
    put_i32(cases[4].bytes, kinds_at(1), 7);
    cases[6].why = "truncated at byte ";  // somewhere inside a PCX image
    cases[7].bytes.back() ^= 0xFF;
    for (const Case& c : cases) {
        LgrFile file;
        LgrParseFailure why;
        EXPECT_GT(lgr_parse(&file, c.bytes.data(), c.bytes.size(), &why), 0) << c.what;
        // Compares only as many characters as the case gives, because the exact byte of the cut
        // inside a PCX image depends on the fixture. An empty prefix would match anything, hence
        // the separate check that some text was written.
        EXPECT_EQ(std::string(why.text).substr(0, c.why.size()), c.why) << c.what << ": " << why.text;
        EXPECT_NE(why.text[0], '\0') << c.what;
    }
}

TEST(LgrFile, EveryTruncationIsRefused) {
    const std::vector<uint8_t> good = fixture_pack_with({listed("tree"), listed("maskbig", PICTURE_KIND_MASK)});
    // Goes from no bytes at all up to one byte short of the full pack, so cuts fall in the header,
    // the list, the PCX entries and the end marker.
    for (size_t n = 0; n < good.size(); ++n) {
        // A copy of exactly n bytes, so reading past it is caught by the sanitizers.
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        LgrFile file;
        // ERR_INVALID is required at each length, not just some failure. ASSERT stops at the first
        // bad length, which is then the one printed.
        ASSERT_EQ(lgr_parse(&file, cut.data(), cut.size()), ERR_INVALID) << n;
    }
}

}  // namespace
