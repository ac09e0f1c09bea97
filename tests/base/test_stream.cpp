// Stream over memory blocks and files: short reads, capacity limits, the
// direction checks, printf truncation, seeking and the file mode strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/stream.h"
#include "../common/temp_dir.h"

namespace {

// A block with guard bytes on both sides, so a stray copy shows up.
struct GuardedBlock {
    // The layout is 16 guard bytes, 64 usable bytes and 16 more guard bytes, 96 in total.
    static constexpr int kGuard = 16;
    unsigned char bytes[kGuard + 64 + kGuard];
    GuardedBlock() { std::memset(bytes, 0xAB, sizeof bytes); }
    unsigned char* block() { return bytes + kGuard; }
    // The rear check starts at the capacity given to the stream, not at the end of the 64 usable
    // bytes. With capacity 8 it covers indices 24 to 95, so a write just one byte past the
    // stream's limit is caught even though it stays inside the array.
    bool guards_intact(uint64_t capacity) const {
        for (int i = 0; i < kGuard; ++i) {
            if (bytes[i] != 0xAB) return false;
        }
        for (uint64_t i = kGuard + capacity; i < sizeof bytes; ++i) {
            if (bytes[i] != 0xAB) return false;
        }
        return true;
    }
};

TEST(MemoryStream, ShortReadResultDependsOnCountRequest) {
    struct Case {
        uint64_t ask;
        bool want_count;
        ErrorCode result;
        uint64_t got;
    };
    // A short read reports ERR_SHORT when the caller passed a count pointer and ERR_GENERAL when
    // it did not, since that caller has no other way to learn how much arrived. Asking for exactly
    // what is left, or for zero bytes, is not short.
    const Case cases[] = {
        {10, true, ERR_SHORT, 4}, {10, false, ERR_GENERAL, 4}, {4, true, ERR_OK, 4},
        {3, false, ERR_OK, 3},    {0, true, ERR_OK, 0},
    };
    for (const Case& c : cases) {
        char data[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
        Stream s;
        stream_open_memory(&s, data, sizeof data, sizeof data, STREAM_READ);
        // Starting at 4 leaves "efgh", so a request for 10 can get 4 bytes at most.
        ASSERT_EQ(stream_seek(&s, SEEK_FROM_START, 4), ERR_OK);
        char out[16] = {};
        // The odd start value shows that the count is really written, including when the result is
        // 0.
        uint64_t count = 99;
        EXPECT_EQ(stream_read(&s, out, c.ask, c.want_count ? &count : nullptr), c.result) << c.ask;
        if (c.want_count) {
            EXPECT_EQ(count, c.got);
        }
        EXPECT_EQ(std::string(out, c.got), std::string("efgh").substr(0, c.got));
        // The position moves by the bytes delivered even when the read returns an error.
        EXPECT_EQ(s.position, 4 + c.got);
    }
}

TEST(MemoryStream, WritePastCapacityWritesNothing) {
    GuardedBlock g;
    Stream s;
    stream_open_memory(&s, g.block(), 8, 0, STREAM_WRITE);
    ASSERT_EQ(stream_write(&s, "12345", 5), ERR_OK);
    uint64_t count = 99;
    // 5 + 4 = 9 exceeds the capacity of 8. A plain write is all or nothing: count is set to 0,
    // position and end stay at 5, and the byte at index 5 keeps its filler. Formatted output
    // behaves differently and keeps the part that fits.
    EXPECT_EQ(stream_write(&s, "6789", 4, &count), ERR_CAPACITY);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(s.position, 5u);
    EXPECT_EQ(s.end, 5u);
    EXPECT_EQ(g.block()[5], 0xAB);
    ASSERT_EQ(stream_write(&s, "678", 3), ERR_OK);  // exactly fills
    EXPECT_EQ(s.end, 8u);
    EXPECT_EQ(std::memcmp(g.block(), "12345678", 8), 0);
    EXPECT_TRUE(g.guards_intact(8));
}

TEST(MemoryStream, SeekOutsideTheBlockNeverTouchesOutsideBytes) {
    GuardedBlock g;
    Stream s;
    stream_open_memory(&s, g.block(), 8, 4, STREAM_READ | STREAM_WRITE);
    char out[8];
    uint64_t count = 99;
    // Seeking beyond the end of a memory stream is accepted and gives 4 + 100 = 104. The limits
    // are enforced by the later read, write or printf, which must compare the position with the
    // end or capacity before touching the block.
    ASSERT_EQ(stream_seek(&s, SEEK_FROM_END, 100), ERR_OK);
    EXPECT_EQ(stream_read(&s, out, 4, &count), ERR_SHORT);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(stream_write(&s, "x", 1), ERR_CAPACITY);
    EXPECT_EQ(stream_printf(&s, nullptr, "%s", "text"), ERR_CAPACITY);
    // Before the start cannot be represented: refused, position kept.
    EXPECT_EQ(stream_seek(&s, SEEK_FROM_START, -1), ERR_CAPACITY);
    EXPECT_EQ(stream_tell(&s, &count), ERR_OK);
    EXPECT_EQ(count, 104u);
    // 104 + (2^63 - 1) still fits an unsigned 64-bit position. A second step of the same size
    // would reach 2^64 + 102 and wrap round to 102, so it has to be refused.
    EXPECT_EQ(stream_seek(&s, SEEK_FROM_CURRENT, INT64_MAX), ERR_OK);
    EXPECT_EQ(stream_seek(&s, SEEK_FROM_CURRENT, INT64_MAX), ERR_CAPACITY);  // would wrap
    EXPECT_EQ(stream_write(&s, "x", 1), ERR_CAPACITY);
    EXPECT_TRUE(g.guards_intact(8));

    // A size larger than the block is held to the block.
    Stream t;
    stream_open_memory(&t, g.block(), 8, 1000, STREAM_READ);
    uint64_t size = 0;
    ASSERT_EQ(stream_size(&t, &size), ERR_OK);
    EXPECT_EQ(size, 8u);
}

TEST(MemoryStream, SeekOriginsAndTell) {
    char data[10] = "012345678";
    Stream s;
    // The size of 9 leaves the array's terminating zero out of the data, so SEEK_FROM_END counts
    // from just after '8'.
    stream_open_memory(&s, data, sizeof data, 9, STREAM_READ);
    uint64_t pos = 0;
    // The steps share one stream, so their order matters: 0 to 3, then 3 + 2 = 5, then 9 - 1 = 8,
    // then 8 - 8 = 0, and finally the end at 9.
    const struct {
        int origin;
        int64_t offset;
        uint64_t want;
    } steps[] = {{SEEK_FROM_START, 3, 3}, {SEEK_FROM_CURRENT, 2, 5}, {SEEK_FROM_END, -1, 8},
                 {SEEK_FROM_CURRENT, -8, 0}, {SEEK_FROM_END, 0, 9}};
    for (const auto& st : steps) {
        ASSERT_EQ(stream_seek(&s, st.origin, st.offset), ERR_OK);
        ASSERT_EQ(stream_tell(&s, &pos), ERR_OK);
        EXPECT_EQ(pos, st.want);
    }
    ASSERT_EQ(stream_rewind(&s), ERR_OK);
    char c;
    ASSERT_EQ(stream_read(&s, &c, 1), ERR_OK);
    EXPECT_EQ(c, '0');
}

TEST(MemoryStream, AppendWritesAtEndAndIgnoresSeeks) {
    char data[16] = "abc";
    Stream s;
    stream_open_memory(&s, data, sizeof data, 3, STREAM_APPEND);
    // An append stream starts at the end of the existing data. Without the read bit, seek and
    // rewind report success but leave the position alone, so "de" lands after "abc".
    EXPECT_EQ(s.position, 3u);
    EXPECT_EQ(stream_seek(&s, SEEK_FROM_START, 0), ERR_OK);
    EXPECT_EQ(s.position, 3u);
    EXPECT_EQ(stream_rewind(&s), ERR_OK);
    ASSERT_EQ(stream_write(&s, "de", 2), ERR_OK);
    // With read as well, seeks work but writes still go to the end.
    Stream r;
    // The size is now 5 because the first stream has extended the data to "abcde". Seeking to 1
    // sets where a read would start, yet "f" goes to index 5 and the end becomes 6.
    stream_open_memory(&r, data, sizeof data, 5, STREAM_APPEND | STREAM_READ);
    ASSERT_EQ(stream_seek(&r, SEEK_FROM_START, 1), ERR_OK);
    ASSERT_EQ(stream_write(&r, "f", 1), ERR_OK);
    EXPECT_EQ(std::string(data, 6), "abcdef");
    EXPECT_EQ(r.end, 6u);
}

TEST(MemoryStream, OverwriteInsideDataKeepsEnd) {
    char data[16] = "abcdef";
    Stream s;
    stream_open_memory(&s, data, sizeof data, 6, STREAM_READ | STREAM_WRITE);
    ASSERT_EQ(stream_seek(&s, SEEK_FROM_START, 1), ERR_OK);
    ASSERT_EQ(stream_write(&s, "XY", 2), ERR_OK);
    // The position is 3 here, so the digit replaces 'd' and the 'e' after it must survive. A
    // formatter that writes its own terminating zero straight into the block would destroy that
    // 'e'.
    ASSERT_EQ(stream_printf(&s, nullptr, "%d", 7), ERR_OK);
    // printf must not leave a terminator behind its text inside the data.
    EXPECT_EQ(std::string(data, 6), "aXY7ef");
    EXPECT_EQ(s.end, 6u);
    EXPECT_EQ(s.position, 4u);
}

TEST(MemoryStream, PrintfKeepsWhatFits) {
    struct Case {
        uint64_t capacity;
        const char* text;
        ErrorCode result;
        const char* kept;
    };
    // Text that does not fit is cut at the capacity and reported as ERR_CAPACITY: nine characters
    // into 8 bytes keep "12345678". With capacity 0 nothing is kept, and not even a terminator may
    // be written.
    const Case cases[] = {
        {8, "hello", ERR_OK, "hello"},
        {8, "12345678", ERR_OK, "12345678"},  // exactly full, no terminator needed
        {8, "123456789", ERR_CAPACITY, "12345678"},
        {0, "x", ERR_CAPACITY, ""},
    };
    for (const Case& c : cases) {
        GuardedBlock g;
        Stream s;
        stream_open_memory(&s, g.block(), c.capacity, 0, STREAM_WRITE);
        uint64_t count = 99;
        EXPECT_EQ(stream_printf(&s, &count, "%s", c.text), c.result) << c.text;
        // Count, position and end must agree on the bytes kept, also when the call reports an
        // error.
        EXPECT_EQ(count, std::strlen(c.kept));
        EXPECT_EQ(s.position, std::strlen(c.kept));
        EXPECT_EQ(s.end, std::strlen(c.kept));
        // The length is passed explicitly because no terminating zero follows the text in the
        // block.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(g.block()), s.end), c.kept);
        EXPECT_TRUE(g.guards_intact(c.capacity));
    }
    // Long output takes the heap path.
    static char big[2000];
    Stream s;
    stream_open_memory(&s, big, sizeof big, 0, STREAM_WRITE);
    // The result is 1500 + 3 = 1503 characters, which fits the 2000-byte block, so nothing may be
    // cut.
    std::string line(1500, 'z');
    ASSERT_EQ(stream_printf(&s, nullptr, "%s|%d", line.c_str(), 42), ERR_OK);
    EXPECT_EQ(std::string(big, s.end), line + "|42");
}

TEST(MemoryStream, DirectionChecks) {
    char data[8] = {};
    Stream ro, wo;
    stream_open_memory(&ro, data, 8, 8, STREAM_READ);
    stream_open_memory(&wo, data, 8, 0, STREAM_WRITE);
    char c;
    EXPECT_EQ(stream_write(&ro, "x", 1), ERR_DIRECTION);
    EXPECT_EQ(stream_printf(&ro, nullptr, "x"), ERR_DIRECTION);
    // Flushing counts as an output operation, so a read-only stream refuses it while the
    // write-only one accepts.
    EXPECT_EQ(stream_flush(&ro), ERR_DIRECTION);
    EXPECT_EQ(stream_read(&wo, &c, 1), ERR_DIRECTION);
    EXPECT_EQ(stream_flush(&wo), ERR_OK);
    // Append and update permit writing but not reading by themselves. It takes the read bit to
    // make a stream readable, whatever it is combined with.
    const struct {
        int mode;
        bool readable, writable;
    } modes[] = {{STREAM_READ, true, false}, {STREAM_WRITE, false, true},
                 {STREAM_APPEND, false, true}, {STREAM_UPDATE, false, true},
                 {STREAM_READ | STREAM_UPDATE, true, true}};
    for (const auto& m : modes) {
        Stream s;
        stream_open_memory(&s, data, 8, 0, m.mode);
        EXPECT_EQ(stream_readable(s), m.readable) << m.mode;
        EXPECT_EQ(stream_writable(s), m.writable) << m.mode;
    }
    EXPECT_EQ(stream_close(&ro), ERR_OK);
    EXPECT_EQ(ro.handle, nullptr);
}

// TempDirTest supplies path, put, get and dir_, so files are prepared and checked without going
// through the Stream functions under test.
class FileStream : public TempDirTest {};

TEST_F(FileStream, WriteThenReadBackWithShortRead) {
    Stream s;
    ASSERT_EQ(stream_open(&s, path("a.bin").c_str(), STREAM_WRITE), ERR_OK);
    ASSERT_EQ(stream_write(&s, "hello ", 6), ERR_OK);
    uint64_t count = 0;
    ASSERT_EQ(stream_printf(&s, &count, "%s %d", "world", 42), ERR_OK);
    EXPECT_EQ(count, 8u);
    ASSERT_EQ(stream_flush(&s), ERR_OK);
    char c;
    EXPECT_EQ(stream_read(&s, &c, 1), ERR_DIRECTION);
    ASSERT_EQ(stream_close(&s), ERR_OK);
    // The contents are compared after the close, when buffered output has reached the file: 6 + 8
    // = 14 characters.
    EXPECT_EQ(get("a.bin"), "hello world 42");

    ASSERT_EQ(stream_open(&s, path("a.bin").c_str(), STREAM_READ), ERR_OK);
    uint64_t size = 0;
    ASSERT_EQ(stream_size(&s, &size), ERR_OK);
    EXPECT_EQ(size, 14u);
    ASSERT_EQ(stream_seek(&s, SEEK_FROM_END, -2), ERR_OK);
    // The zero fill terminates the two characters read, which the string comparison below relies
    // on.
    char buf[16] = {};
    EXPECT_EQ(stream_read(&s, buf, 10, &count), ERR_SHORT);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(buf, "42");
    // Eight bytes remain from offset 6, so a request for 10 falls short. They are consumed all the
    // same, which is why tell gives 14 afterwards.
    ASSERT_EQ(stream_seek(&s, SEEK_FROM_START, 6), ERR_OK);
    EXPECT_EQ(stream_read(&s, buf, 10), ERR_GENERAL);  // short, no count asked
    uint64_t pos = 0;
    ASSERT_EQ(stream_tell(&s, &pos), ERR_OK);
    EXPECT_EQ(pos, 14u);
    EXPECT_EQ(stream_write(&s, "x", 1), ERR_DIRECTION);
    // A file stream reports a seek before the start as ERR_IO, where a memory stream reports
    // ERR_CAPACITY.
    EXPECT_EQ(stream_seek(&s, SEEK_FROM_START, -5), ERR_IO);
    ASSERT_EQ(stream_close(&s), ERR_OK);
}

TEST_F(FileStream, ModeBitsChooseTheOpenMode) {
    put("x", "abc");
    Stream s;
    // read+write opens an existing file without truncating it.
    ASSERT_EQ(stream_open(&s, path("x").c_str(), STREAM_READ | STREAM_WRITE), ERR_OK);
    // The file opens at offset 0, so one byte replaces 'a' and the other two stay.
    ASSERT_EQ(stream_write(&s, "Z", 1), ERR_OK);
    ASSERT_EQ(stream_close(&s), ERR_OK);
    EXPECT_EQ(get("x"), "Zbc");
    // Neither mode creates a missing file, since the read bit demands that it exists.
    EXPECT_EQ(stream_open(&s, path("missing").c_str(), STREAM_READ | STREAM_WRITE), ERR_IO);
    EXPECT_EQ(stream_open(&s, path("missing").c_str(), STREAM_READ), ERR_IO);

    // write alone truncates; exclusive create refuses an existing file.
    EXPECT_EQ(stream_open(&s, path("x").c_str(), STREAM_WRITE | STREAM_EXCLUSIVE), ERR_IO);
    // A refused exclusive create must leave the old contents untouched.
    EXPECT_EQ(get("x"), "Zbc");
    ASSERT_EQ(stream_open(&s, path("new").c_str(), STREAM_WRITE | STREAM_EXCLUSIVE), ERR_OK);
    ASSERT_EQ(stream_close(&s), ERR_OK);
    EXPECT_EQ(get("new"), "");
    // Opening for write empties the file at once, with no write needed.
    ASSERT_EQ(stream_open(&s, path("x").c_str(), STREAM_WRITE), ERR_OK);
    ASSERT_EQ(stream_close(&s), ERR_OK);
    EXPECT_EQ(get("x"), "");

    // update alone creates; with read it opens an existing file for both.
    EXPECT_EQ(stream_open(&s, path("u").c_str(), STREAM_UPDATE | STREAM_READ), ERR_IO);
    ASSERT_EQ(stream_open(&s, path("u").c_str(), STREAM_UPDATE), ERR_OK);
    ASSERT_EQ(stream_write(&s, "uvw", 3), ERR_OK);
    ASSERT_EQ(stream_close(&s), ERR_OK);
    ASSERT_EQ(stream_open(&s, path("u").c_str(), STREAM_UPDATE | STREAM_READ), ERR_OK);
    char buf[3] = {};
    // Two of the three bytes are read, so the zero left in buf[2] ends the string.
    ASSERT_EQ(stream_read(&s, buf, 2), ERR_OK);
    EXPECT_STREQ(buf, "uv");
    ASSERT_EQ(stream_seek(&s, SEEK_FROM_START, 0), ERR_OK);  // required between read and write
    ASSERT_EQ(stream_write(&s, "U", 1), ERR_OK);
    ASSERT_EQ(stream_close(&s), ERR_OK);
    EXPECT_EQ(get("u"), "Uvw");

    // A directory is not a file to stream.
    EXPECT_EQ(stream_open(&s, dir_.c_str(), STREAM_READ), ERR_IO);
}

TEST_F(FileStream, AppendIgnoresSeeksAndReportsSize) {
    put("log", "12345");
    Stream s;
    ASSERT_EQ(stream_open(&s, path("log").c_str(), STREAM_APPEND), ERR_OK);
    // The seek succeeds without effect, so "678" follows "12345" instead of overwriting it.
    EXPECT_EQ(stream_seek(&s, SEEK_FROM_START, 0), ERR_OK);
    ASSERT_EQ(stream_write(&s, "678", 3), ERR_OK);
    uint64_t size = 0;
    // Size is asked before any flush or close and must still count the three bytes just written.
    ASSERT_EQ(stream_size(&s, &size), ERR_OK);
    EXPECT_EQ(size, 8u);
    ASSERT_EQ(stream_close(&s), ERR_OK);
    EXPECT_EQ(get("log"), "12345678");

    ASSERT_EQ(stream_open(&s, path("log").c_str(), STREAM_APPEND | STREAM_READ), ERR_OK);
    // With the read bit the seek takes effect for reading: offset 2 holds '3', and the read moves
    // the position to 3.
    ASSERT_EQ(stream_seek(&s, SEEK_FROM_START, 2), ERR_OK);
    char c;
    ASSERT_EQ(stream_read(&s, &c, 1), ERR_OK);
    EXPECT_EQ(c, '3');
    ASSERT_EQ(stream_size(&s, &size), ERR_OK);
    EXPECT_EQ(size, 8u);
    uint64_t pos = 0;
    ASSERT_EQ(stream_tell(&s, &pos), ERR_OK);
    EXPECT_EQ(pos, 3u);  // size leaves the position where it was
    ASSERT_EQ(stream_close(&s), ERR_OK);
}

}  // namespace
