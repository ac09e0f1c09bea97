/*
 * Reads the numbered replays in turn and appends each one that loads.
 */
#include <cstdio>

#include "bots.h"

bool rides_load(const std::string& dir, int count, std::vector<RideBlocks>* rides) {
    for (int n = 1; n <= count; ++n) {
        char path[512];
        std::snprintf(path, sizeof path, "%s/QWQUU0%02d.rec", dir.c_str(), n);
        RideBlocks ride;
        // A replay that fails takes no slot, so the later ones move down and an index need not be
        // n - 1.
        if (ride_blocks_load(path, &ride) > 0) continue;
        rides->push_back(std::move(ride));
    }
    if (rides->empty()) std::fprintf(stderr, "vurix-bots: no proof replays in %s\n", dir.c_str());
    return !rides->empty();
}
