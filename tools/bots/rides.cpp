/*
 * Loads the numbered proof replays one after another into a single reused Replay and cuts the
 * input of each into separately stored blocks.
 */
#include <cstdio>

#include "bots.h"
#include "sim/input_block.h"
#include "sim/rec_file.h"
#include "sim/replay.h"

bool rides_load(const std::string& dir, int count, std::vector<Ride>* rides) {
    Replay r;
    if (replay_init(&r) > 0) return false;
    for (int n = 1; n <= count; ++n) {
        char path[512];
        std::snprintf(path, sizeof path, "%s/QWQUU0%02d.rec", dir.c_str(), n);
        // A replay that does not load is skipped, so rides can hold fewer than count entries and
        // an index need not match a level number.
        if (replay_load_file(&r, path) > 0) continue;
        Ride ride;
        ride.level = r.level;
        ride.frames = r.frames;
        // The cursor walks r's own input; each block is copied out because the next load reuses r.
        InputBlockCursor blocks{r.input_data, r.input_len};
        InputFrame frames[INPUT_BLOCK_FRAMES];
        const uint8_t* block = nullptr;
        size_t size = 0;
        size_t k = 0;
        while (input_block_next(&blocks, &block, &size, frames, &k)) ride.blocks.emplace_back(block, block + size);
        rides->push_back(std::move(ride));
    }
    replay_destroy(&r);
    if (rides->empty()) std::fprintf(stderr, "vurix-bots: no proof replays in %s\n", dir.c_str());
    return !rides->empty();
}
