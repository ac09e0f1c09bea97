// Split times: when a run took each of its apples and when it finished, and
// what the timer shows of them while a later run is ridden against it — at
// every apple taken and at the finish, the difference to the best run at the
// same apple count, for a few seconds of the run. Everything counts in
// simulation steps, so a replay shows the same splits as the ride did.
#pragma once
#include <cstdint>
#include <vector>

#include "base/errors.h"
#include "sim/bike.h"
#include "sim/replay.h"

struct LevelCollision;

// How long a difference stays up: 3 seconds of the run.
constexpr int64_t SPLIT_SHOWN_STEPS = 1500;

struct Splits {
    std::vector<int64_t> apples;  // [k]: the step at which apple k + 1 was taken
    int64_t finish = -1;          // the finishing step, -1 when the run did not finish
};

// Plays `run` from its first step in `scratch` (a replay of replay_init) on
// the level's collision data. ERR_MEMORY when the scratch replay cannot hold a copy.
[[nodiscard]] ErrorCode splits_of_replay(const Replay& run, const LevelCollision& collision, Replay* scratch, Splits* out);

// Follows one ride: fed the ridden bike's state once per drawn frame, it
// notices the apples and the finish as they come and holds the latest
// difference (ride minus best: negative is ahead) while it is shown.
struct SplitTracker {
    int64_t apples = 0;
    int64_t frame = -1;
    bool finished = false;
    bool shown = false;
    int64_t diff = 0;
    int64_t until = 0;  // the step after which it is no longer shown
    int64_t at = 0, best_at = 0;  // the steps of the ride and of the best that diff compares
};

void split_tracker_update(SplitTracker* tracker, const Splits& best, const BikeState& ride);
// The difference to show at the ride's step `frame`; false when none is.
// With `milliseconds` off the clocks show hundredths, each time cut to its
// hundredth, and so is the difference: the two times as shown apart (4:20
// against 3:45 shows +0:75, though 4.204 s - 3.456 s is 0.748 s).
bool split_tracker_shown(const SplitTracker& tracker, int64_t frame, int64_t* diff, bool milliseconds = true);
