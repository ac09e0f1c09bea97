#include "times/splits.h"

#include "sim/collision.h"
#include "sim/playback.h"

ErrorCode splits_of_replay(const Replay& run, const LevelCollision& collision, Replay* scratch, Splits* out) {
    *out = Splits{};
    TRY(replay_copy(scratch, &run));
    replay_restart(scratch, collision);
    uint32_t apples = scratch->play_state.apples_taken;
    while (replay_step(scratch, collision)) {
        const BikeState& s = scratch->play_state;
        // Two apples in one step share it.
        for (; apples < s.apples_taken; ++apples) out->apples.push_back(s.last_apple_frame);
    }
    const BikeState& end = scratch->play_state;
    for (; apples < end.apples_taken; ++apples) out->apples.push_back(end.last_apple_frame);
    if (bike_run_state(end) == RUN_FINISHED) out->finish = end.frame;
    return ERR_OK;
}

void split_tracker_update(SplitTracker* t, const Splits& best, const BikeState& ride) {
    // A step count that went back is a new ride (or a replay started again).
    if (ride.frame < t->frame || ride.apples_taken < t->apples) *t = SplitTracker{};
    t->frame = ride.frame;
    if (ride.apples_taken > t->apples) {
        t->apples = ride.apples_taken;
        const size_t k = static_cast<size_t>(t->apples - 1);
        if (k < best.apples.size()) {
            t->shown = true;
            t->diff = ride.last_apple_frame - best.apples[k];
            t->until = ride.last_apple_frame + SPLIT_SHOWN_STEPS;
            t->at = ride.last_apple_frame;
            t->best_at = best.apples[k];
        }
    }
    if (!t->finished && bike_run_state(ride) == RUN_FINISHED) {
        t->finished = true;
        if (best.finish >= 0) {
            t->shown = true;
            t->diff = ride.frame - best.finish;
            t->until = ride.frame + SPLIT_SHOWN_STEPS;
            t->at = ride.frame;
            t->best_at = best.finish;
        }
    }
}

bool split_tracker_shown(const SplitTracker& t, int64_t frame, int64_t* diff, bool milliseconds) {
    // After the finish the run's clock stops: the difference stays up.
    if (!t.shown || (!t.finished && frame > t.until)) return false;
    // A hundredth is 5 steps of 2 ms; steps are never negative.
    constexpr int64_t HUNDREDTH = 5;
    *diff = milliseconds ? t.diff : (t.at / HUNDREDTH - t.best_at / HUNDREDTH) * HUNDREDTH;
    return true;
}
