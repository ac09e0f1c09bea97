/*
 * Turns key states into runs of unchanged inputs and back, one key bit at a time, and walks blocks
 * laid end to end. Both directions start from the keys of the previous input, so encoder and
 * decoder must be given the same prev. A block does not store its size: the decoder finds the end
 * by consuming the head and the run bytes, and the cursor moves on by that amount.
 */
#include "sim/input_block.h"

#include <algorithm>

namespace {

constexpr int KEY_BITS = 5;
// A key's run count fits H's three bits up to this many.
constexpr size_t SHORT_RUN_COUNT = 7;

uint8_t key_bit(int k) { return static_cast<uint8_t>(1u << k); }

void put_u16(uint8_t* out, uint16_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

size_t input_block_encode(InputFrame prev, const InputFrame* inputs, size_t n, uint8_t* out) {
    n = std::min(n, INPUT_BLOCK_FRAMES);
    // Only the first input's seed is stored, and decoding gives it to each input of the block.
    uint8_t seed = static_cast<uint8_t>((n ? inputs[0].seed : prev.seed) & 0x7F);

    // Run lengths per key bit: each counts the inputs that keep the current
    // value before it flips; the final run is implied by the input count.
    uint8_t runs[KEY_BITS][INPUT_BLOCK_FRAMES];
    size_t run_count[KEY_BITS] = {};
    size_t most = 0;
    for (int k = 0; k < KEY_BITS; ++k) {
        uint8_t bit = key_bit(k);
        bool value = (prev.keys & bit) != 0;
        size_t length = 0;
        // With the key up in prev and inputs up, up, down, down, up, the stored runs are 2 and 2;
        // the last run of 1 follows from n = 5. A first input that differs from prev stores a run
        // of 0.
        for (size_t i = 0; i < n; ++i) {
            bool v = (inputs[i].keys & bit) != 0;
            if (v != value) {
                // length < n <= 256 here, so it fits a byte.
                runs[k][run_count[k]++] = static_cast<uint8_t>(length);
                value = v;
                length = 0;
            }
            ++length;
        }
        most = std::max(most, run_count[k]);
    }

    size_t size = 0;
    out[size++] = seed;
    // One key with more than seven runs moves all five keys to 16-bit counts; H then holds only
    // its bit 0.
    if (most > SHORT_RUN_COUNT) {
        put_u16(out + size, 1);
        put_u16(out + size + 2, static_cast<uint16_t>(n | 0x8000));
        size += 4;
        for (int k = 0; k < KEY_BITS; ++k) {
            put_u16(out + size, static_cast<uint16_t>(run_count[k]));
            size += 2;
        }
    } else if (n < INPUT_BLOCK_FRAMES || most > 0) {
        uint16_t header = 0;
        // Key k's count starts at bit 1 + 3k: three runs for key 1 add 3 << 4 = 48, and key 4 ends
        // at bit 15.
        for (int k = 0; k < KEY_BITS; ++k) header |= static_cast<uint16_t>(run_count[k] << (1 + 3 * k));
        if (n < INPUT_BLOCK_FRAMES) header |= 1;
        put_u16(out + size, header);
        size += 2;
        if (n < INPUT_BLOCK_FRAMES) {
            put_u16(out + size, static_cast<uint16_t>(n));
            size += 2;
        }
    } else {
        // Reached only with 256 inputs and no flip in the five keys, so no counts or runs are
        // needed.
        out[0] = static_cast<uint8_t>(seed | 0x80);
        return 1;
    }
    for (int k = 0; k < KEY_BITS; ++k) {
        for (size_t r = 0; r < run_count[k]; ++r) out[size++] = runs[k][r];
    }
    return size;
}

size_t input_block_decode(InputFrame prev, const uint8_t* in, size_t available, InputFrame* out,
                          size_t* out_n) {
    *out_n = 0;
    size_t pos = 0;
    // pos never passes available, so the subtraction cannot wrap.
    auto has = [&](size_t bytes) { return available - pos >= bytes; };
    auto u16 = [&]() {
        uint16_t v = static_cast<uint16_t>(in[pos] | (in[pos + 1] << 8));
        pos += 2;
        return v;
    };

    if (!has(1)) return 0;
    uint8_t seed_byte = in[pos++];
    uint8_t seed = static_cast<uint8_t>(seed_byte & 0x7F);
    uint8_t base_keys = static_cast<uint8_t>(prev.keys & INPUT_KEY_MASK);
    if (seed_byte & 0x80) {
        for (size_t i = 0; i < INPUT_BLOCK_FRAMES; ++i) out[i] = InputFrame{base_keys, seed};
        *out_n = INPUT_BLOCK_FRAMES;
        return pos;
    }

    if (!has(2)) return 0;
    uint16_t header = u16();
    size_t n = INPUT_BLOCK_FRAMES;
    size_t run_count[KEY_BITS];
    for (int k = 0; k < KEY_BITS; ++k) run_count[k] = (header >> (1 + 3 * k)) & 7;
    if (header & 1) {
        if (!has(2)) return 0;
        uint16_t length = u16();
        n = std::min<size_t>(length & 0x7FFF, INPUT_BLOCK_FRAMES);
        if (length & 0x8000) {
            if (!has(2 * KEY_BITS)) return 0;
            for (int k = 0; k < KEY_BITS; ++k) run_count[k] = std::min<size_t>(u16(), INPUT_BLOCK_FRAMES);
        }
    }

    for (size_t i = 0; i < n; ++i) out[i] = InputFrame{0, seed};
    // A check that fails in this loop leaves out partly written, but *out_n is still 0.
    for (int k = 0; k < KEY_BITS; ++k) {
        uint8_t bit = key_bit(k);
        bool value = (base_keys & bit) != 0;
        size_t at = 0;
        // Covers all the run bytes of this key, so the loop below reads without further checks.
        if (!has(run_count[k])) return 0;
        for (size_t r = 0; r < run_count[k]; ++r) {
            size_t length = in[pos++];
            // at never exceeds n, so n - at cannot wrap; a length of 0 is valid and only flips the
            // value.
            if (length > n - at) return 0;
            if (value) {
                for (size_t i = at; i < at + length; ++i) out[i].keys |= bit;
            }
            at += length;
            value = !value;
        }
        if (value) {
            for (size_t i = at; i < n; ++i) out[i].keys |= bit;
        }
    }
    *out_n = n;
    return pos;
}

bool input_block_next(InputBlockCursor* cursor, const uint8_t** block, size_t* block_size, InputFrame* out,
                      size_t* out_n) {
    if (cursor->at >= cursor->size) return false;
    const uint8_t* start = cursor->data + cursor->at;
    size_t n = 0;
    size_t used = input_block_decode(cursor->prev, start, cursor->size - cursor->at, out, &n);
    // at and prev are unchanged here, so another call tries the same block again.
    if (!used) return false;
    // An empty block has no last input, so the earlier prev stays in force.
    if (n) cursor->prev = out[n - 1];
    cursor->at += used;
    *block = start;
    *block_size = used;
    *out_n = n;
    return true;
}
