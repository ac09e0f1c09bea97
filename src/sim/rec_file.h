// .rec files: a 42-byte little-endian header (magic "VRR", version 1, level
// name and identity, kuski, step count, end state, options, result, data
// size) followed by the replay's input blocks. Reading is bounded: a
// malformed or truncated file is refused with its code and never read past.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "sim/replay.h"

struct Stream;

constexpr uint8_t REC_VERSION = 1;
constexpr size_t REC_HEADER_SIZE = 42;
constexpr int64_t REC_MAX_FRAMES = 360000000;
constexpr uint64_t REC_MAX_INPUT_BYTES = 10485760;  // 0xA00000

// Why replay_read refused a file, for the message that names it ("not a
// replay file", "unknown version 2", "truncated at byte 30", "too many
// frames").
struct ReplayReadFailure {
    char text[96] = {};
};
// Reads a replay: ERR_INVALID bad magic or impossible counts, ERR_UNSUPPORTED another version, ERR_MEMORY out
// of memory, the stream's code (ERR_GENERAL for a short file) otherwise. A refused
// file leaves the replay exactly as it was; `why`, when given, says what was wrong.
[[nodiscard]] ErrorCode replay_read(Replay* replay, Stream* stream, ReplayReadFailure* why = nullptr);
// Writes the header and the input blocks: ERR_CAPACITY when a count does not fit 32 bits.
[[nodiscard]] ErrorCode replay_write(const Replay* replay, Stream* stream);

// The same with files and memory, each reporting its failure on the console.
[[nodiscard]] ErrorCode replay_load_file(Replay* replay, const char* path);
[[nodiscard]] ErrorCode replay_load_memory(Replay* replay, const void* bytes, size_t size);
[[nodiscard]] ErrorCode replay_save_file(const Replay* replay, const char* path);
