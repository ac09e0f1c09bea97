// Split times: a recorded finish raced by a slower copy of itself (the same
// ride, started later) and the other way round; the difference shown at each
// apple and at the finish is the one the two rides' own steps give.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "replay_test_util.h"
#include "times/splits.h"

namespace {

struct Ride {
    std::vector<BikeState> states;  // [k]: after k steps
    std::vector<int64_t> apples;    // steps of the apples, read off the states
    int64_t finish = -1;
};

// The apples and finish of a ride, straight from its states.
Ride ride_of(std::vector<BikeState> states) {
    Ride r;
    r.states = std::move(states);
    for (const BikeState& s : r.states) {
        while (r.apples.size() < s.apples_taken) r.apples.push_back(s.last_apple_frame);
        if (r.finish < 0 && bike_run_state(s) == RUN_FINISHED) r.finish = s.frame;
    }
    return r;
}

class Splitting : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = test_temp_path("splits.lev");
        ASSERT_EQ(custom_level_write(CustomLevel{-6, 0, {-1.5, -3, -4.5}}, path.c_str()), ERR_OK);
        level_.emplace(path.c_str());
        ASSERT_LE(level_->result, 0);
        ASSERT_EQ(replay_init(&best_), ERR_OK);
        ASSERT_EQ(replay_init(&scratch_), ERR_OK);
    }
    void TearDown() override {
        replay_destroy(&best_);
        replay_destroy(&scratch_);
    }
    // `idle` steps without keys, then throttle until the run ends.
    Ride record(int idle, Replay* replay) {
        std::vector<InputFrame> inputs(static_cast<size_t>(idle) + 6000);
        for (size_t i = static_cast<size_t>(idle); i < inputs.size(); ++i) inputs[i].keys = KEY_THROTTLE;
        std::vector<BikeState> states;
        record_run(replay, level_->collision, inputs, &states);
        return ride_of(std::move(states));
    }
    std::optional<LoadedLevel> level_;
    Replay best_, scratch_;
};

TEST_F(Splitting, TheDifferenceAtEachAppleAndTheFinish) {
    struct Case {
        const char* what;
        int best_idle, ride_idle;
    };
    const Case cases[] = {{"behind a faster best", 0, 300}, {"ahead of a slower best", 300, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ride best = record(c.best_idle, &best_);
        Replay ride_replay;
        ASSERT_EQ(replay_init(&ride_replay), ERR_OK);
        const Ride ride = record(c.ride_idle, &ride_replay);
        replay_destroy(&ride_replay);
        ASSERT_EQ(best.apples.size(), 3u);
        ASSERT_EQ(ride.apples.size(), 3u);
        ASSERT_GE(best.finish, 0);
        ASSERT_GE(ride.finish, 0);

        Splits splits;
        ASSERT_EQ(splits_of_replay(best_, level_->collision, &scratch_, &splits), ERR_OK);
        EXPECT_EQ(splits.apples, best.apples);
        EXPECT_EQ(splits.finish, best.finish);

        // The ride, fed step by step as the timer sees it.
        SplitTracker tracker;
        std::vector<int64_t> seen;
        int64_t diff = 0;
        for (const BikeState& s : ride.states) {
            const bool was = split_tracker_shown(tracker, s.frame, &diff);
            const int64_t before = diff;
            split_tracker_update(&tracker, splits, s);
            const bool shown = split_tracker_shown(tracker, s.frame, &diff);
            if (shown && (!was || diff != before || s.frame == ride.finish)) seen.push_back(diff);
        }
        const int64_t sign = c.best_idle < c.ride_idle ? 1 : -1;
        std::vector<int64_t> want;
        for (size_t k = 0; k < 3; ++k) want.push_back(ride.apples[k] - best.apples[k]);
        want.push_back(ride.finish - best.finish);
        for (int64_t d : want) EXPECT_EQ(d > 0 ? 1 : -1, sign) << d;
        ASSERT_GE(seen.size(), 4u);
        // The last one seen may repeat at the finish's step; the first four
        // are the apples and the finish in order.
        seen.erase(seen.begin() + 4, seen.end());
        EXPECT_EQ(seen, want);
    }
}

TEST_F(Splitting, ADifferenceGoesAfterAFewSecondsAndANewRideStartsClean) {
    const Ride best = record(0, &best_);
    Splits splits;
    ASSERT_EQ(splits_of_replay(best_, level_->collision, &scratch_, &splits), ERR_OK);
    ASSERT_FALSE(splits.apples.empty());
    SplitTracker tracker;
    int64_t diff = 0;
    const BikeState& first_apple = *std::find_if(best.states.begin(), best.states.end(),
                                                 [](const BikeState& s) { return s.apples_taken == 1; });
    split_tracker_update(&tracker, splits, first_apple);
    EXPECT_TRUE(split_tracker_shown(tracker, first_apple.frame, &diff));
    EXPECT_EQ(diff, 0);
    EXPECT_TRUE(split_tracker_shown(tracker, first_apple.last_apple_frame + SPLIT_SHOWN_STEPS, &diff));
    EXPECT_FALSE(split_tracker_shown(tracker, first_apple.last_apple_frame + SPLIT_SHOWN_STEPS + 1, &diff));
    // The start again: nothing shown, the first apple counts anew.
    split_tracker_update(&tracker, splits, best.states[0]);
    EXPECT_FALSE(split_tracker_shown(tracker, 0, &diff));
    split_tracker_update(&tracker, splits, first_apple);
    EXPECT_TRUE(split_tracker_shown(tracker, first_apple.frame, &diff));
    // A best without apples or finish (a crash) shows nothing.
    SplitTracker none;
    split_tracker_update(&none, Splits{}, first_apple);
    EXPECT_FALSE(split_tracker_shown(none, first_apple.frame, &diff));
}

}  // namespace

// With hundredths on the clocks the difference is that of the two times as
// shown: the finish seen on a real ride, 4:20 against a best of 3:45, said
// +0:74 (4.204 s - 3.456 s) where a player reads 0:75.
TEST(SplitShown, HundredthsMatchTheClocksAndMillisecondsAreExact) {
    struct Case {
        int64_t at, best_at;  // steps of 2 ms
        bool ms;
        int64_t shown;        // steps
    } cases[] = {
        {2102, 1728, false, 375},  // 4.204 against 3.456: 4:20 - 3:45 = 0:75
        {2102, 1728, true, 374},   // 4.204 - 3.456 = 0.748
        {1728, 2102, false, -375},
        {1320, 4950, false, -3630},  // 2.640 against 9.900 (both on a hundredth)
        {1000, 1004, false, 0},      // 2.000 and 2.008 both show 2:00
        {1005, 1004, false, 5},      // 2:01 against 2:00
    };
    for (const Case& c : cases) {
        SplitTracker t;
        t.shown = true;
        t.finished = true;
        t.at = c.at;
        t.best_at = c.best_at;
        t.diff = c.at - c.best_at;
        int64_t diff = 0;
        ASSERT_TRUE(split_tracker_shown(t, c.at, &diff, c.ms));
        EXPECT_EQ(diff, c.shown) << c.at << " against " << c.best_at << (c.ms ? " in ms" : "");
    }
}
