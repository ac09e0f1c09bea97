// A recorded run cut back into the input blocks a client sent while riding
// it: what the load generator (vurix-bots) and the server's tests play to a
// server, block by block, in place of a live ride.
#pragma once
#include <cstdint>
#include <vector>

#include "base/errors.h"
#include "sim/level_file.h"

struct RideBlocks {
    LevelRef level;
    std::vector<std::vector<uint8_t>> blocks;  // each as input_block_encode wrote it
    int64_t frames = 0;
};

// Reads the replay at `path` and cuts its inputs into blocks. ERR_OK; the
// replay reader's code when the file does not load; ERR_INVALID when its
// inputs do not end on a block boundary.
[[nodiscard]] ErrorCode ride_blocks_load(const char* path, RideBlocks* ride);
