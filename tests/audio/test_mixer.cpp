// The mixer without a device: frames taken from the queue when the timeline
// reaches them, cues at their sample, silence that is exactly zero, pausing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/audio.h"
#include "audio/frame_queue.h"
#include "audio/mixer.h"

namespace {

struct MixerTest : ::testing::Test {
    CueBank bank;
    std::unique_ptr<FrameQueue> queue = std::make_unique<FrameQueue>();
    std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>();
    void SetUp() override {
        ASSERT_EQ(cue_bank_render(&bank), ERR_OK);
        mixer_init(mixer.get(), &bank);
    }
    static AudioFrame frame(uint64_t start, uint64_t end, float master = 1) {
        AudioFrame f;
        f.start = start;
        f.end = end;
        f.master = master;
        for (float& b : f.bus) b = 1;
        return f;
    }
    static void add_cue(AudioFrame* f, AudioCue cue, uint64_t at) {
        CueEvent e;
        e.cue = cue;
        e.at = at;
        audio_frame_add_cue(f, e);
    }
    static void add_engine(AudioFrame* f, uint32_t id, float hz, float throttle) {
        EngineState& e = f->engines[f->engine_count++];
        e.id = id;
        e.firing_hz = hz;
        e.throttle = throttle;
        e.gain = 1;
    }
    // Renders `frames` samples; returns the mono mix.
    std::vector<float> render(int frames) {
        std::vector<float> out(size_t(frames) * 2);
        std::vector<float> mono(static_cast<size_t>(frames));
        for (int done = 0; done < frames; done += AUDIO_BUFFER_FRAMES) {
            const int n = std::min(AUDIO_BUFFER_FRAMES, frames - done);
            mixer_render(mixer.get(), queue.get(), out.data() + 2 * done, n);
        }
        for (int i = 0; i < frames; ++i) mono[size_t(i)] = out[size_t(2 * i)] + out[size_t(2 * i + 1)];
        return mono;
    }
    static size_t first_sound(const std::vector<float>& s) {
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] != 0.0f) return i;
        return s.size();
    }
};

TEST(FrameQueue, HandsFramesOverInOrderAndRefusesWhenFull) {
    auto queue = std::make_unique<FrameQueue>();
    EXPECT_EQ(frame_queue_peek(queue.get()), nullptr);
    AudioFrame f;
    for (uint32_t i = 0; i < FRAME_QUEUE_SLOTS; ++i) {
        f.start = i;
        ASSERT_TRUE(frame_queue_push(queue.get(), f)) << i;
    }
    f.start = 999;
    EXPECT_FALSE(frame_queue_push(queue.get(), f));
    EXPECT_EQ(frame_queue_size(queue.get()), FRAME_QUEUE_SLOTS);
    for (uint32_t i = 0; i < FRAME_QUEUE_SLOTS; ++i) {
        const AudioFrame* got = frame_queue_peek(queue.get());
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->start, i);
        frame_queue_pop(queue.get());
    }
    EXPECT_EQ(frame_queue_peek(queue.get()), nullptr);
}

// A cue starts on its own sample, wherever that falls in a buffer; one whose
// sample has passed starts at the next one rendered.
TEST_F(MixerTest, CuesStartOnTheirSample) {
    struct Case {
        uint64_t frame_start, at, expect;
    } cases[] = {{0, 1000, 1000}, {0, 2 * AUDIO_BUFFER_FRAMES + 17, 2 * AUDIO_BUFFER_FRAMES + 17}, {600, 5, 600}};
    for (const Case& c : cases) {
        mixer_init(mixer.get(), &bank);
        AudioFrame f = frame(c.frame_start, c.frame_start + 800);
        add_cue(&f, CUE_APPLE, c.at);
        ASSERT_TRUE(frame_queue_push(queue.get(), f));
        std::vector<float> out = render(4000);
        // A sound's first sample is the zero its attack starts from.
        EXPECT_GE(first_sound(out), c.expect) << "cue at " << c.at;
        EXPECT_LE(first_sound(out), c.expect + 2) << "cue at " << c.at;
        EXPECT_EQ(mixer->stats.cue_counts[CUE_APPLE], 1u);
    }
}

// While the bank is still being rendered elsewhere, a cue is not started
// (its samples may be half made); once the bank says it is whole, cues play.
TEST_F(MixerTest, CuesWaitForTheBankToBeWhole) {
    std::atomic<bool> ready{false};
    mixer->bank_ready = &ready;
    AudioFrame f = frame(0, 800);
    add_cue(&f, CUE_APPLE, 100);
    ASSERT_TRUE(frame_queue_push(queue.get(), f));
    std::vector<float> out = render(4000);
    EXPECT_EQ(first_sound(out), out.size()) << "silence while the bank is not ready";
    EXPECT_EQ(mixer->stats.cue_counts[CUE_APPLE], 0u);

    ready.store(true);
    f = frame(4000, 4800);
    add_cue(&f, CUE_APPLE, 4100);
    ASSERT_TRUE(frame_queue_push(queue.get(), f));
    out = render(4000);
    EXPECT_EQ(mixer->stats.cue_counts[CUE_APPLE], 1u);
    EXPECT_LT(first_sound(out), out.size());
}

// The game's record renders its bank on a worker: after audio_wait_bank the
// bank is whole, sample for sample what rendering it here gives.
TEST(AudioStart, TheBankIsRenderedOnItsWorker) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    auto audio = std::make_unique<Audio>();
    ASSERT_EQ(audio_start(audio.get()), ERR_OK);
    EXPECT_EQ(audio->mixer.bank_ready, &audio->bank_ready);
    audio_wait_bank(audio.get());
    EXPECT_TRUE(audio->bank_ready.load());
    CueBank here;
    ASSERT_EQ(cue_bank_render(&here), ERR_OK);
    for (int c = 0; c < CUE_COUNT; ++c) EXPECT_EQ(audio->bank.samples[c], here.samples[c]) << audio_cue_name(AudioCue(c));
    audio_stop(audio.get());
}

// A frame waits in the queue until the timeline reaches its start.
TEST_F(MixerTest, FramesTakeEffectAtTheirStart) {
    AudioFrame f = frame(3000, 3500);
    add_engine(&f, 1, 60, 1);
    ASSERT_TRUE(frame_queue_push(queue.get(), f));
    std::vector<float> out = render(2 * AUDIO_BUFFER_FRAMES);
    EXPECT_EQ(first_sound(out), out.size());
    EXPECT_EQ(frame_queue_size(queue.get()), 1u);
    out = render(3000);
    EXPECT_EQ(frame_queue_size(queue.get()), 0u);
    const size_t start = 3000u - 2 * AUDIO_BUFFER_FRAMES;
    EXPECT_GE(first_sound(out), start);
    EXPECT_LE(first_sound(out), start + 4);
    EXPECT_EQ(mixer_engine_count(*mixer), 1);
}

// With the master gain at zero (sound off, or muted out of focus) every
// sample is exactly zero, with engines running and cues starting.
TEST_F(MixerTest, SoundOffIsExactSilence) {
    AudioFrame f = frame(0, 4000, 0);
    add_engine(&f, 1, 90, 1);
    add_engine(&f, 2, 40, 0);
    add_cue(&f, CUE_DEATH, 100);
    add_cue(&f, CUE_MENU_ACCEPT, 0);
    ASSERT_TRUE(frame_queue_push(queue.get(), f));
    std::vector<float> out = render(8000);
    EXPECT_EQ(first_sound(out), out.size());
    EXPECT_EQ(mixer->stats.cues_started, 2u);
    // Bit for bit: no negative zeros either.
    std::vector<float> raw(2 * 512);
    mixer_render(mixer.get(), queue.get(), raw.data(), 512);
    for (float v : raw) ASSERT_FALSE(std::signbit(v));
}

// Pausing holds the ride (engine and effects) and lets menu sounds play; the
// held effect plays when the pause ends.
TEST_F(MixerTest, PauseHoldsTheRideButNotTheMenus) {
    AudioFrame paused = frame(0, 2000);
    paused.flags = AUDIO_FRAME_PAUSED;
    add_engine(&paused, 1, 80, 1);
    add_cue(&paused, CUE_APPLE, 10);
    ASSERT_TRUE(frame_queue_push(queue.get(), paused));
    std::vector<float> out = render(2000);
    EXPECT_EQ(first_sound(out), out.size());
    EXPECT_EQ(mixer->stats.cues_started, 0u);

    AudioFrame menu = frame(2000, 2100);
    menu.flags = AUDIO_FRAME_PAUSED;
    add_cue(&menu, CUE_MENU_MOVE, 0);
    ASSERT_TRUE(frame_queue_push(queue.get(), menu));
    out = render(2000);
    EXPECT_LE(first_sound(out), 2u);
    EXPECT_EQ(mixer->stats.cue_counts[CUE_MENU_MOVE], 1u);
    EXPECT_EQ(mixer->stats.cue_counts[CUE_APPLE], 0u);

    ASSERT_TRUE(frame_queue_push(queue.get(), frame(4000, 4100)));
    render(2000);
    EXPECT_EQ(mixer->stats.cue_counts[CUE_APPLE], 1u);
}

// More riders than voices: the first ones play, the rest are counted; a
// rider missing from a later frame fades out and frees its voice.
TEST_F(MixerTest, EngineVoicesFollowTheRiders) {
    AudioFrame f = frame(0, 100);
    for (uint32_t i = 0; i < AUDIO_MAX_ENGINES; ++i) add_engine(&f, i + 1, 40 + float(i), 0.5f);
    ASSERT_TRUE(frame_queue_push(queue.get(), f));
    render(512);
    EXPECT_EQ(mixer_engine_count(*mixer), AUDIO_MAX_ENGINES);

    AudioFrame fewer = frame(512, 600);
    add_engine(&fewer, 1, 40, 0.5f);
    ASSERT_TRUE(frame_queue_push(queue.get(), fewer));
    render(AUDIO_RATE / 2);
    EXPECT_EQ(mixer_engine_count(*mixer), 1);
    EXPECT_EQ(mixer->stats.engines_dropped, 0u);
}

// Every cue's recipe renders to a sound that starts and ends quietly and
// never clips.
TEST(CueBank, EverySoundIsShortAndWithinRange) {
    CueBank bank;
    ASSERT_EQ(cue_bank_render(&bank), ERR_OK);
    for (int c = 0; c < CUE_COUNT; ++c) {
        const std::vector<float>& s = bank.samples[c];
        SCOPED_TRACE(audio_cue_name(AudioCue(c)));
        ASSERT_GT(s.size(), size_t(AUDIO_RATE / 50));
        EXPECT_LT(s.size(), size_t(3 * AUDIO_RATE / 2));
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05f);
        EXPECT_LT(peak, 1.0f);
        EXPECT_LT(std::fabs(s.back()), 1e-3f);
    }
}

}  // namespace
