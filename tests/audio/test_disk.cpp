// The sound as the disk audio driver writes it: the engine of a ride on the
// flat fixture level (idle, then throttle), a proof replay's apples and
// flower at their steps, silence with sound off, and ten spied riders.
#include <gtest/gtest.h>

#include <vector>

#include "base/stream.h"
#include "disk_audio.h"
#include "level_fixtures.h"
#include "sim/bike.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "sim/playback.h"
#include "sim/rec_file.h"

namespace {

using namespace audio_test;

constexpr int kStepsPerFrame = 16;
constexpr uint64_t kFrameSamples = kStepsPerFrame * AUDIO_SAMPLES_PER_STEP;

size_t at_seconds(double s) { return size_t(s * AUDIO_RATE); }

// Rides a bike on the flat level for `seconds`, throttle held from
// `throttle_from` seconds on, one rider per frame of 16 steps.
void ride(DiskAudio* disk, const LevelCollision& collision, double seconds, double throttle_from) {
    BikeState bike;
    bike_init(&bike, collision);
    const int steps = int(seconds * AUDIO_SIM_RATE);
    for (int step = 0; step < steps; step += kStepsPerFrame) {
        const bool throttle = step >= int(throttle_from * AUDIO_SIM_RATE);
        for (int i = 0; i < kStepsPerFrame; ++i)
            bike_step(&bike, collision, InputFrame{uint8_t(throttle ? KEY_THROTTLE : 0), 0}, 0);
        disk->begin(kFrameSamples);
        RideInput r;
        r.id = 1;
        r.state = &bike;
        r.throttle = throttle;
        audio_rider(disk->audio.get(), r);
        disk->end();
    }
}

TEST(DiskAudio, ThrottleIsLouderAndHigherThanIdle) {
    LoadedFixture level(Fixture::flat);
    ASSERT_EQ(level.result, ERR_OK);
    DiskAudio disk;
    ASSERT_TRUE(disk.open()) << "no disk audio device";
    // The bike picks up speed over the first seconds of throttle; the rear
    // wheel, and with it the note, follows.
    ride(&disk, level.collision, 4.5, 1.5);
    std::vector<float> s = disk.finish();
    ASSERT_GE(s.size(), at_seconds(4.5));
    const double idle_rms = rms(s, at_seconds(0.5), at_seconds(1.4));
    const double throttle_rms = rms(s, at_seconds(3.5), at_seconds(4.4));
    const double idle_hz = dominant_hz(s, at_seconds(0.5), at_seconds(1.4), 10, 1000);
    const double throttle_hz = dominant_hz(s, at_seconds(3.5), at_seconds(4.4), 10, 1000);
    EXPECT_GT(idle_rms, 0.005) << "the idle engine is silent";
    EXPECT_GT(throttle_rms, 1.5 * idle_rms);
    EXPECT_GT(throttle_hz, 1.5 * idle_hz) << "idle " << idle_hz << " Hz, throttle " << throttle_hz << " Hz";
}

TEST(DiskAudio, SoundOffWritesSilence) {
    LoadedFixture level(Fixture::flat);
    ASSERT_EQ(level.result, ERR_OK);
    DiskAudio disk;
    disk.settings.sound = 0;
    ASSERT_TRUE(disk.open()) << "no disk audio device";
    ride(&disk, level.collision, 1.0, 0.3);
    audio_cue(disk.audio.get(), CUE_MENU_ACCEPT);
    disk.begin(kFrameSamples);
    disk.end();
    std::vector<float> s = disk.finish();
    ASSERT_GE(s.size(), at_seconds(1.0));
    size_t loud = 0;
    for (float v : s) loud += v != 0.0f;
    EXPECT_EQ(loud, 0u);
    EXPECT_GT(disk.audio->mixer.stats.frames_applied, 20u);
}

// The internal level's proof replay with three apples: each apple sound, and
// the flower's, starts within one device buffer of its step.
TEST(DiskAudio, ProofReplayPlaysApplesAndFlowerAtTheirSteps) {
    LevelFile lev;
    LevelCollision collision{};
    Stream ls;
    const std::string lev_path = std::string(VURIX_GEN_DIR) + "/QWQUU039.lev";
    ASSERT_LE(stream_open(&ls, lev_path.c_str(), STREAM_READ), 0) << lev_path;
    ASSERT_LE(level_load(&collision, &lev, &ls, lev_path.c_str()), 0);
    stream_close(&ls);
    Replay replay;
    ASSERT_EQ(replay_init(&replay), ERR_OK);
    ASSERT_LE(replay_load_file(&replay, VURIX_RUN_DIR "/rec/QWQUU039.rec"), 0);
    replay_restart(&replay, collision);

    DiskAudio disk;
    ASSERT_TRUE(disk.open()) << "no disk audio device";
    std::vector<int64_t> apple_steps;
    int64_t flower_step = -1;
    bool going = true;
    while (going) {
        int steps = 0;
        for (; steps < kStepsPerFrame && going; ++steps) {
            const uint32_t apples = replay.play_state.apples_taken;
            going = replay_step(&replay, collision);
            if (replay.play_state.apples_taken > apples) apple_steps.push_back(replay.play_state.frame);
            if (bike_run_state(replay.play_state) == RUN_FINISHED) flower_step = replay.play_state.frame;
        }
        // The frame lasts as long as the steps it took (the last one is short).
        disk.begin(uint64_t(steps) * AUDIO_SAMPLES_PER_STEP);
        RideInput r;
        r.id = 2;
        r.state = &replay.play_state;
        r.throttle = replay.block_pos > 0 && (replay.block[replay.block_pos - 1].keys & KEY_THROTTLE);
        audio_rider(disk.audio.get(), r);
        disk.end();
    }
    std::vector<float> s = disk.finish(AUDIO_RATE);
    ASSERT_EQ(apple_steps.size(), 3u);
    ASSERT_GT(flower_step, 0);
    EXPECT_EQ(disk.audio->mixer.stats.cue_counts[CUE_APPLE], 3u);
    EXPECT_EQ(disk.audio->mixer.stats.cue_counts[CUE_FLOWER], 1u);

    const CueBank& bank = disk.audio->bank;
    const int buffer = disk.audio->device.buffer_frames;
    auto expect_at = [&](AudioCue cue, int64_t step) {
        const size_t expected = size_t(step) * AUDIO_SAMPLES_PER_STEP;
        const std::vector<float> head(bank.samples[cue].begin(), bank.samples[cue].begin() + AUDIO_RATE / 10);
        double score = 0;
        const size_t found = best_match(s, head, expected - std::min(expected, size_t(AUDIO_RATE / 4)),
                                        expected + AUDIO_RATE / 4, &score);
        EXPECT_GT(score, 0.5) << audio_cue_name(cue) << " at step " << step << " not heard";
        EXPECT_LE(std::abs(double(found) - double(expected)), double(buffer))
            << audio_cue_name(cue) << " at step " << step << ": sample " << found << ", expected " << expected;
    };
    for (int64_t step : apple_steps) expect_at(CUE_APPLE, step);
    expect_at(CUE_FLOWER, flower_step);
    replay_destroy(&replay);
    collision_release(&collision);
    level_free(&lev);
}

// Ten spied riders, spread from left to right, each with its own throttle
// rhythm: every voice is mixed, every frame is taken, and the sound runs on
// without a gap in both channels.
TEST(DiskAudio, TenSpiedRidersKeepUp) {
    LoadedFixture level(Fixture::flat);
    ASSERT_EQ(level.result, ERR_OK);
    DiskAudio disk;
    ASSERT_TRUE(disk.open()) << "no disk audio device";
    constexpr int kRiders = 10;
    BikeState bikes[kRiders];
    for (BikeState& b : bikes) bike_init(&b, level.collision);
    const int frames = 2 * AUDIO_SIM_RATE / kStepsPerFrame;
    for (int f = 0; f < frames; ++f) {
        disk.begin(kFrameSamples);
        for (int r = 0; r < kRiders; ++r) {
            const bool throttle = ((f / (4 + r)) & 1) == 0;
            for (int i = 0; i < kStepsPerFrame; ++i)
                bike_step(&bikes[r], level.collision, InputFrame{uint8_t(throttle ? KEY_THROTTLE : 0), 0}, 0);
            RideInput in;
            in.id = 100 + uint32_t(r);
            in.state = &bikes[r];
            in.throttle = throttle;
            in.gain = 0.5f;
            in.pan = -1.0f + 2.0f * float(r) / (kRiders - 1);
            audio_rider(disk.audio.get(), in);
        }
        disk.end();
    }
    const uint64_t pushed = uint64_t(frames);
    std::vector<float> stereo;
    {
        std::vector<float> s = disk.finish(AUDIO_RATE / 10);
        stereo = read_raw(disk.file);
        ASSERT_GE(s.size(), at_seconds(2.0));
    }
    const MixerStats& stats = disk.audio->mixer.stats;
    EXPECT_EQ(stats.frames_applied, pushed);
    EXPECT_EQ(stats.engines_dropped, 0u);
    EXPECT_EQ(disk.audio->frames_kept, 0u);
    // From 50 ms in to the last frame: no block of a device buffer is silent
    // on either side.
    const size_t from = size_t(disk.origin) + at_seconds(0.05);
    const size_t to = size_t(disk.origin) + at_seconds(1.95);
    ASSERT_GE(stereo.size() / 2, to);
    size_t quiet_blocks = 0;
    for (size_t b = from; b + AUDIO_BUFFER_FRAMES <= to; b += AUDIO_BUFFER_FRAMES) {
        double left = 0, right = 0;
        for (size_t i = b; i < b + AUDIO_BUFFER_FRAMES; ++i) {
            left += double(stereo[2 * i]) * stereo[2 * i];
            right += double(stereo[2 * i + 1]) * stereo[2 * i + 1];
        }
        quiet_blocks += (left < 1e-6 || right < 1e-6);
    }
    EXPECT_EQ(quiet_blocks, 0u);
}

}  // namespace

namespace {

// No device (here a driver that does not exist): the record starts, says so
// in the log, stays silent, and frames cost nothing but their building.
TEST(NoDevice, TheGameGoesOnSilent) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    auto audio = std::make_unique<Audio>();
    EXPECT_EQ(audio_start(audio.get()), ERR_OK);
    EXPECT_TRUE(audio->started);
    EXPECT_FALSE(audio_device_is_open(audio->device));
    LoadedFixture level(Fixture::flat);
    ASSERT_EQ(level.result, ERR_OK);
    BikeState bike;
    bike_init(&bike, level.collision);
    for (int i = 0; i < 3; ++i) {
        audio_frame_begin(audio.get(), AudioSettings{}, true, 0);
        RideInput r;
        r.id = 1;
        r.state = &bike;
        audio_rider(audio.get(), r);
        audio_cue(audio.get(), CUE_CHAT);
        audio_frame_end(audio.get());
    }
    EXPECT_EQ(frame_queue_size(&audio->queue), 0u);
    audio_stop(audio.get());
    EXPECT_FALSE(audio->started);
}

}  // namespace
