// Replay: the in-memory replay object. It records a live run (encoded input
// blocks and, every 256 steps, a dstate snapshot with its seek point), holds
// a replay read from a file, and carries the playback state of
// sim/playback.h. Only the header and the input blocks go to .rec files
// (sim/rec_file.h); seek points and dstates are rebuilt while playing.
#pragma once
#include <cstdint>

#include "base/array.h"
#include "base/errors.h"
#include "sim/bike.h"
#include "sim/input_block.h"
#include "sim/level_file.h"

constexpr uint64_t REPLAY_INPUT_CAPACITY = 16384;
constexpr uint64_t REPLAY_DSTATE_CAPACITY = 65536;
constexpr uint64_t REPLAY_SEEK_POINTS = 256;
// Room kept free behind the data: a block (at most 1295 bytes) always fits
// after input_len, and a dstate reader may look 1024 bytes ahead.
constexpr uint64_t REPLAY_INPUT_SLACK = 2048;
constexpr uint64_t REPLAY_DSTATE_SLACK = 1024;
constexpr int32_t REPLAY_NO_RESULT = 2147483647;

struct SeekPoint {
    int64_t frame;       // step of the snapshot
    int64_t input_pos;   // read_pos of the block that follows
    int64_t dstate_pos;  // offset of the record in dstate_data
    InputFrame prev_input;  // the input before that block
};
static_assert(sizeof(SeekPoint) == 32);

struct Replay {
    LevelRef level;
    int32_t kuski = 0;
    int64_t play_frame = 0;  // step number at read_pos
    int64_t frames = 0;      // steps recorded
    int32_t end_state = 0;
    int32_t options = 0;
    int32_t result = REPLAY_NO_RESULT;
    uint64_t input_capacity = 0;
    uint64_t dstate_capacity = 0;
    uint64_t read_pos = 0;
    uint64_t input_len = 0;
    uint64_t dstate_len = 0;
    uint8_t* input_data = nullptr;
    uint8_t* dstate_data = nullptr;
    Array<SeekPoint> seek_index;  // in increasing frame
    BikeState play_state;
    int64_t last_seek_frame = 0;
    InputFrame block[INPUT_BLOCK_FRAMES];
    InputFrame block_prev;
    uint64_t block_len = 0;
    uint64_t block_pos = 0;
};

// Allocates the buffers and the seek index, then clears. ERR_MEMORY when memory runs
// out (what was allocated is released again).
[[nodiscard]] ErrorCode replay_init(Replay* replay);
void replay_destroy(Replay* replay);
// Empties the replay for a new recording (buffers are kept).
void replay_clear(Replay* replay);

// Appends an encoded block of n inputs; recording keeps the read position at
// the end. ERR_MEMORY after "failed to append input to rec" when the buffer cannot grow.
[[nodiscard]] ErrorCode replay_append_block(Replay* replay, const uint8_t* bytes, uint64_t size, uint64_t n);
// Appends a dstate record and its seek point at (play_frame, read_pos).
// ERR_MEMORY after "failed to append dstate to rec".
[[nodiscard]] ErrorCode replay_append_dstate(Replay* replay, const uint8_t* record, InputFrame prev_input);
void replay_set_header(Replay* replay, const LevelRef& level, int32_t kuski, int32_t end_state,
                       int32_t result, int32_t options);
// Copies everything (header, buffers, seek points, playback state) from src.
// ERR_MEMORY when dst's buffers cannot grow; dst is then unchanged.
[[nodiscard]] ErrorCode replay_copy(Replay* dst, const Replay* src);

// Grows a buffer to the smallest power of two holding `needed` bytes, keeping
// its contents. ERR_MEMORY when the allocation fails (the buffer is unchanged).
[[nodiscard]] ErrorCode replay_reserve(uint8_t** data, uint64_t* capacity, uint64_t needed);

inline uint64_t replay_seek_count(const Replay& r) { return r.seek_index.size(); }
inline const SeekPoint& replay_seek_point(const Replay& r, uint64_t i) {
    return r.seek_index[i];
}
