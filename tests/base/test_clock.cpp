// Frame pacing with a fake counter and a fake sleep: the controller's sleeps,
// the rate limits and constant-rate mode, checked without waiting.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/clock.h"

namespace {

// Nanosecond counter; a sleep advances it by exactly the asked delay, and
// the work of a frame is added by the test.
int64_t fake_ticks;
int64_t fake_frequency = 1000000000;
std::vector<int64_t> sleeps;  // in 100-ns units

int64_t fake_freq() { return fake_frequency; }
int64_t fake_counter() { return fake_ticks; }
void fake_sleep(int64_t hundred_ns) {
    sleeps.push_back(hundred_ns);
    fake_ticks += hundred_ns * 100;
}
const ClockPlatform kFake = {fake_freq, fake_counter, fake_sleep};

class ClockTest : public ::testing::Test {
protected:
    FrameClock clock;
    void SetUp() override {
        fake_ticks = 5000;  // the clock counts from its own start
        fake_frequency = 1000000000;
        sleeps.clear();
        clock = FrameClock{};
        clock.platform = &kFake;
        ASSERT_EQ(clock_start(&clock, 0), ERR_OK);
    }
    // One frame: pacing, then `work_ns` of updating and drawing.
    void frame(int forced_rate, int64_t work_ns) {
        EXPECT_EQ(pace_frame(&clock, forced_rate), ERR_OK);
        fake_ticks += work_ns;
    }
};

TEST_F(ClockTest, ReadUsesIntegerFormula) {
    EXPECT_EQ(clock_read(clock).raw, 0);
    fake_ticks += 1500000000;  // 1.5 s
    EXPECT_EQ(clock_read(clock).raw, (int64_t(1) << 32) + (int64_t(1) << 31));
    fake_ticks += 1;  // one tick more: fraction (500000001 * 2^32) / 1e9, truncated
    EXPECT_EQ(clock_read(clock).raw, (int64_t(1) << 32) + int64_t((500000001LL << 32) / 1000000000));
    // A counter of another frequency: 3 ticks of 7 per second.
    fake_frequency = 7;
    ASSERT_EQ(clock_start(&clock, 0), ERR_OK);
    fake_ticks += 10;
    EXPECT_EQ(clock_read(clock).raw, (int64_t(1) << 32) + (int64_t(3) << 32) / 7);
}

// The start-up between clock_start and the loop is not a frame: a level
// loaded during it must not ride through those seconds in the first frame.
TEST_F(ClockTest, TheFirstFrameCountsFromTheLoopNotFromTheStart) {
    clock.fps = 0;
    fake_ticks += 700000000;  // 0.7 s of start-up
    clock_begin_frames(&clock);
    fake_ticks += 2000000;  // 2 ms to the first frame
    frame(0, 0);
    EXPECT_NEAR(clock.frame_time, 0.002f, 1e-6f);
    EXPECT_NEAR(double(clock.now.raw) / 4294967296.0, 0.702, 1e-6);  // seconds since start stay true
    // Without the mark the first frame would have been the whole start-up.
    ASSERT_EQ(clock_start(&clock, 0), ERR_OK);
    fake_ticks += 700000000;
    frame(0, 0);
    EXPECT_NEAR(clock.frame_time, 0.7f, 1e-6f);
}

TEST_F(ClockTest, NoLimitMeansNoSleep) {
    clock.fps = 0;
    frame(0, 2000000);
    frame(0, 3000000);
    EXPECT_TRUE(sleeps.empty());
    // Measured at the start of the second frame: the first one's 2 ms.
    EXPECT_NEAR(clock.frame_time, 0.002f, 1e-7);
    frame(0, 0);
    EXPECT_NEAR(clock.frame_time, 0.003f, 1e-7);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(clock.sleep_carry, 0);
}

TEST_F(ClockTest, SlowTargetsAreRaisedToTen) {
    clock.fps = 5;
    frame(0, 0);  // first frame: frame time 0 -> sleep = 1/10 s
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0], 1000000);
}

TEST_F(ClockTest, ForcedRateWinsOverTheSetting) {
    for (int fps : {0, 1000, 100000}) {
        SCOPED_TRACE(fps);
        SetUp();
        clock.fps = fps;
        frame(10, 0);
        ASSERT_EQ(sleeps.size(), 1u);
        EXPECT_EQ(sleeps[0], 1000000);
    }
}

TEST_F(ClockTest, WithoutVsyncFromTheDriverTheDisplayRateCapsTheLimit) {
    struct Case {
        int fps, fallback, forced;
        int64_t first_sleep;  // 100-ns units; -1 for none
    };
    const Case cases[] = {
        {1000, 50, 0, 200000},    // the display's 50 Hz instead of 1000
        {0, 50, 0, 200000},       // no limit set: the display's rate all the same
        {20, 50, 0, 500000},      // a lower limit of its own stays
        {1000, 0, 0, 10000},      // vsync works (or is off): the setting alone
        {1000, 50, 100, 100000},  // a forced rate (background) is kept as asked
        {0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " " + std::to_string(c.fallback) + " " + std::to_string(c.forced));
        SetUp();
        clock.fps = c.fps;
        clock.vsync_fallback = c.fallback;
        frame(c.forced, 0);
        if (c.first_sleep < 0) {
            EXPECT_TRUE(sleeps.empty());
        } else {
            ASSERT_EQ(sleeps.size(), 1u);
            EXPECT_EQ(sleeps[0], c.first_sleep);
        }
    }
}

TEST_F(ClockTest, ControllerHoldsTheTargetPeriod) {
    clock.fps = 100;  // 10 ms frames
    for (int i = 0; i < 50; i++) frame(0, 4000000);  // 4 ms of work each
    // Steady state: sleep 6 ms, frame 10 ms.
    ASSERT_EQ(sleeps.size(), 50u);
    EXPECT_NEAR(double(sleeps.back()), 60000.0, 1.0);
    EXPECT_NEAR(clock.frame_time, 0.010f, 1e-6);
    EXPECT_NEAR(clock.sleep_carry, 6e6, 100.0);
    // The pace over 100 more frames averages 10 ms.
    Fixed before = clock.now;
    for (int i = 0; i < 100; i++) frame(0, 4000000);
    double seconds = double((clock.now - before).raw) / 4294967296.0;
    EXPECT_NEAR(seconds, 1.0, 1e-4);
}

TEST_F(ClockTest, CarryNeverDropsBelowZero) {
    clock.fps = 100;
    frame(0, 0);
    frame(0, 50000000);  // a 50 ms frame overshoots the 10 ms target
    frame(0, 50000000);
    EXPECT_EQ(clock.sleep_carry, 0.0);
    EXPECT_EQ(sleeps.back(), 0);
    for (int64_t s : sleeps) EXPECT_GE(s, 0);
    // Fast frames again: the sleep comes back.
    frame(0, 1000000);
    frame(0, 1000000);
    EXPECT_GT(sleeps.back(), 0);
    EXPECT_GT(clock.sleep_carry, 0.0);
}

// A start begins the time again and takes the constant rate; the rate
// limit bound to its cvar and the display's fallback stay as they were.
TEST_F(ClockTest, StartRestartsTheTimeAndKeepsTheSettings) {
    clock.fps = 77;
    clock.vsync_fallback = 50;
    fake_ticks += 3000000000;
    frame(0, 0);
    ASSERT_GT(clock.now.raw, 0);
    ASSERT_EQ(clock_start(&clock, 30), ERR_OK);
    EXPECT_EQ(clock.now.raw, 0);
    EXPECT_EQ(clock.previous.raw, 0);
    EXPECT_EQ(clock.frame_time, 0.0f);
    EXPECT_EQ(clock.sleep_carry, 0.0);
    EXPECT_EQ(clock.constfps, 30);
    EXPECT_EQ(clock.fps, 77);
    EXPECT_EQ(clock.vsync_fallback, 50);
    EXPECT_EQ(clock.platform, &kFake);
}

TEST_F(ClockTest, ConstantRateStepsExactlyAndNeverSleeps) {
    clock.constfps = 60;
    const float step = 1.0f / 60.0f;
    const int64_t raw_step = int64_t(double(step) * 4294967296.0);
    for (int i = 1; i <= 600; i++) {
        frame(i % 2 ? 0 : 10, i * 1000000);  // real frame lengths vary wildly
        EXPECT_EQ(clock.frame_time, step);
        EXPECT_EQ(clock.now.raw, raw_step * i);
        EXPECT_EQ(clock.previous.raw, raw_step * (i - 1));
    }
    EXPECT_TRUE(sleeps.empty());
    // 600 frames at 60 fps: ten seconds of game time.
    EXPECT_NEAR(double(clock.now.raw) / 4294967296.0, 10.0, 1e-6);
}

}  // namespace
