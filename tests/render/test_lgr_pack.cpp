// The pack builder (vurix-lgr's library): picture lists, the shared palette,
// and the round trip from true-colour pictures to a pack the game reads back
// with the same colours, transparency and list values.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "lgrpack.h"
#include "quantise.h"
#include "render/builtin_list.h"
#include "render/lgr_file.h"

namespace {

// Every pixel gets the same four bytes, rows top first, alpha opaque unless given. The tests then
// patch single bytes: in a picture 2 wide, rgba[3] is the alpha of the top-left pixel and rgba[7]
// that of its right neighbour.
RgbaPicture solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    RgbaPicture p;
    p.width = w;
    p.height = h;
    for (uint32_t i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), {r, g, b, a});
    return p;
}

// One line per built-in name, in the table's order, so q1bike comes first. Tests append this to
// their own lines because a build needs at least 22 pictures and a q1bike. The loops that push 22
// matching pictures must follow the length of this table.
std::string parts_list() {
    std::string s;
    for (const char* name : kBuiltinPictureNames) s += std::string(name) + " part\n";
    return s;
}

TEST(LgrPack, ListLines) {
    struct Case {
        const char* text;
        const char* error;  // null: accepted
    };
    const Case cases[] = {
        {"tree pict 450 G  # comment\n\n  # only a comment\n", nullptr},
        {"tree pict 450 G transparency=13 file=trees/oak.png\n", nullptr},
        {"m mask\nm2 mask S\nsky text 1 u\nq1bike part\n", nullptr},
        {"tree pict 450\n", "line 1: pict and text need a distance and a clipping letter (U, G or S)"},
        {"tree pict 0 G\n", "line 1: distance 0 is not 1 to 999"},
        {"tree pict 1000 G\n", "line 1: distance 1000 is not 1 to 999"},
        {"tree pict 5 X\n", "line 1: pict and text need a distance and a clipping letter (U, G or S)"},
        {"\ntree picture 5 U\n", "line 2: kind \"picture\" is not pict, text, mask or part"},
        {"tree\n", "line 1: no kind after the name"},
        {"tree pict 5 U transparency=9\n", "line 1: transparency 9 is not 10 to 15"},
        {"tree pict 5 U extra\n", "line 1: unexpected \"extra\""},
        {"m mask Q\n", "line 1: a mask takes only a clipping letter (U, G or S)"},
        {"elevenchars pict 5 U\n", "line 1: name \"elevenchars\" is longer than 10 characters"},
        {"sixteencharacter part\n", "line 1: name \"sixteencharacter\" is longer than 15 characters"},
        {"tree pict 5 U\nTREE part\n", "line 2: \"TREE\" is already on line 1"},
    };
    for (const Case& c : cases) {
        std::vector<PackListLine> lines;
        std::string error;
        const ErrorCode err = lgrpack_parse_list(c.text, &lines, &error);
        if (!c.error) {
            EXPECT_EQ(err, ERR_OK) << c.text << error;
        } else {
            EXPECT_EQ(err, ERR_INVALID) << c.text;
            EXPECT_EQ(error, c.error) << c.text;
        }
    }
    // Acceptance alone does not show that the values were stored, so two lines are checked field
    // by field.
    std::vector<PackListLine> lines;
    std::string error;
    ASSERT_EQ(lgrpack_parse_list("tree pict 450 G transparency=13 file=oak.png\nm mask S\n", &lines, &error), ERR_OK);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, PICTURE_KIND_PICTURE);
    EXPECT_EQ(lines[0].distance, 450);
    EXPECT_EQ(lines[0].clipping, CLIP_GROUND);
    EXPECT_EQ(lines[0].transparency, TRANSPARENCY_BOTTOM_RIGHT);
    EXPECT_EQ(lines[0].file, "oak.png");
    // A mask counts as listed although its line carries no distance; only part lines stand for
    // unlisted pictures.
    EXPECT_TRUE(lines[1].listed);
    EXPECT_EQ(lines[1].clipping, CLIP_SKY);
}

TEST(LgrPack, RoundTripKeepsColoursTransparencyAndListValues) {
    std::vector<PackListLine> lines;
    std::string error;
    // Pictures are matched to lines by position, so the ones pushed below must keep this order:
    // sky, tree, shape, qgrass, qfood1, then the 22 parts.
    ASSERT_EQ(lgrpack_parse_list("sky text 900 S\ntree pict 450 G\nshape mask G\nqgrass part\nqfood1 part\n" +
                                     parts_list(),
                                 &lines, &error),
              ERR_OK);
    std::vector<RgbaPicture> pictures;
    pictures.push_back(solid(5, 3, 10, 20, 200));
    // The tree: transparent except for a trunk column of two colours.
    RgbaPicture tree = solid(3, 4, 0, 0, 0, 0);
    // Only column 1 is painted, at byte (y * 3 + 1) * 4, so row 2 starts at byte 28. Rows 0 and 1
    // get red 30, rows 2 and 3 red 120; both outer columns stay transparent.
    for (uint32_t y = 0; y < 4; ++y) {
        uint8_t* px = &tree.rgba[(y * 3 + 1) * 4];
        const uint8_t c[4] = {uint8_t(y < 2 ? 30 : 120), 90, 10, 255};
        std::memcpy(px, c, 4);
    }
    pictures.push_back(tree);
    pictures.push_back(solid(4, 4, 255, 255, 255));
    pictures.push_back(solid(8, 8, 40, 140, 40));
    RgbaPicture apple = solid(2, 2, 200, 0, 0);
    apple.rgba[3] = 0;  // the top-left pixel is transparent, as the unlisted mode 14 needs
    pictures.push_back(apple);
    // The red value steps by 10, giving 22 different colours. With the six of the pictures above
    // that makes 28, few enough for a 256-entry palette to hold each exactly, which the byte
    // comparison below depends on.
    for (size_t i = 0; i < 22; ++i) {
        pictures.push_back(solid(3, 2, uint8_t(i * 10), 50, 60));
        pictures.back().rgba[3] = 0;  // parts are read with the top-left index transparent
    }

    std::vector<uint8_t> bytes;
    std::vector<std::string> warnings;
    ASSERT_EQ(lgrpack_build(lines, pictures, &bytes, &warnings, &error), ERR_OK) << error;
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    LgrFile file;
    ASSERT_EQ(lgr_parse(&file, bytes.data(), bytes.size()), ERR_OK);
    // This has to stop the test on a mismatch, since the loop uses the same index for the file's
    // pictures, the list lines and the inputs.
    ASSERT_EQ(file.count, int32_t(lines.size()));
    for (int32_t i = 0; i < file.count; ++i) {
        const LgrPicture& p = file.pictures[i];
        EXPECT_EQ(std::string(p.name), lines[size_t(i)].name);
        const RgbaPicture& in = pictures[size_t(i)];
        ASSERT_EQ(p.image.width, in.width) << p.name;
        ASSERT_EQ(p.image.height, in.height) << p.name;
        for (uint32_t y = 0; y < in.height; ++y) {
            for (uint32_t x = 0; x < in.width; ++x) {
                // The input is addressed from the top and the pack from the bottom: in the tree, 4
                // rows high, input row 0 is compared with pack row 3.
                const uint8_t* want = &in.rgba[(y * in.width + x) * 4];
                // The pack's row 0 is the picture's bottom row.
                const uint8_t* got = &p.image.pixels[((in.height - 1 - y) * in.width + x) * 4];
                // For a transparent pixel only alpha is compared, because its colour need not
                // survive the trip. An opaque pixel must match in all four bytes.
                if (want[3] < RGBA_OPAQUE_ALPHA) {
                    EXPECT_EQ(got[3], 0) << p.name << " " << x << "," << y;
                } else {
                    EXPECT_EQ(std::memcmp(got, want, 4), 0) << p.name << " " << x << "," << y;
                }
            }
        }
    }
    EXPECT_EQ(file.pictures[0].kind, PICTURE_KIND_TEXTURE);
    EXPECT_EQ(file.pictures[0].distance, 900);
    EXPECT_EQ(file.pictures[0].clipping, CLIP_SKY);
    // The tree's line names no transparency, so the builder chose this one for a picture with
    // transparent pixels; the fully opaque mask below gets TRANSPARENCY_OPAQUE instead.
    EXPECT_EQ(file.pictures[1].transparency, TRANSPARENCY_INDEX0);
    EXPECT_EQ(file.pictures[1].clipping, CLIP_GROUND);
    EXPECT_EQ(file.pictures[2].kind, PICTURE_KIND_MASK);
    // A mask line has no distance to give, and the pack reads back 0.
    EXPECT_EQ(file.pictures[2].distance, 0);
    EXPECT_EQ(file.pictures[2].transparency, TRANSPARENCY_OPAQUE);
    EXPECT_EQ(file.pictures[3].kind, PICTURE_KIND_TEXTURE);  // qgrass, unlisted
    // The pictures and their pixels belong to the file, so this comes after the last look at them.
    lgr_free(&file);
}

TEST(LgrPack, WarningsAndRefusals) {
    std::vector<PackListLine> lines;
    std::string error;
    ASSERT_EQ(lgrpack_parse_list("qfood1 part\nsky text 5 U transparency=11\n" + parts_list(), &lines, &error),
              ERR_OK);
    std::vector<RgbaPicture> pictures;
    RgbaPicture apple = solid(2, 2, 200, 0, 0);
    apple.rgba[7] = 0;  // transparent, but the top-left pixel (mode 14's) is opaque
    pictures.push_back(apple);
    pictures.push_back(solid(2, 2, 1, 2, 3));
    // Wholly transparent parts have a transparent corner pixel too, so they do not run into the
    // complaint that the apple is there to cause.
    for (int i = 0; i < 22; ++i) pictures.push_back(solid(1, 1, 9, 9, 9, 0));
    std::vector<uint8_t> bytes;
    std::vector<std::string> warnings;
    ASSERT_EQ(lgrpack_build(lines, pictures, &bytes, &warnings, &error), ERR_OK) << error;
    // Guards the two indexed reads. Further warnings are tolerated, but these two must come first,
    // in list order.
    ASSERT_GE(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "qfood1: transparent pixels will show (transparency 14 takes an opaque corner pixel)");
    EXPECT_EQ(warnings[1], "sky: transparency 11 is replaced by 10 when the pack is read");

    // Too few pictures, and no q1bike.
    bytes.clear();
    // The first five lines still include q1bike, at index 2, and lines and pictures are cut alike,
    // so the count is what gets refused.
    std::vector<PackListLine> few(lines.begin(), lines.begin() + 5);
    std::vector<RgbaPicture> few_pictures(pictures.begin(), pictures.begin() + 5);
    EXPECT_EQ(lgrpack_build(few, few_pictures, &bytes, &warnings, &error), ERR_INVALID);
    EXPECT_EQ(error, "a pack holds 22 to 3500 pictures, not 5");
    // Index 2 is q1bike, after qfood1 and sky. Renaming it in place keeps the count at 24, which
    // is within the limits, so only the missing palette carrier can be reported.
    lines[2].name = "q3bike";
    EXPECT_EQ(lgrpack_build(lines, pictures, &bytes, &warnings, &error), ERR_INVALID);
    EXPECT_EQ(error, "no picture \"q1bike\" (it carries the pack's palette)");
}

TEST(LgrPack, ManyColoursAreReducedDeterministically) {
    // A fixed seed makes the generator give the same sequence on every run, so the error bound
    // below cannot pass one time and fail the next.
    std::mt19937 random(11);
    RgbaPicture noise = solid(64, 64, 0, 0, 0);
    // Only the three colour bytes of each pixel are replaced; alpha keeps the 255 from solid(), so
    // no pixel may map to the transparent index.
    for (size_t i = 0; i < noise.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) noise.rgba[i + size_t(c)] = uint8_t(random());
    }
    Palette a, b;
    quantise_build_palette(&a, {&noise});
    quantise_build_palette(&b, {&noise});
    EXPECT_EQ(a.used, 256);
    // Equal palettes are required byte for byte, and the mapping through b further down must give
    // the same indices as through a. The same pictures therefore always yield the same pack
    // colours.
    EXPECT_EQ(std::memcmp(a.rgb, b.rgb, sizeof a.rgb), 0);
    const std::vector<uint8_t> indices = quantise_map(a, noise);
    EXPECT_EQ(indices, quantise_map(b, noise));
    // Every pixel maps to a colour entry (never the transparent one), and the
    // error stays well below the colour range for uniform noise.
    double total_error = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        ASSERT_NE(indices[i], QUANTISE_TRANSPARENT_INDEX);
        for (int c = 0; c < 3; ++c)
            total_error += std::abs(int(noise.rgba[i * 4 + size_t(c)]) - int(a.rgb[indices[i] * 3 + c]));
    }
    // This is the mean difference per channel, over 64 x 64 x 3 = 12288 samples, not the worst
    // pixel.
    EXPECT_LT(total_error / double(indices.size() * 3), 24.0);
}

// The base class supplies the scratch directory and the put() and path() helpers, so list and
// pictures are real files here.
class LgrPackFiles : public TempDirTest {
protected:
    // An uncompressed 32-bit TGA of a 2 x 2 picture, top row red and green,
    // bottom row blue and transparent, stored either way up.
    void put_tga(const std::string& name, bool top_first) {
        // An 18-byte TGA header: type 2 is uncompressed true colour, bytes 12 and 14 are the low
        // bytes of width and height, and byte 16 is the bits per pixel. Byte 17 holds 8 alpha
        // bits, plus 0x20 when the top row is stored first.
        std::string bytes(18, '\0');
        bytes[2] = 2;
        bytes[12] = 2;
        bytes[14] = 2;
        bytes[16] = 32;
        bytes[17] = char(8 | (top_first ? 0x20 : 0));
        // TGA stores blue, green, red, alpha, so 00 00 ff ff is opaque red. The explicit length 4
        // is needed because the literals contain zero bytes, where a plain string constructor
        // would stop.
        const std::string top = std::string("\0\0\xff\xff", 4) + std::string("\0\xff\0\xff", 4);
        const std::string bottom = std::string("\xff\0\0\xff", 4) + std::string("\0\0\0\0", 4);
        // The row order follows the flag in byte 17, so both variants describe the same picture
        // and must decode alike.
        bytes += top_first ? top + bottom : bottom + top;
        put(name, bytes);
    }
};

TEST_F(LgrPackFiles, PicturesFromTgaFilesEitherWayUp) {
    put_tga("tree.tga", true);
    put_tga("other.tga", false);
    // The tree has no file= and is taken from tree.tga, after its own name; bush shows the
    // explicit form. The parts all reuse tree.tga and only bring the pack up to the required
    // pictures.
    std::string list = "tree pict 400 U\nbush pict 400 U file=other.tga\n";
    for (const char* name : kBuiltinPictureNames) {
        list += std::string(name) + " part file=tree.tga\n";
    }
    put("pack.lst", list);
    std::vector<uint8_t> bytes;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_EQ(lgrpack_build_files(path("pack.lst").c_str(), dir_.c_str(), &bytes, &warnings, &error), ERR_OK)
        << error;
    LgrFile file;
    ASSERT_EQ(lgr_parse(&file, bytes.data(), bytes.size()), ERR_OK);
    for (int i = 0; i < 2; ++i) {
        const uint8_t* px = file.pictures[i].image.pixels.get();
        // Row 0 is the bottom: blue, then transparent; row 1: red, green.
        EXPECT_EQ(std::vector<uint8_t>(px, px + 16),
                  (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 255}))
            << i;
    }
    lgr_free(&file);

    // One line is far below the 22-picture minimum, yet the file error is what comes back:
    // pictures are read before the count is judged.
    put("bad.lst", "qfood1 part file=missing.tga\n");
    EXPECT_EQ(lgrpack_build_files(path("bad.lst").c_str(), dir_.c_str(), &bytes, &warnings, &error), ERR_IO);
    EXPECT_EQ(error, path("missing.tga") + ": cannot open");
    // Type 10 is run-length encoded true colour. The header is complete at 3 + 15 = 18 bytes, so
    // the type is refused as unsupported rather than the file as unreadable.
    put("rle.tga", std::string("\0\0\x0a", 3) + std::string(15, '\0'));
    put("rle.lst", "qfood1 part file=rle.tga\n");
    EXPECT_EQ(lgrpack_build_files(path("rle.lst").c_str(), dir_.c_str(), &bytes, &warnings, &error),
              ERR_UNSUPPORTED);
}

}  // namespace
