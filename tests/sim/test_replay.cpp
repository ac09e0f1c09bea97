// Input blocks (exact bytes and round trips), the Replay buffers and seek
// index, and .rec files (round trip, header layout, every malformed form).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/console_out.h"
#include "base/stream.h"
#include "sim/dstate.h"
#include "sim/input_block.h"
#include "sim/rec_file.h"
#include "sim/replay.h"
#include "replay_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Encodes one block into a buffer of the largest possible size and returns just the bytes the
// encoder reports. The previous input matters because a block stores key changes relative to the
// keys held before it, so decode needs the same value to get the inputs back.
Bytes encode(InputFrame prev, const std::vector<InputFrame>& inputs) {
    uint8_t out[INPUT_BLOCK_MAX_BYTES];
    size_t size = input_block_encode(prev, inputs.data(), inputs.size(), out);
    return Bytes(out, out + size);
}

// Returns an empty vector both for a malformed block and for a valid block of zero inputs. The two
// differ in used_out, which is 0 for the malformed one, so tests about bad input must look there
// and not at the returned inputs.
std::vector<InputFrame> decode(InputFrame prev, const Bytes& bytes, size_t* used_out = nullptr) {
    InputFrame out[INPUT_BLOCK_FRAMES];
    // Starts at a value no test expects, so a count that the decoder failed to write would show
    // up.
    size_t n = 99;
    size_t used = input_block_decode(prev, bytes.data(), bytes.size(), out, &n);
    if (used_out) *used_out = used;
    if (used == 0) return {};
    return std::vector<InputFrame>(out, out + n);
}

std::vector<InputFrame> steady(size_t n, uint8_t keys, uint8_t seed = 0) {
    return std::vector<InputFrame>(n, InputFrame{keys, seed});
}

// Collects console messages for the tests that check them.
struct ConsoleCapture {
    std::vector<std::string> lines;
    // The table holds a pointer to this object and is itself registered by address, so a capture
    // has to stay where it was built. The same function serves both callbacks, which puts their
    // messages into one list in order of arrival.
    ConsoleOutput table{this, &ConsoleCapture::take, &ConsoleCapture::take};
    ConsoleCapture() { console_output_set(&table); }
    // Puts back no table at all rather than the one set before, so captures cannot be nested. Each
    // test block below opens its own scope for one.
    ~ConsoleCapture() { console_output_set(nullptr); }
    static void take(void* user, const char* text, bool) {
        static_cast<ConsoleCapture*>(user)->lines.emplace_back(text);
    }
    // Compares whole messages, not parts of them, so the tests pin down the exact text, path and
    // quotes included.
    bool saw(const std::string& text) const {
        for (const auto& l : lines)
            if (l == text) return true;
        return false;
    }
};

// Ties init and destroy to a scope, so the buffers are released even when an ASSERT leaves the
// test early. The constructor uses EXPECT because gtest's ASSERT macros return from the function,
// which a constructor does not allow.
struct ReplayFixture {
    Replay r;
    ReplayFixture() { EXPECT_EQ(replay_init(&r), 0); }
    ~ReplayFixture() { replay_destroy(&r); }
};

}  // namespace

// ---------------------------------------------------------------- blocks

TEST(InputBlock, ExactBytes) {
    struct Case {
        const char* what;
        InputFrame prev;
        std::vector<InputFrame> inputs;
        Bytes bytes;
    };
    // Throttle for ten steps, brake from step 20 to 29, all in 256 steps.
    std::vector<InputFrame> mixed = steady(256, 0, 5);
    // Throttle changes once, at step 10, and stays on to the end, so its runs are the single byte
    // 10. Brake changes at 20 and again at 30, which gives 20, 10: each run counts the steps since
    // that key's last change, and what follows the last run needs no byte.
    for (size_t i = 10; i < 256; ++i) mixed[i].keys |= KEY_THROTTLE;
    for (size_t i = 20; i < 30; ++i) mixed[i].keys |= KEY_BRAKE;
    // Throttle flipping at each of the first eight steps: eight runs.
    std::vector<InputFrame> flips = steady(256, 0, 3);
    // Throttle is on at steps 0, 2, 4 and 6, so it changes at every step from 0 to 7. The runs are
    // 0 and then seven times 1. Eight runs do not fit a three-bit count, which goes up to 7.
    for (size_t i = 0; i < 8; i += 2) flips[i].keys = KEY_THROTTLE;
    // A volt right at the first input and the turn at the last.
    std::vector<InputFrame> edges = steady(100, 0, 0);
    // The key goes down at step 0 and up at step 1, giving runs 0 and 1. The turn key changes once
    // at step 99, giving 99.
    edges[0].keys = KEY_VOLT_CW;
    edges[99].keys = KEY_TURN;

    // Byte 0 is the seed; with bit 7 set it is the whole block. Otherwise a little-endian header
    // word follows: bit 0 announces a length word, then come five run counts of three bits. In
    // mixed, 0x22 is one run for throttle (bit 1) and two for brake (bit 5). In the flips case the
    // length word 0x8100 means 256 inputs, and its bit 15 says that five 16-bit counts follow, so
    // the head takes 1 + 2 + 2 + 10 = 15 bytes.
    const Case cases[] = {
        {"steady 256 after throttle", {KEY_THROTTLE, 0}, steady(256, KEY_THROTTLE, 9), {0x89}},
        {"steady 256, nothing held", {}, steady(256, 0, 0), {0x80}},
        {"final block of 44", {KEY_THROTTLE, 0}, steady(44, KEY_THROTTLE, 1), {1, 0x01, 0x00, 44, 0}},
        {"short runs in the header word", {}, mixed, {5, 0x22, 0x00, 10, 20, 10}},
        {"eight flips take the 15-byte head",
         {},
         flips,
         {3, 0x01, 0x00, 0x00, 0x81, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"flip before the first input and at the last",
         {},
         edges,
         {0, 0x01, 0x28, 100, 0, 0, 1, 99}},
        {"release of a held key", {KEY_BRAKE, 0}, steady(256, 0, 0), {0, 0x10, 0x00, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes got = encode(c.prev, c.inputs);
        // The bytes are compared with literals before the round trip, since an encoder and a
        // decoder that changed together would still agree with each other while existing
        // recordings became unreadable.
        EXPECT_EQ(got, c.bytes);
        size_t used = 0;
        EXPECT_EQ(decode(c.prev, got, &used), c.inputs);
        EXPECT_EQ(used, got.size());
    }
    // The edge case's header word, spelled out: length word, two runs of the
    // volt key, one of the turn key.
    EXPECT_EQ(0x01 | (2 << 10) | (1 << 13), 0x2801);
}

TEST(InputBlock, OneByteBlockRepeatsPreviousKeys) {
    // The low seven bits carry the block's own seed, 12. The 77 of the previous input must not
    // leak through; its keys are what gets repeated.
    std::vector<InputFrame> got = decode(InputFrame{KEY_THROTTLE | KEY_VOLT_CCW, 77}, Bytes{0x80 | 12});
    ASSERT_EQ(got.size(), 256u);
    for (const InputFrame& f : got) EXPECT_EQ(f, (InputFrame{KEY_THROTTLE | KEY_VOLT_CCW, 12}));
}

TEST(InputBlock, RoundTripsRandomBlocks) {
    std::mt19937 rng(1234);
    size_t largest = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        size_t n = 1 + rng() % 256;
        // A block of 256 leaves out the length word, unlike shorter ones. Random lengths alone
        // would hit 256 about once in 256 trials, so every fifth trial forces it.
        if (trial % 5 == 0) n = 256;
        // With 1 the keys are drawn anew at every step, with 60 about once a minute's worth of
        // steps apart, so both long and short run counts come up.
        int change = 1 + static_cast<int>(rng() % 60);  // how often a key changes
        // One seed serves the whole block because the format has one seed byte, and it stays below
        // 128 because bit 7 of that byte marks the one-byte form. Anything else could not compare
        // equal after decoding.
        uint8_t seed = static_cast<uint8_t>(rng() % 128);
        InputFrame prev{static_cast<uint8_t>(rng() & INPUT_KEY_MASK), static_cast<uint8_t>(rng() % 128)};
        std::vector<InputFrame> inputs(n);
        uint8_t keys = prev.keys;
        for (size_t i = 0; i < n; ++i) {
            if (static_cast<int>(rng() % change) == 0) keys = static_cast<uint8_t>(rng() & INPUT_KEY_MASK);
            inputs[i] = InputFrame{keys, seed};
        }
        Bytes bytes = encode(prev, inputs);
        largest = std::max(largest, bytes.size());
        ASSERT_LE(bytes.size(), INPUT_BLOCK_MAX_BYTES);
        size_t used = 0;
        ASSERT_EQ(decode(prev, bytes, &used), inputs) << "trial " << trial;
        ASSERT_EQ(used, bytes.size());
        // Decoding from a longer buffer uses exactly the block's bytes.
        Bytes padded = bytes;
        // In a stream the next block follows directly, so the decoder must find the end from the
        // block itself and not from the buffer size.
        padded.insert(padded.end(), 40, 0xEE);
        ASSERT_EQ(decode(prev, padded, &used), inputs);
        ASSERT_EQ(used, bytes.size());
    }
    // Guards the test itself: the longest head is 15 bytes, so a larger block proves that the
    // trials produced runs.
    EXPECT_GT(largest, 15u);
}

TEST(InputBlock, WorstCaseIsTheLargestBlock) {
    std::vector<InputFrame> inputs(256);
    // All five keys change at every step, the first included since nothing is held before it. That
    // is 5 * 256 = 1280 run bytes after a 15-byte head, 1295 in total.
    for (size_t i = 0; i < 256; ++i) inputs[i].keys = (i % 2 == 0) ? INPUT_KEY_MASK : 0;
    Bytes bytes = encode(InputFrame{}, inputs);
    EXPECT_EQ(bytes.size(), INPUT_BLOCK_MAX_BYTES);
    EXPECT_EQ(bytes.size(), 1295u);
    EXPECT_EQ(decode(InputFrame{}, bytes), inputs);
}

// The cursor hands out each block of a stream with its bytes, decoding it
// against the block before, and stops short at a malformed one.
TEST(InputBlock, CursorWalksAStreamAndStopsAtAMalformedBlock) {
    const std::vector<InputFrame> first = steady(40, KEY_THROTTLE);
    const std::vector<InputFrame> second = steady(7, KEY_BRAKE);
    Bytes a = encode(InputFrame{}, first);
    // Encoded against the last input of the first block, as the cursor will decode it. Throttle is
    // released and brake pressed at step 0, which makes two runs of 0.
    Bytes b = encode(first.back(), second);
    Bytes stream = a;
    stream.insert(stream.end(), b.begin(), b.end());
    stream.push_back(0x00);  // a head that runs past the end
    InputBlockCursor cursor{stream.data(), stream.size()};
    InputFrame out[INPUT_BLOCK_FRAMES];
    const uint8_t* block = nullptr;
    size_t size = 0;
    size_t n = 0;
    ASSERT_TRUE(input_block_next(&cursor, &block, &size, out, &n));
    EXPECT_EQ(block, stream.data());
    EXPECT_EQ(size, a.size());
    EXPECT_EQ(std::vector<InputFrame>(out, out + n), first);
    ASSERT_TRUE(input_block_next(&cursor, &block, &size, out, &n));
    EXPECT_EQ(size, b.size());
    EXPECT_EQ(std::vector<InputFrame>(out, out + n), second);
    EXPECT_FALSE(input_block_next(&cursor, &block, &size, out, &n));
    // The cursor stays at the start of the block it could not read. The first block takes 6 bytes
    // and the second 7, so it stands at 13 of 14.
    EXPECT_EQ(cursor.at, a.size() + b.size());
    EXPECT_LT(cursor.at, cursor.size);
    InputBlockCursor whole{stream.data(), a.size() + b.size()};
    // The cursor returns false at a proper end too, so the result alone does not tell the two
    // apart. A caller has to compare at with size afterwards: equal means the whole stream was
    // read.
    while (input_block_next(&whole, &block, &size, out, &n)) {}
    EXPECT_EQ(whole.at, whole.size);
}

TEST(InputBlock, KeysAboveTheFiveCodedBitsAreDropped) {
    // 0xE0 sets bits 5 to 7, for which the header has no run counts. They vanish on encoding,
    // while brake survives.
    std::vector<InputFrame> inputs = steady(10, 0xE0 | KEY_BRAKE, 4);
    std::vector<InputFrame> got = decode(InputFrame{}, encode(InputFrame{}, inputs));
    EXPECT_EQ(got, steady(10, KEY_BRAKE, 4));
}

TEST(InputBlock, SeedAbove127KeepsTheStreamAligned) {
    // The seed byte cannot carry bit 7; a block must still decode to its own
    // length so that the blocks after it stay readable.
    std::vector<InputFrame> inputs = steady(44, KEY_THROTTLE, 200);
    Bytes bytes = encode(InputFrame{}, inputs);
    // 200 is 0xC8. Stored as it is, its bit 7 would make the block read as a one-byte block of 256
    // inputs instead of 44, so the encoder masks it to 72.
    EXPECT_EQ(bytes[0], 200 & 0x7F);
    std::vector<InputFrame> got = decode(InputFrame{}, bytes);
    ASSERT_EQ(got.size(), 44u);
    EXPECT_EQ(got[0], (InputFrame{KEY_THROTTLE, 72}));
}

TEST(InputBlock, MalformedBlocks) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each case breaks one bound. In 0x05 the count is two runs, and 3 + 3 passes the 5 inputs
    // although each run fits alone. In the long form, count 9 is followed by a single run byte.
    // The last case has a length of 0, which leaves no room for a run of 1.
    const Case cases[] = {
        {"empty", {}},
        {"header cut", {0, 0x01}},
        {"length word cut", {0, 0x01, 0x00, 5}},
        {"run past the input count", {0, 0x03, 0x00, 5, 0, 6}},
        {"second run past the count", {0, 0x05, 0x00, 5, 0, 3, 3}},
        {"runs missing", {0, 0x02, 0x00}},
        {"long counts cut", {0, 0x01, 0x00, 0x00, 0x81, 8, 0, 0, 0}},
        {"long count promises more runs than bytes", {0, 0x01, 0x00, 0x00, 0x81, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"run of 1 in an empty block", {0, 0x03, 0x00, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Preset to a nonzero value, so the 0 expected below has to come from the decoder.
        size_t used = 77;
        decode(InputFrame{}, c.bytes, &used);
        EXPECT_EQ(used, 0u);
    }
}

TEST(InputBlock, EveryTruncationOfABlockIsMalformed) {
    std::vector<InputFrame> inputs = steady(256, 0, 0);
    // Two keys go on at every third step and off at the next, which makes 171 changes per key: 15
    // + 342 = 357 bytes. The cuts therefore fall in the head, in the counts and in the runs of
    // both keys.
    for (size_t i = 0; i < 256; i += 3) inputs[i].keys = KEY_THROTTLE | KEY_TURN;
    Bytes bytes = encode(InputFrame{}, inputs);
    ASSERT_GT(bytes.size(), 100u);
    for (size_t len = 0; len < bytes.size(); ++len) {
        size_t used = 1;
        decode(InputFrame{}, Bytes(bytes.begin(), bytes.begin() + len), &used);
        ASSERT_EQ(used, 0u) << "length " << len;
    }
}

TEST(InputBlock, CountsAreCapped) {
    // An input count above 256 reads as 256; a zero count decodes to nothing.
    size_t used = 0;
    // The length word is 0x7FFF: bit 15 is clear, so no long counts follow, and 32767 is cut to
    // 256. No runs are given, so brake stays held throughout.
    std::vector<InputFrame> got = decode(InputFrame{KEY_BRAKE, 0}, Bytes{2, 0x01, 0x00, 0xFF, 0x7F}, &used);
    EXPECT_EQ(used, 5u);
    EXPECT_EQ(got, steady(256, KEY_BRAKE, 2));
    // A run of 0 is within a length of 0, so this is a valid block: 6 bytes are used and no inputs
    // come out. With a run of 1 the same block is malformed.
    got = decode(InputFrame{}, Bytes{0, 0x03, 0x00, 0, 0, 0}, &used);
    EXPECT_EQ(used, 6u);
    EXPECT_TRUE(got.empty());
}

// ---------------------------------------------------------------- Replay

TEST(Replay, InitAndClear) {
    ReplayFixture f;
    Replay& r = f.r;
    EXPECT_EQ(r.input_capacity, 16384u);
    EXPECT_EQ(r.dstate_capacity, 65536u);
    EXPECT_GE(r.seek_index.raw.capacity, 256 * sizeof(SeekPoint));
    EXPECT_EQ(r.result, 2147483647);

    uint8_t block[] = {0x80};
    ASSERT_EQ(replay_append_block(&r, block, 1, 256), 0);
    uint8_t record[DSTATE_SIZE] = {};
    // Gives the block, the state record and the seek index some content, so that the clear below
    // has something to undo in each.
    ASSERT_EQ(replay_append_dstate(&r, record, InputFrame{1, 0}), 0);
    replay_set_header(&r, level_ref_make("lev", 7), 12, 2, 500, 1);
    replay_clear(&r);
    EXPECT_EQ(r.frames, 0);
    EXPECT_EQ(r.input_len, 0u);
    EXPECT_EQ(r.dstate_len, 0u);
    EXPECT_EQ(replay_seek_count(r), 0u);
    EXPECT_EQ(r.last_seek_frame, 0);
    EXPECT_EQ(r.kuski, 0);
    EXPECT_EQ(r.result, 2147483647);
    EXPECT_EQ(r.level.name[0], '\0');
    EXPECT_EQ(r.level.identity, 0u);
}

TEST(Replay, AppendsKeepTheReadPositionAtTheEndAndSeekPointsInOrder) {
    ReplayFixture f;
    Replay& r = f.r;
    uint8_t steady_block[] = {0x80};
    uint8_t record[DSTATE_SIZE];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(replay_append_block(&r, steady_block, 1, 256), 0);
        std::memset(record, i + 1, sizeof record);
        // The keys and the record's fill value differ for each round, so a seek point that was
        // mixed up with another would be noticed.
        ASSERT_EQ(replay_append_dstate(&r, record, InputFrame{static_cast<uint8_t>(i), 0}), 0);
    }
    EXPECT_EQ(r.frames, 768);
    EXPECT_EQ(r.play_frame, 768);
    EXPECT_EQ(r.read_pos, 3u);
    EXPECT_EQ(r.dstate_len, 3 * DSTATE_SIZE);
    EXPECT_EQ(r.last_seek_frame, 768);
    ASSERT_EQ(replay_seek_count(r), 3u);
    for (uint64_t i = 0; i < 3; ++i) {
        // A point is taken after the block, so it holds the step and input position where reading
        // goes on, 256 and 1 for the first. dstate_pos is the start of its own record, which is
        // why it lags behind by one.
        const SeekPoint& p = replay_seek_point(r, i);
        EXPECT_EQ(p.frame, static_cast<int64_t>(256 * (i + 1)));
        EXPECT_EQ(p.input_pos, static_cast<int64_t>(i + 1));
        EXPECT_EQ(p.dstate_pos, static_cast<int64_t>(i * DSTATE_SIZE));
        EXPECT_EQ(p.prev_input.keys, i);
        EXPECT_EQ(r.dstate_data[p.dstate_pos], i + 1);
    }
}

TEST(Replay, BuffersGrowByDoublingAndKeepTheirBytes) {
    ReplayFixture f;
    Replay& r = f.r;
    uint8_t big[1295];
    for (size_t i = 0; i < sizeof big; ++i) big[i] = static_cast<uint8_t>(i * 7);
    // The bytes are a fill pattern, not a meaningful block. Length and step count come from the
    // arguments. 40 * 1295 = 51800 bytes pass the initial 16384, so the buffer has to grow.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(replay_append_block(&r, big, sizeof big, 256), 0);
    EXPECT_EQ(r.input_len, 40u * 1295u);
    EXPECT_GE(r.input_capacity, r.input_len + REPLAY_INPUT_SLACK);
    // A number and the one below it share no bits exactly when it is a power of two, which
    // doubling from 16384 must keep true.
    EXPECT_EQ(r.input_capacity & (r.input_capacity - 1), 0u);
    EXPECT_EQ(std::memcmp(r.input_data + 39 * 1295, big, sizeof big), 0);

    uint8_t record[DSTATE_SIZE] = {9};
    for (int i = 0; i < 300; ++i) ASSERT_EQ(replay_append_dstate(&r, record, InputFrame{}), 0);
    EXPECT_EQ(r.dstate_len, 300 * DSTATE_SIZE);
    EXPECT_GE(r.dstate_capacity, r.dstate_len + REPLAY_DSTATE_SLACK);
    // No block was appended in between the records, so these points share one step. They are still
    // kept as separate points.
    EXPECT_EQ(replay_seek_count(r), 300u);
}

TEST(Replay, CopyTakesEverything) {
    ReplayFixture a, b;
    uint8_t big[1000] = {1, 2, 3};
    for (int i = 0; i < 30; ++i) ASSERT_EQ(replay_append_block(&a.r, big, sizeof big, 256), 0);
    uint8_t record[DSTATE_SIZE] = {4};
    ASSERT_EQ(replay_append_dstate(&a.r, record, InputFrame{3, 1}), 0);
    replay_set_header(&a.r, level_ref_make("track", 0xABCD), 42, 2, 1234, 1);
    ASSERT_EQ(replay_copy(&b.r, &a.r), 0);
    EXPECT_EQ(b.r.frames, a.r.frames);
    EXPECT_EQ(b.r.input_len, a.r.input_len);
    EXPECT_EQ(std::memcmp(b.r.input_data, a.r.input_data, a.r.input_len), 0);
    EXPECT_EQ(b.r.dstate_len, DSTATE_SIZE);
    EXPECT_EQ(b.r.dstate_data[0], 4);
    EXPECT_EQ(replay_seek_count(b.r), 1u);
    // The previous input is part of what makes a seek point usable, as the block after it can only
    // be decoded against those keys.
    EXPECT_EQ(replay_seek_point(b.r, 0).prev_input, (InputFrame{3, 1}));
    EXPECT_EQ(b.r.last_seek_frame, a.r.last_seek_frame);
    EXPECT_TRUE(level_ref_equal(b.r.level, a.r.level));
    EXPECT_EQ(b.r.kuski, 42);
    EXPECT_EQ(b.r.end_state, 2);
    EXPECT_EQ(b.r.options, 1);
    EXPECT_EQ(b.r.result, 1234);
    EXPECT_EQ(b.r.input_capacity, 32768u);  // 30000 + 2048, rounded up
    EXPECT_EQ(b.r.read_pos, a.r.read_pos);
}

// ---------------------------------------------------------------- .rec files

namespace {

// A small replay with three blocks and a full header.
void make_sample(Replay* r) {
    replay_clear(r);
    std::vector<InputFrame> inputs = steady(256, KEY_THROTTLE, 0);
    inputs[100].keys = 0;
    uint8_t out[INPUT_BLOCK_MAX_BYTES];
    size_t size = input_block_encode(InputFrame{}, inputs.data(), 256, out);
    ASSERT_EQ(replay_append_block(r, out, size, 256), 0);
    // Continues the first block, which ends with throttle held. The third block is encoded against
    // the same keys, so changing the end of one block means changing the next ones too.
    out[0] = 0x80;
    ASSERT_EQ(replay_append_block(r, out, 1, 256), 0);
    std::vector<InputFrame> tail = steady(44, KEY_THROTTLE | KEY_TURN, 0);
    size = input_block_encode(InputFrame{KEY_THROTTLE, 0}, tail.data(), 44, out);
    ASSERT_EQ(replay_append_block(r, out, size, 44), 0);
    LevelRef ref = level_ref_make("hilly", 0x11223344);
    replay_set_header(r, ref, 0x0102, 1, 2147483645, 1);
}

Bytes write_to_memory(const Replay& r) {
    Bytes block(1 << 16);
    Stream s;
    stream_open_memory(&s, block.data(), block.size(), 0, STREAM_WRITE);
    EXPECT_EQ(replay_write(&r, &s), 0);
    // The stream was opened with nothing in it, so end is the number of bytes written. It is read
    // before the stream is closed.
    block.resize(s.end);
    stream_close(&s);
    return block;
}

ErrorCode read_from_memory(Replay* r, const Bytes& bytes, ReplayReadFailure* why = nullptr) {
    Stream s;
    // The stream takes a pointer to writable memory for both modes; it is opened for reading here,
    // with the full size as its content.
    stream_open_memory(&s, const_cast<uint8_t*>(bytes.data()), bytes.size(), bytes.size(), STREAM_READ);
    ErrorCode err = replay_read(r, &s, why);
    stream_close(&s);
    return err;
}

// Lowest byte first, the order the header uses. The four bytes must lie within the vector, as the
// index is not checked.
void put_u32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Everything of a replay a refused read must leave alone.
struct ReplaySnapshot {
    LevelRef level;
    int32_t kuski, end_state, options, result;
    int64_t frames, play_frame, last_seek_frame;
    uint64_t read_pos, dstate_len, seeks;
    // A copy of the bytes, not a pointer, so that overwriting the buffer in place is noticed as
    // well. State records and seek points are represented by their length and count.
    Bytes input;
    explicit ReplaySnapshot(const Replay& r)
        : level(r.level), kuski(r.kuski), end_state(r.end_state), options(r.options), result(r.result),
          frames(r.frames), play_frame(r.play_frame), last_seek_frame(r.last_seek_frame), read_pos(r.read_pos),
          dstate_len(r.dstate_len), seeks(replay_seek_count(r)), input(r.input_data, r.input_data + r.input_len) {}
    bool operator==(const ReplaySnapshot& o) const {
        return level_ref_equal(level, o.level) && kuski == o.kuski && end_state == o.end_state &&
               options == o.options && result == o.result && frames == o.frames && play_frame == o.play_frame &&
               last_seek_frame == o.last_seek_frame && read_pos == o.read_pos && dstate_len == o.dstate_len &&
               seeks == o.seeks && input == o.input;
    }
};

// A replay in the middle of being played: one steady block read up to its
// end, with a seek point, under another level's name.
void make_held(Replay* r) {
    uint8_t out[INPUT_BLOCK_MAX_BYTES];
    std::vector<InputFrame> inputs = steady(200, KEY_BRAKE, 3);
    size_t size = input_block_encode(InputFrame{}, inputs.data(), inputs.size(), out);
    ASSERT_EQ(replay_append_block(r, out, size, inputs.size()), 0);
    uint8_t record[DSTATE_SIZE] = {};
    ASSERT_EQ(replay_append_dstate(r, record, InputFrame{}), 0);
    replay_set_header(r, level_ref_make("held", 0x0BADF00D), 7, 2, 123, 0);
}

std::string temp_path(const char* name) { return test_temp_path(std::string("replay_") + name); }

}  // namespace

TEST(RecFile, HeaderLayout) {
    ReplayFixture f;
    make_sample(&f.r);
    // Bytes after the name's terminator are padded with zeros on writing.
    std::memcpy(f.r.level.name + 6, "JUNKJUNK", 8);
    Bytes bytes = write_to_memory(f.r);
    ASSERT_EQ(bytes.size(), REC_HEADER_SIZE + f.r.input_len);
    const uint8_t expected[REC_HEADER_SIZE] = {
        'V', 'R', 'R', 1,                                                // magic, version
        'h', 'i', 'l', 'l', 'y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // name
        0x44, 0x33, 0x22, 0x11,                                          // identity
        0x02, 0x01, 0, 0,                                                // kuski
        0x2C, 0x02, 0, 0,                                                // 556 steps
        1, 1,                                                            // end state, options
        0xFD, 0xFF, 0xFF, 0x7F,                                          // result
        static_cast<uint8_t>(f.r.input_len), 0, 0, 0,                    // data size
    };
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + REC_HEADER_SIZE), Bytes(expected, expected + REC_HEADER_SIZE));
    EXPECT_EQ(std::memcmp(bytes.data() + REC_HEADER_SIZE, f.r.input_data, f.r.input_len), 0);
}

TEST(RecFile, RoundTripRebuildsNoSeekPoints) {
    ReplayFixture a, b;
    make_sample(&a.r);
    uint8_t record[DSTATE_SIZE] = {};
    // Gives the source a seek point and a state record. Neither is in the file, so the replay read
    // back must have none.
    ASSERT_EQ(replay_append_dstate(&a.r, record, InputFrame{}), 0);
    Bytes bytes = write_to_memory(a.r);
    // b holds leftovers that reading must not keep.
    ASSERT_EQ(replay_append_dstate(&b.r, record, InputFrame{}), 0);
    b.r.play_frame = 99;
    b.r.read_pos = 5;
    ASSERT_EQ(read_from_memory(&b.r, bytes), 0);
    EXPECT_TRUE(level_ref_equal(b.r.level, a.r.level));
    EXPECT_EQ(b.r.kuski, a.r.kuski);
    EXPECT_EQ(b.r.frames, 556);
    EXPECT_EQ(b.r.end_state, 1);
    EXPECT_EQ(b.r.options, 1);
    EXPECT_EQ(b.r.result, 2147483645);
    ASSERT_EQ(b.r.input_len, a.r.input_len);
    EXPECT_EQ(std::memcmp(b.r.input_data, a.r.input_data, a.r.input_len), 0);
    EXPECT_EQ(replay_seek_count(b.r), 0u);
    EXPECT_EQ(b.r.dstate_len, 0u);
    EXPECT_EQ(b.r.last_seek_frame, 0);
    EXPECT_EQ(b.r.play_frame, 0);
    EXPECT_EQ(b.r.read_pos, 0u);
    // Written again, the bytes are the same.
    EXPECT_EQ(write_to_memory(b.r), bytes);
}

TEST(RecFile, NameIsAlwaysTerminated) {
    ReplayFixture f;
    make_sample(&f.r);
    Bytes bytes = write_to_memory(f.r);
    // Overwrites all 16 bytes of the name, terminator included. Reading must give up the last
    // character to end the string, which leaves 15.
    std::memset(bytes.data() + 4, 'x', 16);
    ASSERT_EQ(read_from_memory(&f.r, bytes), 0);
    EXPECT_EQ(std::string(f.r.level.name), std::string(15, 'x'));
}

TEST(RecFile, MalformedFilesAreRefused) {
    ReplayFixture f;
    make_sample(&f.r);
    const Bytes good = write_to_memory(f.r);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;  // u32 written at `at`, or a byte when `byte`
        bool byte;
        ErrorCode expected;
        std::string why;  // what the player is told
    };
    const std::string size = std::to_string(good.size());
    // Offsets follow the header layout: version at 3, steps at 28, data size at 38. The step count
    // is checked against its limit but not against the blocks, so 360000000 is accepted with data
    // for 556. A data size over the limit is invalid; one within it but beyond the file is a
    // truncation, and the promised total is 42 more than the size.
    const Case cases[] = {
        {"magic", 2, 'X', true, ERR_INVALID, "not a replay file (no \"VRR\" at its start)"},
        {"lower-case magic", 0, 'v', true, ERR_INVALID, "not a replay file (no \"VRR\" at its start)"},
        {"version 2", 3, 2, true, ERR_UNSUPPORTED, "unknown version 2 (this game reads version 1)"},
        {"version 0", 3, 0, true, ERR_UNSUPPORTED, "unknown version 0 (this game reads version 1)"},
        {"step count above the limit", 28, 360000001, false, ERR_INVALID,
         "too many frames (360000001, at most 360000000)"},
        {"step count at the limit", 28, 360000000, false, ERR_OK, ""},
        {"data size above the limit", 38, 10485761, false, ERR_INVALID,
         "too much input data (10485761 bytes, at most 10485760)"},
        {"data size beyond the file", 38, 10485760, false, ERR_GENERAL,
         "truncated at byte " + size + " (the header promises 10485802)"},
        {"data size one more than there is", 38, static_cast<uint32_t>(good.size() - REC_HEADER_SIZE + 1), false,
         ERR_GENERAL, "truncated at byte " + size + " (the header promises " + std::to_string(good.size() + 1) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        if (c.byte)
            bad[c.at] = static_cast<uint8_t>(c.value);
        else
            put_u32(&bad, c.at, c.value);
        ReplayFixture r;
        make_held(&r.r);
        // Taken after make_held, so it also covers the read position and seek point that a refused
        // file must not reset.
        const ReplaySnapshot before(r.r);
        ReplayReadFailure why;
        EXPECT_EQ(read_from_memory(&r.r, bad, &why), c.expected);
        EXPECT_EQ(std::string(why.text), c.why);
        if (c.expected > 0) {
            EXPECT_TRUE(ReplaySnapshot(r.r) == before) << "a refused file changed the replay";
        }
    }
}

TEST(RecFile, EveryTruncationIsRefused) {
    ReplayFixture f;
    make_sample(&f.r);
    const Bytes good = write_to_memory(f.r);
    ReplayFixture held;
    make_held(&held.r);
    const ReplaySnapshot before(held.r);
    // The first 42 lengths cut the header and the rest cut the input data. One held replay serves
    // the whole loop because each refused read has to leave it as it was.
    for (size_t len = 0; len < good.size(); ++len) {
        ReplayFixture r;
        ReplayReadFailure why;
        ErrorCode err = read_from_memory(&r.r, Bytes(good.begin(), good.begin() + len), &why);
        ASSERT_GT(err, 0) << "length " << len;
        // Every cut says where the file ends.
        ASSERT_EQ(std::string(why.text).rfind("truncated at byte " + std::to_string(len) + " (", 0), 0u)
            << "length " << len << ": " << why.text;
        ASSERT_EQ(r.r.input_len, 0u) << "length " << len;
        // A replay that already holds a run keeps all of it.
        ASSERT_GT(read_from_memory(&held.r, Bytes(good.begin(), good.begin() + len)), 0);
        ASSERT_TRUE(ReplaySnapshot(held.r) == before) << "length " << len;
    }
    // Extra bytes after the data are not read.
    Bytes longer = good;
    longer.push_back(0x55);
    ReplayFixture r;
    EXPECT_EQ(read_from_memory(&r.r, longer), 0);
}

TEST(RecFile, WriteRefusesCountsBeyond32Bits) {
    ReplayFixture f;
    make_sample(&f.r);
    // The header has four bytes for the steps, in which this value would become 0.
    f.r.frames = int64_t{1} << 32;
    Bytes block(256);
    Stream s;
    stream_open_memory(&s, block.data(), block.size(), 0, STREAM_WRITE);
    EXPECT_EQ(replay_write(&f.r, &s), ERR_CAPACITY);
    // The count is checked before the first byte goes out, so a refusal leaves no partial header
    // behind.
    EXPECT_EQ(s.end, 0u);
    // A stream without room fails with the stream's code.
    f.r.frames = 556;
    Stream small;
    stream_open_memory(&small, block.data(), 10, 0, STREAM_WRITE);
    EXPECT_EQ(replay_write(&f.r, &small), ERR_CAPACITY);
}

TEST(RecFile, FilesReportTheirFailures) {
    ReplayFixture f;
    make_sample(&f.r);
    std::string path = temp_path("sample.rec");
    ASSERT_EQ(replay_save_file(&f.r, path.c_str()), 0);
    {
        ReplayFixture back;
        ASSERT_EQ(replay_load_file(&back.r, path.c_str()), 0);
        EXPECT_EQ(back.r.frames, 556);
        EXPECT_EQ(std::memcmp(back.r.input_data, f.r.input_data, f.r.input_len), 0);
    }
    {
        ConsoleCapture console;
        std::string missing = temp_path("missing.rec");
        std::remove(missing.c_str());
        EXPECT_EQ(replay_load_file(&f.r, missing.c_str()), ERR_IO);
        EXPECT_TRUE(console.saw("Failed to open file: \"" + missing + "\""));
    }
    {
        ConsoleCapture console;
        std::string bad = temp_path("bad.rec");
        FILE* file = std::fopen(bad.c_str(), "wb");
        ASSERT_TRUE(file);
        // The space after \x02 ends the escape; an "a" directly behind it would be taken as
        // another hex digit. These 13 bytes are shorter than the header, yet the version is what
        // gets reported, so it must be judged before the missing rest.
        std::fputs("VRR\x02 and more", file);
        std::fclose(file);
        // Loading turns the reader's specific code into a general one, and the reason reaches the
        // player through the console message.
        EXPECT_EQ(replay_load_file(&f.r, bad.c_str()), ERR_GENERAL);
        EXPECT_TRUE(console.saw("Failed to read replay: \"" + bad + "\": unknown version 2 (this game reads version 1)"));
        std::remove(bad.c_str());
    }
    {
        ConsoleCapture console;
        const uint8_t junk[] = {'V', 'R'};
        EXPECT_EQ(replay_load_memory(&f.r, junk, sizeof junk), ERR_GENERAL);
        EXPECT_TRUE(console.saw("Failed to read replay from memory: truncated at byte 2 (the header takes 42)"));
    }
    {
        ConsoleCapture console;
        std::string nowhere = temp_path("no/such/dir/x.rec");
        // A save into a missing directory and a load of a missing file give different codes, so
        // callers cannot test for one value in both.
        EXPECT_EQ(replay_save_file(&f.r, nowhere.c_str()), ERR_NOT_FOUND);
        EXPECT_TRUE(console.saw("Failed to open file: \"" + nowhere + "\": No such file or directory"));
    }
    std::remove(path.c_str());
}

TEST(RecFile, LoadFromMemory) {
    ReplayFixture f, back;
    make_sample(&f.r);
    Bytes bytes = write_to_memory(f.r);
    ASSERT_EQ(replay_load_memory(&back.r, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(back.r.frames, 556);
    EXPECT_EQ(back.r.input_len, f.r.input_len);
}
