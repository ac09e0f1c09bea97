// The game's sound: the cue bank, the mixer and its device, the frame queue
// between them, and the game-side state that turns each frame's riders and
// menu moments into an AudioFrame. One record, made by the program; every
// call but the mixer's own runs on the game thread. With no device the
// record still builds its frames (nothing consumes them) and costs little.
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "audio/audio_frame.h"
#include "audio/cue_bank.h"
#include "audio/device.h"
#include "audio/frame_queue.h"
#include "audio/mixer.h"
#include "audio/ride_sounds.h"
#include "base/errors.h"

// The settings, as the cvars hold them (volumes in percent).
struct AudioSettings {
    int sound = 1;
    int volume = 80;
    int enginevolume = 70;
    int effectsvolume = 80;
    int menuvolume = 60;
    int mutefocus = 1;
};

struct Audio {
    bool started = false;
    // The cues are rendered on a worker of their own, so start-up does not
    // wait for them; the mixer plays none until bank_ready says the bank is
    // whole (a cue raised in the first moment after start is not heard).
    CueBank bank;
    std::jthread bank_worker;  // joined at stop, or however the record ends
    std::atomic<bool> bank_ready{false};
    ErrorCode bank_result = ERR_OK;  // the worker's; read after it is joined
    Mixer mixer;
    FrameQueue queue;
    AudioDevice device;
    RideSounds rides;
    AudioFrame frame;     // being built between audio_frame_begin and _end
    bool building = false;
    uint64_t last_end = 0;  // where the previous frame's span ended
    // Menu and online cues raised between frames, sent with the next one.
    CueEvent loose[AUDIO_MAX_CUES];
    int loose_count = 0;
    uint64_t frames_kept = 0;  // frames that found the queue full
};

// How far ahead of the device the game stamps its frames, in samples: one
// device buffer plus the longest game frame placed without squeezing.
uint64_t audio_lead(const Audio& audio);

// Opens the device and starts rendering the bank on its worker. No device
// is not a failure: one log line, and the game goes on silent
// (audio_device_is_open says which). ERR_SYSTEM when no thread can start.
[[nodiscard]] ErrorCode audio_start(Audio* audio);
void audio_stop(Audio* audio);
// Waits until the bank is rendered (tests that must hear their first cue).
void audio_wait_bank(Audio* audio);

// Gains of a frame from the settings; focused: the window has the focus.
void audio_frame_gains(AudioFrame* frame, const AudioSettings& settings, bool focused);

// The game thread's frame: begin stamps a span on the timeline that ends a
// lead ahead of the device, riders and cues are added, end hands the frame
// to the mixer (or keeps its cues for the next one when the queue is full).
void audio_frame_begin(Audio* audio, const AudioSettings& settings, bool focused, uint32_t flags);
// Begin with an explicit span (tests, the benchmark).
void audio_frame_begin_at(Audio* audio, uint64_t start, uint64_t end, const AudioSettings& settings,
                          bool focused, uint32_t flags);
void audio_rider(Audio* audio, const RideInput& rider);
void audio_frame_end(Audio* audio);

// A menu or online sound, played as soon as the next frame reaches the mixer.
void audio_cue(Audio* audio, AudioCue cue, float gain = 1.0f, float pan = 0.0f);
