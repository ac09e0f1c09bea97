#include "audio/audio.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "base/log.h"

namespace {

float percent(int value) { return float(std::clamp(value, 0, 100)) / 100.0f; }

}  // namespace

uint64_t audio_lead(const Audio& audio) {
    const int buffer = audio.device.buffer_frames > 0 ? audio.device.buffer_frames : AUDIO_BUFFER_FRAMES;
    return uint64_t(buffer) + uint64_t(2 * AUDIO_BUFFER_FRAMES);
}

void audio_wait_bank(Audio* audio) {
    if (audio->bank_worker.joinable()) audio->bank_worker.join();
}

ErrorCode audio_start(Audio* audio) {
    if (audio->started) return ERR_OK;
    mixer_init(&audio->mixer, &audio->bank);
    audio->mixer.bank_ready = &audio->bank_ready;
    audio->bank_ready.store(false);
    audio->bank_result = ERR_OK;
    try {
        audio->bank_worker = std::jthread([audio] {
            audio->bank_result = cue_bank_render(&audio->bank);
            // A bank cut short by a failure plays nothing rather than half.
            if (audio->bank_result > 0) {
                for (auto& s : audio->bank.samples) std::vector<float>().swap(s);
            }
            audio->bank_ready.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        return ERR_SYSTEM;
    }
    audio->queue.head.store(0);
    audio->queue.tail.store(0);
    audio->rides = RideSounds{};
    audio->last_end = 0;
    audio->loose_count = 0;
    audio->started = true;
    // Silence is the answer to a missing device; the one line is logged.
    (void)audio_device_open(&audio->device, &audio->mixer, &audio->queue);
    return ERR_OK;
}

void audio_stop(Audio* audio) {
    if (!audio->started) return;
    const bool was_open = audio_device_is_open(audio->device);
    audio_device_drain(&audio->device, 1500);
    audio_device_close(&audio->device);
    audio_wait_bank(audio);
    if (audio->bank_result > 0) log_error("sound: the cues could not be made (out of memory)");
    if (was_open) {
        const MixerStats& st = audio->mixer.stats;
        char counts[512];
        int n = 0;
        for (int c = 0; c < CUE_COUNT && n < int(sizeof counts); ++c) {
            n += std::snprintf(counts + n, sizeof counts - size_t(n), "%s%s %u (first at %llu)", c ? ", " : "",
                               audio_cue_name(AudioCue(c)), st.cue_counts[c],
                               static_cast<unsigned long long>(st.first_cue_at[c]));
        }
        log_debug("sound: %llu frames, %llu cues started, %llu dropped, %llu frames kept back; cues: %s",
                  static_cast<unsigned long long>(st.frames_applied), static_cast<unsigned long long>(st.cues_started),
                  static_cast<unsigned long long>(st.cues_dropped), static_cast<unsigned long long>(audio->frames_kept),
                  counts);
    }
    audio->started = false;
}

void audio_frame_gains(AudioFrame* frame, const AudioSettings& settings, bool focused) {
    const bool muted = !settings.sound || (settings.mutefocus && !focused);
    frame->master = muted ? 0.0f : percent(settings.volume);
    frame->bus[BUS_ENGINE] = percent(settings.enginevolume);
    frame->bus[BUS_EFFECTS] = percent(settings.effectsvolume);
    frame->bus[BUS_MENU] = percent(settings.menuvolume);
}

void audio_frame_begin_at(Audio* audio, uint64_t start, uint64_t end, const AudioSettings& settings,
                          bool focused, uint32_t flags) {
    AudioFrame& f = audio->frame;
    f.start = start;
    f.end = std::max(start, end);
    f.flags = flags;
    f.engine_count = 0;
    f.cue_count = 0;
    audio_frame_gains(&f, settings, focused);
    for (int i = 0; i < audio->loose_count; ++i) audio_frame_add_cue(&f, audio->loose[i]);
    audio->loose_count = 0;
    audio->building = true;
}

void audio_frame_begin(Audio* audio, const AudioSettings& settings, bool focused, uint32_t flags) {
    // The span runs on from where the last one ended to a lead ahead of the
    // device: steps of a long frame spread over it, and the last one is
    // still in the future when the mixer takes the frame. After a stall the
    // span starts at the device, so the frame is not far in the past.
    const uint64_t now = audio_device_now(&audio->device);
    const uint64_t end = std::max(now + audio_lead(*audio), audio->last_end);
    const uint64_t start = std::max(audio->last_end, now);
    audio->last_end = end;
    audio_frame_begin_at(audio, start, end, settings, focused, flags);
}

void audio_rider(Audio* audio, const RideInput& rider) {
    if (audio->building) ride_sounds_observe(&audio->rides, &audio->frame, rider);
}

void audio_frame_end(Audio* audio) {
    if (!audio->building) return;
    audio->building = false;
    ride_sounds_end_frame(&audio->rides);
    if (!audio_device_is_open(audio->device)) return;
    if (!frame_queue_push(&audio->queue, audio->frame)) {
        // The mixer is behind (or stopped): the cues wait for the next frame,
        // the engines will be newer then anyway.
        audio->frames_kept++;
        for (int i = 0; i < audio->frame.cue_count && audio->loose_count < AUDIO_MAX_CUES; ++i)
            audio->loose[audio->loose_count++] = audio->frame.cues[i];
    }
}

void audio_cue(Audio* audio, AudioCue cue, float gain, float pan) {
    if (audio->loose_count >= AUDIO_MAX_CUES) return;
    CueEvent& e = audio->loose[audio->loose_count++];
    e = CueEvent{};
    e.cue = cue;
    e.gain = gain;
    e.pan = pan;
}
