// PCX decoding as packs store it: runs across row ends, padding columns,
// zero-length runs, the palette after its marker, and refusal of bad headers
// and short data; the encoder's output decodes to what went in.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "base/reader.h"
#include "render/pcx.h"

namespace {

// Builds a run-length encoded, 8-bit PCX header. The bounds are inclusive, so xmin 10 and xmax 12
// make a picture 3 wide. The line argument is the stored bytes per row, which may exceed the width
// and then adds padding columns.
std::vector<uint8_t> header(uint16_t xmin, uint16_t ymin, uint16_t xmax, uint16_t ymax, uint16_t line,
                            uint8_t version = 5, uint8_t planes = 1) {
    std::vector<uint8_t> h(PCX_HEADER_SIZE, 0);
    h[0] = 10;
    h[1] = version;
    h[2] = 1;
    h[3] = 8;
    // PCX words are little-endian: the low byte goes first.
    auto put = [&h](size_t at, uint16_t v) {
        h[at] = uint8_t(v);
        h[at + 1] = uint8_t(v >> 8);
    };
    put(4, xmin);
    put(6, ymin);
    put(8, xmax);
    put(10, ymax);
    h[65] = planes;
    put(66, line);
    return h;
}

// The marker byte 12 comes before 256 colours of three bytes. Values are i * 7 cut to a byte, so
// the last one, 767 * 7 = 5369, is stored as 249.
void add_palette(std::vector<uint8_t>* bytes) {
    bytes->push_back(12);
    for (int i = 0; i < 768; ++i) bytes->push_back(uint8_t(i * 7));
}

// The offset is taken after decoding, so a test can tell how far the reader went and whether the
// next entry in a pack would start at the right byte.
ErrorCode decode(const std::vector<uint8_t>& bytes, PackImage* image, size_t* consumed = nullptr) {
    Reader r;
    reader_init_memory(&r, bytes.data(), bytes.size());
    ErrorCode err = pcx_decode(&r, image);
    if (consumed) *consumed = size_t(reader_offset(r));
    return err;
}

TEST(LgrPcx, RunsCrossRowsAndPaddingColumnsAreDropped) {
    // 3 x 2 picture in rows of 4 bytes: a run of 5 covers row 0 and the first
    // byte of row 1; the zero-length run (0xC0) gives nothing.
    std::vector<uint8_t> bytes = header(10, 20, 12, 21, 4);
    // A byte of 0xC0 or more is a run whose low six bits are the count. The data unpacks to 9 9 9
    // 9, then 9 200 3 4. Dropping the fourth column leaves 9 9 9 and 9 200 3. The value 200 is
    // itself above 0xC0 and so has to be written as a run of one.
    const uint8_t data[] = {0xC5, 9, 0xC0, 77, 0xC1, 200, 3, 0xC1, 4};
    bytes.insert(bytes.end(), data, data + sizeof data);
    add_palette(&bytes);
    bytes.push_back(0xEE);  // the next entry's first byte

    PackImage image;
    size_t consumed = 0;
    ASSERT_EQ(decode(bytes, &image, &consumed), ERR_OK);
    EXPECT_EQ(image.type, PACK_IMAGE_INDEXED8);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    const uint8_t expected[] = {9, 9, 9, 9, 200, 3};
    // The size is asserted first so that the comparison cannot read past the decoded pixels.
    ASSERT_EQ(image.pixel_bytes, sizeof expected);
    EXPECT_EQ(std::memcmp(image.pixels.get(), expected, sizeof expected), 0);
    ASSERT_EQ(image.palette_bytes, 768u);
    EXPECT_EQ(image.palette[767], uint8_t(767 * 7));
    EXPECT_EQ(consumed, bytes.size() - 1);  // stops right after the palette
}

TEST(LgrPcx, ARunLongerThanThePictureIsCutAtItsEnd) {
    std::vector<uint8_t> bytes = header(0, 0, 1, 0, 2);
    const uint8_t data[] = {0xFF, 5};  // 63 pixels for a picture of 2
    bytes.insert(bytes.end(), data, data + sizeof data);
    add_palette(&bytes);
    PackImage image;
    size_t consumed = 0;
    ASSERT_EQ(decode(bytes, &image, &consumed), ERR_OK);
    EXPECT_EQ(image.pixels[1], 5);
    // The surplus 61 pixels are discarded without disturbing the input position: the palette is
    // still found right after the run.
    EXPECT_EQ(consumed, bytes.size());
}

TEST(LgrPcx, BadHeadersAndShortDataAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The byte 1 is below 0xC0 and stands for one pixel, so data_bytes is also the number of
    // pixels supplied. A 2 x 2 picture needs 4.
    auto with_data = [](std::vector<uint8_t> h, size_t data_bytes, bool palette) {
        for (size_t i = 0; i < data_bytes; ++i) h.push_back(1);
        if (palette) add_palette(&h);
        return h;
    };
    std::vector<uint8_t> short_palette = with_data(header(0, 0, 1, 1, 2), 4, true);
    // Leaves 767 palette bytes after the marker.
    short_palette.pop_back();
    const Case cases[] = {
        {"version 4", with_data(header(0, 0, 1, 1, 2, 4), 4, true)},
        {"two planes", with_data(header(0, 0, 1, 1, 2, 5, 2), 4, true)},
        {"xmax below xmin", with_data(header(5, 0, 4, 1, 2), 4, true)},
        {"ymax below ymin", with_data(header(0, 5, 1, 4, 2), 4, true)},
        {"line narrower than the picture", with_data(header(0, 0, 3, 1, 2), 8, true)},
        {"short header", std::vector<uint8_t>(100, 0)},
        {"pixels end early", with_data(header(0, 0, 1, 1, 2), 3, false)},
        {"no palette", with_data(header(0, 0, 1, 1, 2), 4, false)},
        {"palette one byte short", short_palette},
        {"huge picture, few bytes", with_data(header(0, 0, 65535, 65535, 65535), 40, true)},
    };
    for (const Case& c : cases) {
        PackImage image;
        EXPECT_EQ(decode(c.bytes, &image), ERR_INVALID) << c.what;
        // A refusal must also leave the image empty, so a caller cannot pick up half-decoded
        // pixels.
        EXPECT_EQ(image.type, PACK_IMAGE_NONE) << c.what;
        EXPECT_FALSE(image.pixels) << c.what;
    }
}

TEST(LgrPcx, EncodedPicturesDecodeToTheirIndices) {
    std::mt19937 random(7);
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i ^ 0x5A);
    // A run holds at most 63 pixels, so the widths 64, 65 and 130 with few colours force the
    // encoder to split runs. The 1 x 1 picture is the smallest case.
    const struct {
        uint32_t width, height;
        int colours;  // few colours make long runs
    } sizes[] = {{1, 1, 256}, {3, 5, 2}, {64, 3, 1}, {65, 2, 256}, {130, 7, 3}, {7, 130, 256}};
    for (const auto& s : sizes) {
        std::vector<uint8_t> indices(size_t(s.width) * s.height);
        // Small colour sets start at 190, close to the run marker: three colours give 190, 191 and
        // 192, and 192 is 0xC0, which cannot be written as a plain byte. With 256 colours the
        // whole byte range is used.
        for (uint8_t& v : indices) v = uint8_t(random() % unsigned(s.colours) + (s.colours < 256 ? 190 : 0));
        std::vector<uint8_t> bytes;
        pcx_encode(&bytes, indices.data(), s.width, s.height, palette);
        PackImage image;
        size_t consumed = 0;
        ASSERT_EQ(decode(bytes, &image, &consumed), ERR_OK) << s.width << "x" << s.height;
        EXPECT_EQ(consumed, bytes.size());
        ASSERT_EQ(image.width, s.width);
        ASSERT_EQ(image.height, s.height);
        EXPECT_EQ(std::memcmp(image.pixels.get(), indices.data(), indices.size()), 0);
        EXPECT_EQ(std::memcmp(image.palette.get(), palette, 768), 0);
    }
}

}  // namespace
