// The server's copy of a live run, stepped in slices of any size behind the
// relaying: its verdict and its .rec must be what playing the kept replay
// from the start gives, however the steps were split.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "base/resources.h"
#include "server/levels.h"
#include "server/live_run.h"
#include "server_fixture.h"
#include "sim/internal_levels.h"
#include "sim/playback.h"
#include "sim/rec_file.h"
#include "sim/recorder.h"
#include "sim/replay.h"

namespace {

class LiveRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir(VURIX_RUN_DIR), 0);
        ASSERT_EQ(resources_start(), 0);
        internal_level_identities_set(internal_level_table_builtin());
        ASSERT_EQ(level_store_start(&levels_, scratch_.path.string()), 0);
        ride_ = proof_ride(1);
        ASSERT_FALSE(ride_.blocks.empty());
        ASSERT_EQ(level_store_get(&levels_, ride_.level, &level_), 0);
    }
    void TearDown() override {
        levels_.loaded.clear();
        internal_level_identities_set({});
        resources_stop();
        EXPECT_EQ(chdir(cwd_), 0);
    }
    // Feeds the ride's blocks, simulating `slice` steps after each one.
    void ride(LiveRun* run, int64_t slice) {
        live_run_begin(run, level_, 0, 0);
        for (const auto& b : ride_.blocks) {
            ASSERT_EQ(live_run_inputs(run, b.data(), b.size()), 0);
            if (slice) live_run_simulate(run, slice);
        }
    }

    char cwd_[1024] = {};
    ScratchDir scratch_;
    LevelStore levels_;
    RideBlocks ride_;
    const ServerLevel* level_ = nullptr;
};

// The kept replay is played once for the expected time and apples. Then the same inputs go through
// a live run at five slice sizes, and the .rec from each is loaded and played again, so the
// verdict and the file are checked separately.
TEST_F(LiveRunTest, SlicedSimulationJudgesAsTheReplayPlays) {
    // Played whole from the kept file: the reference.
    Replay played;
    ASSERT_EQ(replay_init(&played), 0);
    ASSERT_EQ(replay_load_file(&played, "rec/QWQUU001.rec"), 0);
    replay_restart(&played, level_->collision);
    while (replay_step(&played, level_->collision)) {
    }
    ASSERT_EQ(replay_run_state(played), int(RUN_FINISHED));
    const int32_t expected_time = run_result(played.play_state);

    // The two ends matter most: 0 puts all the work at the end of the run, and INT64_MAX sets no
    // practical limit on a slice.
    for (int64_t slice : {int64_t{0}, int64_t{1}, int64_t{7}, int64_t{300}, INT64_MAX}) {
        SCOPED_TRACE(slice);
        LiveRun run;
        ride(&run, slice);
        // Just the slice of 0 may leave the run behind; even 1 and 7 must have caught up by the
        // last block.
        EXPECT_EQ(live_run_behind(run), slice == 0) << "a slice of a block or more keeps up";
        std::vector<uint8_t> rec;
        RunVerdict v = live_run_end(&run, RUN_FINISHED, 77, false, &rec);
        EXPECT_TRUE(v.finished) << v.reason;
        EXPECT_EQ(v.time, expected_time);
        // Compares the whole bit array, so the same apples must be taken and not merely the same
        // number.
        EXPECT_EQ(std::memcmp(run.state.apple_bits, played.play_state.apple_bits, sizeof run.state.apple_bits), 0);

        // The .rec written plays to the same end.
        Replay r;
        ASSERT_EQ(replay_init(&r), 0);
        ASSERT_EQ(replay_load_memory(&r, rec.data(), rec.size()), 0);
        // The 77 given to live_run_end must come back as the driver in the file.
        EXPECT_EQ(r.kuski, 77);
        EXPECT_EQ(r.frames, ride_.frames);
        replay_restart(&r, level_->collision);
        while (replay_step(&r, level_->collision)) {
        }
        EXPECT_EQ(r.play_state.frame, played.play_state.frame);
        EXPECT_EQ(run_result(r.play_state), expected_time);
        replay_destroy(&r);
    }
    replay_destroy(&played);
}

TEST_F(LiveRunTest, ClaimsTheRunDoesNotBackAreRefused) {
    struct Case {
        const char* what;
        size_t blocks;       // of the ride
        bool extra_block;    // inputs after the finish
        bool damaged_block;  // bytes that do not decode
        const char* reason;
        uint8_t seed = 0;    // the rider's connection's; the ride carries 0
    };
    const size_t all = ride_.blocks.size();
    const Case cases[] = {
        {"half the ride", all / 2, false, false, "the run does not finish on the server"},
        {"inputs after the finish", all, true, false, "its inputs do not match a run that ended there"},
        {"a damaged block", all, false, true, "its inputs do not match a run that ended there"},
        // The whole ride, which finishes, sent by a connection that was handed another seed.
        {"someone else's run", all, false, false, "the run was not ridden on this connection", 1},
        {"someone else's run, seed 127", all, false, false, "the run was not ridden on this connection", 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiveRun run;
        live_run_begin(&run, level_, 0, c.seed);
        for (size_t i = 0; i < c.blocks; ++i) {
            ASSERT_EQ(live_run_inputs(&run, ride_.blocks[i].data(), ride_.blocks[i].size()), 0);
            live_run_simulate(&run, 100);
        }
        if (c.extra_block) {
            std::vector<uint8_t> more = steady_block(0, 256, run.prev_input);
            ASSERT_EQ(live_run_inputs(&run, more.data(), more.size()), 0);
        }
        if (c.damaged_block) {
            const uint8_t junk[] = {0xFF, 0xFF, 0xFF};
            EXPECT_EQ(live_run_inputs(&run, junk, sizeof junk), ERR_INVALID);
        }
        std::vector<uint8_t> rec;
        RunVerdict v = live_run_end(&run, RUN_FINISHED, 1, false, &rec);
        EXPECT_FALSE(v.finished);
        EXPECT_FALSE(v.kept);
        EXPECT_STREQ(v.reason, c.reason);
        EXPECT_TRUE(rec.empty());
    }
}

}  // namespace
