// Reading a ride's sounds off its states: the engine's pitch from the rear
// wheel, the moments of a run as cues at their steps, what the speed keys
// silence, and riders that stop or start over.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "audio/ride_sounds.h"
#include "sim/bike.h"

namespace {

struct RideTest : ::testing::Test {
    std::unique_ptr<RideSounds> sounds = std::make_unique<RideSounds>();
    AudioFrame frame;
    BikeState bike;
    void SetUp() override {
        bike.last_volt_frame = std::numeric_limits<int64_t>::min();
        bike.last_turn_frame = std::numeric_limits<int64_t>::min();
        bike.last_apple_frame = -1;
    }
    // One frame of `steps` steps spanning 96 samples a step from `start`.
    void observe(uint64_t start, int64_t steps, bool throttle = false, bool effects = true) {
        bike.frame += steps;
        frame = AudioFrame{};
        frame.start = start;
        frame.end = start + uint64_t(steps) * AUDIO_SAMPLES_PER_STEP;
        RideInput r;
        r.id = 7;
        r.state = &bike;
        r.throttle = throttle;
        r.effects = effects;
        ride_sounds_observe(sounds.get(), &frame, r);
        ride_sounds_end_frame(sounds.get());
    }
    int count(AudioCue cue) const {
        int n = 0;
        for (int i = 0; i < frame.cue_count; ++i) n += frame.cues[i].cue == cue;
        return n;
    }
    uint64_t at(AudioCue cue) const {
        for (int i = 0; i < frame.cue_count; ++i)
            if (frame.cues[i].cue == cue) return frame.cues[i].at;
        return 0;
    }
};

TEST(RideSpeedKeys, WhatEachKeyLeavesAudible) {
    struct Case {
        bool replay, pause, rewind, fast;
        bool engine, effects, paused;
    } cases[] = {
        {false, true, true, true, true, true, false},   // the live ride has no speed keys
        {true, false, false, false, true, true, false},
        {true, true, false, false, false, true, true},
        {true, false, true, false, false, false, false},
        {true, false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        const RideSpeed r = ride_speed(c.replay, c.pause, c.rewind, c.fast);
        EXPECT_EQ(r.engine, c.engine);
        EXPECT_EQ(r.effects, c.effects);
        EXPECT_EQ(r.paused, c.paused);
    }
}

TEST(RideEngine, PitchRisesWithTheWheelAndStopsAtTheTop) {
    EXPECT_NEAR(ride_firing_hz(0), 24.0, 0.01);
    EXPECT_GT(ride_firing_hz(50), ride_firing_hz(10));
    EXPECT_EQ(ride_firing_hz(-50), ride_firing_hz(50));
    EXPECT_EQ(ride_firing_hz(500), ride_firing_hz(130));
    EXPECT_GT(ride_firing_hz(110), 120.0f);
}

// Each moment of a run becomes its cue at the sample of its step.
TEST_F(RideTest, MomentsBecomeCuesAtTheirSteps) {
    observe(0, 10);
    EXPECT_EQ(frame.cue_count, 0);
    bike.apples_taken = 1;
    bike.last_apple_frame = bike.frame + 4;  // one past the step: the 4th of the next frame
    bike.last_volt_frame = bike.frame + 1;
    bike.last_turn_frame = bike.frame + 7;
    observe(960, 8);
    EXPECT_EQ(count(CUE_APPLE), 1);
    EXPECT_EQ(at(CUE_APPLE), 960u + 4 * AUDIO_SAMPLES_PER_STEP);
    EXPECT_EQ(at(CUE_VOLT), 960u + 2 * AUDIO_SAMPLES_PER_STEP);
    EXPECT_EQ(at(CUE_TURN), 960u + 8 * AUDIO_SAMPLES_PER_STEP);
    bike_set_run_state(&bike, RUN_FINISHED);
    observe(1728, 2);
    EXPECT_EQ(count(CUE_FLOWER), 1);
    EXPECT_EQ(frame.engine_count, 0) << "a finished run's engine is off";
}

TEST_F(RideTest, DeathAndImpactsAndSilencedMoments) {
    bike.wheel_b.vy = Fixed{-6 * FIXED_ONE.raw};  // falling, as the frame before a landing saw it
    observe(0, 8);
    bike.wheel_b.vy = Fixed{-5 * FIXED_ONE.raw};
    observe(768, 8);
    EXPECT_EQ(count(CUE_IMPACT), 0) << "a change the suspension could make";
    bike.wheel_b.vy = Fixed{1 * FIXED_ONE.raw};  // the ground stops it and it bounces
    observe(1536, 8);
    EXPECT_EQ(count(CUE_IMPACT), 1);
    bike.wheel_b.vy = Fixed{-6 * FIXED_ONE.raw};
    observe(2304 + AUDIO_RATE, 8, false, false);
    EXPECT_EQ(frame.cue_count, 0) << "fast-forward makes no moments";
    bike_set_run_state(&bike, RUN_DEAD);
    observe(3072 + AUDIO_RATE, 8);
    EXPECT_EQ(count(CUE_DEATH), 1);
}

TEST_F(RideTest, EngineFollowsThrottleAndStopsWithTheRun) {
    observe(0, 8);
    ASSERT_EQ(frame.engine_count, 1);
    EXPECT_EQ(frame.engines[0].throttle, 0.0f);
    bike.wheel_b.omega = Fixed{60 * FIXED_ONE.raw};
    observe(768, 8, true);
    ASSERT_EQ(frame.engine_count, 1);
    EXPECT_EQ(frame.engines[0].throttle, 1.0f);
    EXPECT_EQ(frame.engines[0].rise, 1.0f) << "the press rises";
    EXPECT_FLOAT_EQ(frame.engines[0].firing_hz, ride_firing_hz(60));
    observe(1536, 8, true);
    EXPECT_EQ(frame.engines[0].rise, 0.0f);
    // Turned, the rear wheel is A.
    bike.flags |= FLAG_TURNED;
    bike.wheel_a.omega = Fixed{-20 * FIXED_ONE.raw};
    observe(2304, 8, true);
    EXPECT_FLOAT_EQ(frame.engines[0].firing_hz, ride_firing_hz(20));
    // A rider standing still (a replay at its end) falls silent.
    uint64_t t = 3072;
    for (int i = 0; i < 20; ++i, t += 768) observe(t, 0);
    EXPECT_EQ(frame.engine_count, 0);
}

// A restart or a seek is picked up without sounding what lies between.
TEST_F(RideTest, ARestartMakesNoSound) {
    observe(0, 500);
    bike.frame = 0;
    bike.apples_taken = 0;
    observe(48000, 1);
    bike.apples_taken = 2;
    bike.last_apple_frame = 20000;
    observe(48100, 20000);
    EXPECT_EQ(frame.cue_count, 0);
}

}  // namespace
