// The sound card: one SDL audio device whose callback runs the mixer. The
// callback also publishes the timeline position it rendered and when, so
// the game can stamp its frames on the mixer's timeline without asking the
// audio thread anything. Without a device (no sound card, a container, a
// server) opening logs one line and the game goes on silent.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/errors.h"

struct Mixer;
struct FrameQueue;

struct AudioDevice {
    uint32_t id = 0;  // SDL_AudioDeviceID; 0 when closed
    int buffer_frames = 0;  // per callback, as granted
    Mixer* mixer = nullptr;
    FrameQueue* queue = nullptr;
    bool subsystem = false;  // SDL's audio subsystem was started here
    // Written by the callback: a sequence number (odd while writing), the
    // timeline sample its buffer began at and the performance counter then.
    std::atomic<uint32_t> seq{0};
    std::atomic<uint64_t> rendered_at{0};
    std::atomic<uint64_t> counter_at{0};
    // After each callback: the mixer still has sounds playing or waiting.
    std::atomic<bool> sounding{false};
    // The game thread's last consistent reading, used when a read overlaps
    // a write (the reader never waits for the writer).
    uint64_t last_rendered = 0, last_counter = 0;
};

// Opens the default output device (48000 Hz stereo float, about 5 ms per
// callback) and starts it. The driver is SDL's choice (SDL_AUDIODRIVER
// picks one, "disk" writes a file). ERR_SYSTEM after one log line when
// there is none; the caller then stays silent.
[[nodiscard]] ErrorCode audio_device_open(AudioDevice* device, Mixer* mixer, FrameQueue* queue);
void audio_device_close(AudioDevice* device);
// At shut-down: gives sounds already handed over (the flower of a replay
// that ends the program) up to max_ms to play out.
void audio_device_drain(AudioDevice* device, int max_ms);
bool audio_device_is_open(const AudioDevice& device);
// The timeline sample the device is rendering about now: the last callback's
// start plus the time since, at most one buffer on.
uint64_t audio_device_now(AudioDevice* device);
