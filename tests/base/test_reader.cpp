/*
 * Checks that a Reader decodes little-endian fields and latches its first error, over plain memory
 * as well as over a Stream, and that bytes produced by a Writer read back unchanged. The tests lay
 * out known bytes, pull fields in order and then look at the offset and at err. Once err is set,
 * later reads are expected to yield zero, so a parser can read a run of fields and check a single
 * time at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "base/reader.h"
#include "base/stream.h"
#include "base/writer.h"

TEST(Reader, LittleEndianFieldsAndStickyError) {
    // The fields take 1 + 2 + 4 + 8 = 15 bytes, which leaves 0xAA as the lone byte that is too
    // little for a u16. The eight bytes ending in 0xF0, 0x3F are the IEEE double 1.0, lowest byte
    // first.
    const uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xAA};
    Reader r;
    reader_init_memory(&r, bytes, sizeof bytes);
    EXPECT_EQ(reader_u8(&r), 0x01);
    EXPECT_EQ(reader_u16(&r), 0x1234);
    EXPECT_EQ(reader_u32(&r), 0x12345678u);
    EXPECT_EQ(reader_f64(&r), 1.0);
    EXPECT_EQ(reader_offset(r), 15u);
    EXPECT_TRUE(reader_ok(r));
    EXPECT_EQ(reader_u16(&r), 0);  // one byte left: fails, consumes nothing
    EXPECT_EQ(r.err, ERR_GENERAL);
    EXPECT_EQ(reader_u8(&r), 0);  // sticky even though a byte remains
    // Nonzero filler proves that a failed bulk read clears the destination instead of leaving
    // stale bytes.
    uint8_t out[3] = {9, 9, 9};
    EXPECT_FALSE(reader_bytes(&r, out, 3));
    EXPECT_EQ(out[0] | out[1] | out[2], 0);
}

TEST(Reader, ParserVerdictIsKept) {
    const uint8_t bytes[] = {1, 2};
    Reader r;
    reader_init_memory(&r, bytes, sizeof bytes);
    reader_fail(&r, ERR_INVALID);
    reader_fail(&r, ERR_CAPACITY);
    EXPECT_EQ(r.err, ERR_INVALID);
    EXPECT_EQ(reader_u8(&r), 0);
}

TEST(Reader, FileStreamRefillsAcrossTheWindow) {
    // 1000 u32 values read through a 64-byte window: fields straddle refills.
    std::vector<uint8_t> data;
    // The product wraps modulo 2^32 and varies all four bytes, so a byte lost or swapped at a
    // refill changes the value.
    for (uint32_t i = 0; i < 1000; ++i)
        for (int b = 0; b < 4; ++b) data.push_back(static_cast<uint8_t>((i * 2654435761u) >> (8 * b)));
    data.push_back(7);  // odd tail: the last u32 read fails
    ScratchDir scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string path = (scratch.path / "data.bin").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);

    Stream s;
    ASSERT_EQ(stream_open(&s, path.c_str(), STREAM_READ), 0);
    uint8_t window[64];
    Reader r;
    reader_init_stream(&r, &s, window, sizeof window);
    EXPECT_EQ(reader_u8(&r), data[0]);
    // Together with the single byte above this consumes value 0, so the loop starts at i = 1.
    reader_skip(&r, 3);
    for (uint32_t i = 1; i < 1000; ++i) ASSERT_EQ(reader_u32(&r), i * 2654435761u) << i;
    EXPECT_EQ(reader_offset(r), 4000u);
    EXPECT_EQ(reader_u32(&r), 0u);
    EXPECT_EQ(r.err, ERR_GENERAL);

    // A bulk read larger than the window, then a skip past the end.
    ASSERT_EQ(stream_rewind(&s), 0);
    // The stream is rewound first, and the new init drops the error latched by the failed u32.
    reader_init_stream(&r, &s, window, sizeof window);
    // 4001 - 3001 leaves 1000 bytes, so the skip of 2000 must fail.
    std::vector<uint8_t> bulk(3001);
    EXPECT_TRUE(reader_bytes(&r, bulk.data(), bulk.size()));
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 3001), bulk);
    EXPECT_FALSE(reader_skip(&r, 2000));
    stream_close(&s);
}

TEST(Reader, StreamCodesPassThrough) {
    uint8_t block[4] = {1, 2, 3, 4};
    Stream s;
    stream_open_memory(&s, block, sizeof block, sizeof block, STREAM_WRITE);
    Reader r;
    reader_init_stream(&r, &s, nullptr, 0);
    EXPECT_EQ(r.err, ERR_DIRECTION);
    stream_open_memory(&s, block, sizeof block, sizeof block, STREAM_READ);
    s.position = 2;  // a memory stream is read in place from its position
    reader_init_stream(&r, &s, nullptr, 0);
    EXPECT_EQ(reader_u16(&r), 0x0403);
}

TEST(Writer, FieldsAndCapacity) {
    uint8_t block[12];
    Writer w;
    writer_init(&w, block, sizeof block);
    EXPECT_TRUE(writer_u32(&w, 0x11223344));
    EXPECT_TRUE(writer_f64(&w, 1.0));
    EXPECT_FALSE(writer_u8(&w, 1));
    EXPECT_EQ(w.err, ERR_CAPACITY);
    EXPECT_EQ(writer_size(w), 12u);
    Reader r;
    reader_init_memory(&r, block, sizeof block);
    EXPECT_EQ(reader_u32(&r), 0x11223344u);
    EXPECT_EQ(reader_f64(&r), 1.0);
}
