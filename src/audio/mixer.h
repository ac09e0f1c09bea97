// The mixer: everything the audio thread does, with no device in sight. It
// owns the voices (one engine per rider, one-shot cue voices), takes the
// game's frames from the queue when the timeline reaches them and renders
// interleaved stereo floats. Tests and the benchmark drive it directly; the
// device callback (audio/device.h) calls mixer_render and nothing else.
#pragma once
#include <atomic>
#include <cstdint>

#include "audio/audio_frame.h"
#include "audio/cue_bank.h"
#include "audio/engine_synth.h"

struct FrameQueue;

constexpr int MIXER_CUE_VOICES = 48;
constexpr int MIXER_PENDING_CUES = 128;

struct CueVoice {
    bool active = false;
    AudioBus bus = BUS_EFFECTS;
    const float* data = nullptr;
    uint32_t size = 0;
    double pos = 0;   // read position in the rendered sound
    float rate = 1;   // its pitch
    float left = 0, right = 0;  // gains after panning
};

// What the mixer saw, for tests and the log: never reset while it runs.
struct MixerStats {
    uint64_t frames_applied = 0;
    uint64_t cues_started = 0;
    uint64_t cues_dropped = 0;     // no free voice or pending slot
    uint64_t engines_dropped = 0;  // more riders than engine voices
    uint64_t first_cue_at[CUE_COUNT] = {};
    uint32_t cue_counts[CUE_COUNT] = {};  // timeline sample each cue first sounded (0 none)
};

struct Mixer {
    const CueBank* bank = nullptr;
    // When set, the bank is being rendered elsewhere and is read only once
    // this says it is whole.
    const std::atomic<bool>* bank_ready = nullptr;
    uint64_t position = 0;  // timeline sample of the next one rendered
    bool paused = false;
    float master = 0;       // where the master ramp is
    float master_target = 0;
    float bus[BUS_COUNT] = {};
    EngineVoice engines[AUDIO_MAX_ENGINES];
    CueVoice voices[MIXER_CUE_VOICES];
    CueEvent pending[MIXER_PENDING_CUES];
    int pending_count = 0;
    MixerStats stats;
};

// A silent mixer at timeline sample 0 playing the bank's sounds.
void mixer_init(Mixer* mixer, const CueBank* bank);
// Renders frames stereo samples (2 * frames floats) at the mixer's position,
// applying every queued game frame whose start falls before their end.
void mixer_render(Mixer* mixer, FrameQueue* queue, float* out, int frames);
// A cue is playing or waiting for its sample (engines do not count).
bool mixer_sounding(const Mixer& mixer);
// Active engine voices (for tests).
int mixer_engine_count(const Mixer& mixer);
