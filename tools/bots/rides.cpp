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
        if (replay_load_file(&r, path) > 0) continue;
        Ride ride;
        ride.level = r.level;
        ride.frames = r.frames;
        InputFrame prev{};
        uint64_t at = 0;
        while (at < r.input_len) {
            InputFrame frames[INPUT_BLOCK_FRAMES];
            size_t k = 0;
            size_t used = input_block_decode(prev, r.input_data + at, r.input_len - at, frames, &k);
            if (!used) break;
            ride.blocks.emplace_back(r.input_data + at, r.input_data + at + used);
            if (k) prev = frames[k - 1];
            at += used;
        }
        rides->push_back(std::move(ride));
    }
    replay_destroy(&r);
    if (rides->empty()) std::fprintf(stderr, "vurix-bots: no proof replays in %s\n", dir.c_str());
    return !rides->empty();
}
