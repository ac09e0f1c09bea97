// Input blocks: up to 256 consecutive InputFrames, run-length coded against
// the frame before them. A block is the unit of replay data and the payload
// of the online inputs event; a steady ride costs one byte per 256 steps.
//
// Layout: seed byte (bit 7 set: the whole block is that byte, 256 inputs
// repeating the previous keys); header word H (bit 0: a length word follows;
// 3-bit run counts per key bit); optional length word L (bits 0-14 the input
// count; bit 15: five 16-bit run counts follow and replace H's); then one
// byte per run length, key 0x01's first, 0x10's last. Keys 0x20-0x80 are not
// coded.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/bike.h"

constexpr size_t INPUT_BLOCK_FRAMES = 256;
// 15-byte head plus one run length per input for each of the five key bits.
constexpr size_t INPUT_BLOCK_MAX_BYTES = 15 + 5 * INPUT_BLOCK_FRAMES;
constexpr uint8_t INPUT_KEY_MASK = 0x1F;

// Encodes inputs[0..n) (n at most 256) against prev into out, which has room
// for INPUT_BLOCK_MAX_BYTES. Returns the size. The seed byte is the first
// input's seed with bit 7 cleared: a seed of 128 or more cannot be carried,
// and writing it as it is would turn the block into a one-byte block and
// misalign everything after it.
size_t input_block_encode(InputFrame prev, const InputFrame* inputs, size_t n, uint8_t* out);

// Decodes one block from in[0..available) against prev into out (room for
// 256). Returns the bytes used and the input count in *out_n, or 0 for a
// malformed block (a run passing the input count, or a block that runs past
// `available`).
size_t input_block_decode(InputFrame prev, const uint8_t* in, size_t available, InputFrame* out,
                          size_t* out_n);

// Walks a stream of blocks one after another (replay data, or the blocks a
// live run has received), each decoded against the last input of the one
// before it.
struct InputBlockCursor {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;  // start of the next block
    InputFrame prev{};
};

// The next block: its bytes in [*block, *block + *block_size) and its inputs
// in out (room for 256), *out_n of them. False at the end of the stream or
// at a malformed block; `at < size` afterwards tells the two apart.
bool input_block_next(InputBlockCursor* cursor, const uint8_t** block, size_t* block_size, InputFrame* out,
                      size_t* out_n);
