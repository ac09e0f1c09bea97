/*
 * Connects the mixer to an SDL output device and tells the game where playback stands. SDL calls
 * back on its audio thread, which publishes a position and clock pair, renders one buffer and then
 * stores whether cues remain. The game thread reads that pair to estimate the current timeline
 * sample, and polls the queue and the flag to let sounds finish. The mixer and queue are borrowed,
 * so they must outlive the open device.
 */
#include "audio/device.h"

#include <SDL.h>

#include <algorithm>

#include "audio/audio_frame.h"
#include "audio/frame_queue.h"
#include "audio/mixer.h"
#include "base/log.h"

namespace {

void audio_callback(void* user, Uint8* stream, int bytes) {
    AudioDevice* device = static_cast<AudioDevice*>(user);
    // SDL counts bytes; with stereo floats a 2048-byte buffer is 256 frames.
    const int frames = bytes / int(sizeof(float) * AUDIO_CHANNELS);
    // Taken before mixer_render, which advances the position to the buffer's end.
    const uint64_t begin = device->mixer->position;
    const uint64_t counter = SDL_GetPerformanceCounter();
    const uint32_t seq = device->seq.load(std::memory_order_relaxed);
    device->seq.store(seq + 1, std::memory_order_relaxed);
    // Keeps the two stores below from becoming visible ahead of the odd sequence number, so a
    // reader that sees new data also notices the write.
    std::atomic_thread_fence(std::memory_order_release);
    device->rendered_at.store(begin, std::memory_order_relaxed);
    device->counter_at.store(counter, std::memory_order_relaxed);
    device->seq.store(seq + 2, std::memory_order_release);
    mixer_render(device->mixer, device->queue, reinterpret_cast<float*>(stream), frames);
    device->sounding.store(mixer_sounding(*device->mixer), std::memory_order_release);
}

}  // namespace

ErrorCode audio_device_open(AudioDevice* device, Mixer* mixer, FrameQueue* queue) {
    device->mixer = mixer;
    device->queue = queue;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_info("no sound: %s", SDL_GetError());
        return ERR_SYSTEM;
    }
    device->subsystem = true;
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = AUDIO_CHANNELS;
    want.samples = AUDIO_BUFFER_FRAMES;
    want.callback = audio_callback;
    want.userdata = device;
    SDL_AudioSpec have{};
    // Rate, format and channels are converted by SDL when the card differs;
    // only the buffer size is taken as the driver grants it.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id == 0) {
        log_info("no sound: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device->subsystem = false;
        return ERR_SYSTEM;
    }
    device->id = id;
    device->buffer_frames = have.samples;
    log_info("sound: %s, %d Hz, %d samples per buffer", SDL_GetCurrentAudioDriver(), have.freq, int(have.samples));
    // SDL opens devices paused; starting last means id and buffer_frames are set before the first
    // callback.
    SDL_PauseAudioDevice(id, 0);
    return ERR_OK;
}

void audio_device_close(AudioDevice* device) {
    // Closing the device first ends the callbacks before the subsystem goes away. Cleared fields
    // make a second close do nothing.
    if (device->id) SDL_CloseAudioDevice(device->id);
    device->id = 0;
    if (device->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device->subsystem = false;
}

void audio_device_drain(AudioDevice* device, int max_ms) {
    if (!device->id) return;
    const uint64_t deadline = SDL_GetTicks64() + uint64_t(max_ms);
    // The frames in the queue first, then the voices they started.
    while (SDL_GetTicks64() < deadline) {
        // Cues held by a paused mixer still count as sounding, so they can use up the whole wait.
        if (frame_queue_size(device->queue) == 0 && !device->sounding.load(std::memory_order_acquire)) break;
        SDL_Delay(5);
    }
}

bool audio_device_is_open(const AudioDevice& device) { return device.id != 0; }

uint64_t audio_device_now(AudioDevice* device) {
    const uint32_t before = device->seq.load(std::memory_order_acquire);
    const uint64_t rendered = device->rendered_at.load(std::memory_order_relaxed);
    const uint64_t counter = device->counter_at.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    const uint32_t after = device->seq.load(std::memory_order_relaxed);
    // An odd or changed number means the pair may be mixed, so the previous pair stays in use.
    if (before == after && (before & 1) == 0) {
        device->last_rendered = rendered;
        device->last_counter = counter;
    }
    if (device->last_counter == 0) return device->last_rendered;
    const uint64_t now = SDL_GetPerformanceCounter();
    const double seconds = double(now - device->last_counter) / double(SDL_GetPerformanceFrequency());
    const uint64_t since = uint64_t(std::max(0.0, seconds) * AUDIO_RATE);
    // At 48000 Hz, 2 ms after the callback adds 96 samples; a late callback cannot push the
    // estimate past one buffer.
    return device->last_rendered + std::min<uint64_t>(since, uint64_t(device->buffer_frames));
}
