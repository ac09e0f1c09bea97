/*
 * Loads a replay into a temporary object, copies its encoded input out block by block, and
 * releases the replay whether or not the load succeeded.
 */
#include "sim/ride_blocks.h"

#include "sim/input_block.h"
#include "sim/rec_file.h"
#include "sim/replay.h"

ErrorCode ride_blocks_load(const char* path, RideBlocks* ride) {
    *ride = RideBlocks{};
    Replay r;
    TRY(replay_init(&r));
    ErrorCode result = replay_load_file(&r, path);
    if (result <= 0) {
        ride->level = r.level;
        ride->frames = r.frames;
        InputBlockCursor blocks{r.input_data, r.input_len};
        InputFrame frames[INPUT_BLOCK_FRAMES];
        const uint8_t* block = nullptr;
        size_t size = 0;
        size_t k = 0;
        while (input_block_next(&blocks, &block, &size, frames, &k)) ride->blocks.emplace_back(block, block + size);
        // The cursor stops at the first bytes it cannot take as a block, so only a full walk ends
        // at the size.
        result = blocks.at == blocks.size ? ERR_OK : ERR_INVALID;
    }
    replay_destroy(&r);
    return result;
}
