// The TGA reader: the types and depths it takes, the fields it skips, the
// origin bit it leaves alone, and a refusal with the right code for every
// file it cannot take, from memory and from a file, without reading past the
// data or allocating for pixels that are not there.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/stream.h"
#include "render/image_tga.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The defaults describe a plain 2 x 2, 24-bit, uncompressed true-colour file, so a case names only
// the fields it changes. Designated initialisers must follow the order of declaration here.
struct Header {
    uint8_t id_length = 0;
    uint8_t map_type = 0;
    uint8_t type = 2;
    uint16_t map_first = 0;
    uint16_t map_entries = 0;
    uint8_t map_bits = 0;
    uint16_t width = 2;
    uint16_t height = 2;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
};

// Two-byte fields are written low byte first by shifting, so the result does not depend on the
// host: 65535 gives FF FF, 5 gives 05 00. Bytes 8 to 11, the image origin, stay zero.
Bytes encode(const Header& h) {
    Bytes b(18, 0);
    b[0] = h.id_length, b[1] = h.map_type, b[2] = h.type;
    b[3] = uint8_t(h.map_first), b[4] = uint8_t(h.map_first >> 8);
    b[5] = uint8_t(h.map_entries), b[6] = uint8_t(h.map_entries >> 8);
    b[7] = h.map_bits;
    b[12] = uint8_t(h.width), b[13] = uint8_t(h.width >> 8);
    b[14] = uint8_t(h.height), b[15] = uint8_t(h.height >> 8);
    b[16] = h.depth, b[17] = h.descriptor;
    return b;
}

// A whole file: header, image id, colour map, then pixels counting up from 1.
Bytes tga_file(const Header& h, size_t pixel_bytes, size_t map_bytes) {
    Bytes b = encode(h);
    // The fillers differ from the first pixel byte, which is 1, so an id or map skipped by the
    // wrong length shows at the first comparison.
    b.insert(b.end(), h.id_length, 0xEE);
    b.insert(b.end(), map_bytes, 0xDD);
    for (size_t i = 0; i < pixel_bytes; ++i) b.push_back(uint8_t(i + 1));
    return b;
}

// The memory stream is opened directly over the caller's vector, which therefore has to outlive
// the read.
ErrorCode read_memory(Image& image, Bytes& bytes) {
    Stream s;
    EXPECT_EQ(stream_open_memory(&s, bytes.data(), bytes.size(), bytes.size(), STREAM_READ), ERR_OK);
    return image_read_tga(image, s);
}

ErrorCode read_file(Image& image, const Bytes& bytes) {
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    const std::string path = (std::filesystem::temp_directory_path() / ("vurix_test_tga_" + std::to_string(getpid()) + ".tga")).string();
    {
        // The inner scope closes the file, which flushes it, before it is opened again for
        // reading.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Stream s;
    EXPECT_EQ(stream_open(&s, path.c_str(), STREAM_READ), ERR_OK);
    // The result is held until the stream is closed and the file removed, so a refused file is
    // cleaned up like an accepted one.
    ErrorCode err = image_read_tga(image, s);
    stream_close(&s);
    std::remove(path.c_str());
    return err;
}

}  // namespace

TEST(Tga, AcceptedFilesKeepTheirBytesInStoredOrder) {
    struct Case {
        const char* name;
        Header header;
        size_t map_bytes;
        ImageType type;
        uint32_t bpp;
    } cases[] = {
        {"bgr 24", {}, 0, IMAGE_BGR, 3},
        {"bgra 32", {.depth = 32, .descriptor = 8}, 0, IMAGE_BGRA, 4},
        {"grey 8", {.type = 3, .depth = 8}, 0, IMAGE_GRAY8, 1},
        {"image id skipped", {.id_length = 7}, 0, IMAGE_BGR, 3},
        {"colour map skipped", {.map_type = 1, .map_entries = 3, .map_bits = 24}, 9, IMAGE_BGR, 3},
        {"15-bit map entries take two bytes", {.map_type = 1, .map_entries = 5, .map_bits = 15}, 10, IMAGE_BGR, 3},
        // The origin bit says the first row is the top one; rows stay as stored.
        {"top-left origin", {.depth = 32, .descriptor = 0x28}, 0, IMAGE_BGRA, 4},
        {"odd size", {.width = 3, .height = 5}, 0, IMAGE_BGR, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows carry no padding: the 3 x 5 case at 3 bytes a pixel is exactly 45 bytes.
        const size_t pixel_bytes = size_t(c.header.width) * c.header.height * c.bpp;
        Bytes file = tga_file(c.header, pixel_bytes, c.map_bytes);
        // The same bytes go through a memory stream and a file stream, and both must give the same
        // answer.
        for (bool from_file : {false, true}) {
            Image image;
            ASSERT_EQ(from_file ? read_file(image, file) : read_memory(image, file), ERR_OK);
            EXPECT_EQ(image.type, c.type);
            EXPECT_EQ(image.width, c.header.width);
            EXPECT_EQ(image.height, c.header.height);
            // This has to stop the test on a mismatch, because the loop below indexes pixels by
            // the expected size.
            ASSERT_EQ(image.pixel_bytes, pixel_bytes);
            // Counting up from 1 without a break shows three things at once: the id and map were
            // skipped exactly, no channels were swapped, and no rows were turned over.
            for (size_t i = 0; i < pixel_bytes; ++i) ASSERT_EQ(image.pixels[i], uint8_t(i + 1)) << i;
            // A colour map in a true-colour file is passed over, not kept as a palette.
            EXPECT_EQ(image.palette, nullptr);
            image_free(image);
        }
    }
}

TEST(Tga, RefusedFilesGiveTheirCodeAndAnEmptyImage) {
    struct Case {
        const char* name;
        Header header;
        // Set apart from the header so that the two can disagree: "short pixel data" promises 2 x
        // 2 x 3 = 12 bytes and brings 11.
        size_t pixel_bytes;  // actually present
        ErrorCode want;
    } cases[] = {
        {"run-length true colour", {.type = 10}, 12, ERR_UNSUPPORTED},
        {"run-length grey", {.type = 11, .depth = 8}, 4, ERR_UNSUPPORTED},
        {"run-length colour-mapped", {.type = 9, .depth = 8}, 4, ERR_UNSUPPORTED},
        {"colour-mapped", {.map_type = 1, .type = 1, .map_entries = 2, .map_bits = 24, .depth = 8}, 10,
         ERR_UNSUPPORTED},
        {"no image data", {.type = 0}, 0, ERR_UNSUPPORTED},
        {"16-bit colour", {.depth = 16}, 8, ERR_UNSUPPORTED},
        {"15-bit colour", {.depth = 15}, 8, ERR_UNSUPPORTED},
        {"8-bit true colour", {.depth = 8}, 4, ERR_UNSUPPORTED},
        {"grey with alpha", {.type = 3, .depth = 16}, 8, ERR_UNSUPPORTED},
        {"zero width", {.width = 0}, 0, ERR_INVALID},
        {"zero height", {.height = 0}, 0, ERR_INVALID},
        {"short pixel data", {}, 11, ERR_GENERAL},
        {"short image id", {.id_length = 200}, 0, ERR_GENERAL},
        // 65535 x 65535 x 4 bytes promised, ten present: refused before any
        // allocation of that size.
        {"huge promise", {.width = 65535, .height = 65535, .depth = 32}, 10, ERR_GENERAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No map bytes are added separately, so the colour-mapped case counts them in its 10: two
        // 3-byte entries and four one-byte pixels.
        Bytes file = tga_file(c.header, c.pixel_bytes, 0);
        for (bool from_file : {false, true}) {
            Image image;
            EXPECT_EQ(from_file ? read_file(image, file) : read_memory(image, file), c.want);
            // A refusal must leave no buffer behind, which is why this loop has no image_free.
            EXPECT_EQ(image.pixels, nullptr);
            EXPECT_EQ(image.pixel_bytes, 0u);
        }
    }
    // A header is 18 bytes, so these are an empty file, a single byte and a header one byte short.
    for (size_t n : {0, 1, 17}) {
        Bytes header = encode(Header{});
        header.resize(n);
        Image image;
        EXPECT_EQ(read_memory(image, header), ERR_GENERAL) << n << " header bytes";
    }
}

// The renderer's own textures, drawn by vurix-imggen at build time.
TEST(Tga, GeneratedTexturesDecode) {
    // The generated pictures lie in res-gen, a sibling of the run directory.
    const std::filesystem::path gen = std::filesystem::path(VURIX_RUN_DIR).parent_path() / "res-gen";
    struct Case {
        const char* file;
        ImageType type;
        uint32_t size;
    } cases[] = {{"white.tga", IMAGE_BGR, 8}, {"missing.tga", IMAGE_BGRA, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Stream s;
        // Stops the test when the picture is not there, before an unopened stream is read.
        ASSERT_EQ(stream_open(&s, (gen / c.file).c_str(), STREAM_READ), ERR_OK);
        Image image;
        ASSERT_EQ(image_read_tga(image, s), ERR_OK);
        stream_close(&s);
        EXPECT_EQ(image.type, c.type);
        EXPECT_EQ(image.width, c.size);
        EXPECT_EQ(image.height, c.size);
        if (c.type == IMAGE_BGR) {
            for (uint64_t i = 0; i < image.pixel_bytes; ++i) ASSERT_EQ(image.pixels[i], 255);
        } else {
            // Alpha is the fourth byte of a BGRA pixel, so the walk starts at 3 and steps by 4,
            // over 32 x 32 = 1024 pixels.
            for (uint64_t i = 3; i < image.pixel_bytes; i += 4) ASSERT_EQ(image.pixels[i], 255) << "opaque";
        }
        image_free(image);
    }
}

TEST(Tga, ImageAllocRefusesSizesThatCannotExist) {
    Image image;
    // The 4 x 4 size is ordinary, so the refusal has to come from the type value.
    EXPECT_EQ(image_alloc(image, 4, 4, ImageType(9)), ERR_INVALID);
    // An indexed pixel takes one byte, so 3 x 2 gives 6; the palette is counted separately in
    // palette_bytes.
    ASSERT_EQ(image_alloc(image, 3, 2, IMAGE_INDEXED8), ERR_OK);
    EXPECT_EQ(image.pixel_bytes, 6u);
    EXPECT_EQ(image.palette_bytes, IMAGE_PALETTE_BYTES);
    image_free(image);
    // Freeing also clears the pointers, so a freed image looks like an empty one.
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.palette, nullptr);
}
