// The game's sound record on SDL's disk audio driver, in the test's own
// process: the samples the mixer renders land in a file in a scratch folder.
// The test stands in for the game: it stamps frames on the timeline ahead of
// the device and holds the device's lock while it makes them, so the device
// (which the disk driver runs several times faster than real time) renders
// only while the queue is full. What is written then depends on the frames
// alone, not on how busy the machine is.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio_signal.h"
#include "../common/temp_dir.h"

namespace audio_test {

struct DiskAudio {
    ScratchDir dir;
    std::string file;
    std::unique_ptr<Audio> audio = std::make_unique<Audio>();
    AudioSettings settings;
    uint64_t origin = 0;  // timeline sample the test's first frame starts at
    uint64_t cursor = 0;  // where the next frame starts
    bool held = false;    // the test holds the device's lock

    DiskAudio() = default;
    DiskAudio(const DiskAudio&) = delete;
    DiskAudio& operator=(const DiskAudio&) = delete;
    ~DiskAudio() { release(); }  // before the device closes, or closing waits on the lock

    void hold() {
        if (!held && audio_device_is_open(audio->device)) SDL_LockAudioDevice(audio->device.id);
        held = audio_device_is_open(audio->device);
    }
    void release() {
        if (held) SDL_UnlockAudioDevice(audio->device.id);
        held = false;
    }

    // Opens the device; the disk driver writes a buffer every `delay_ms`.
    bool open(int delay_ms = 2) {
        file = dir.path.string() + "/out.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", std::to_string(delay_ms).c_str(), 1);
        if (audio_start(audio.get()) > 0 || !audio_device_is_open(audio->device)) return false;
        audio_wait_bank(audio.get());  // every cue the test sends is heard
        // Half a second of silence first, so that not even the first frame
        // is late on a busy machine; after it the test keeps seconds ahead.
        origin = audio_device_now(&audio->device) + AUDIO_RATE / 2;
        cursor = origin;
        hold();
        return true;
    }

    // Starts a frame of `samples` on the timeline, once the queue has room:
    // the device renders only while the test waits for it, seconds of
    // queued frames behind the one it plays.
    void begin(uint64_t samples, uint32_t flags = 0) {
        while (frame_queue_size(&audio->queue) >= FRAME_QUEUE_SLOTS - 1) {
            release();
            SDL_Delay(1);
            hold();
        }
        audio_frame_begin_at(audio.get(), cursor, cursor + samples, settings, true, flags);
        cursor += samples;
    }
    void end() { audio_frame_end(audio.get()); }

    // Lets the device play past the last frame plus tail samples, closes it
    // and reads the file back as mono, starting at the origin.
    std::vector<float> finish(uint64_t tail = AUDIO_RATE / 2) {
        release();
        while (audio_device_now(&audio->device) < cursor + tail) SDL_Delay(2);
        audio_stop(audio.get());
        std::vector<float> all = mono(read_raw(file));
        if (all.size() <= origin) return {};
        return std::vector<float>(all.begin() + long(origin), all.end());
    }
};

}  // namespace audio_test
