#include "audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/frame_queue.h"

namespace {

// The master gain moves at most this much per sample (full scale in 10 ms),
// so volume changes and muting do not click, and reach exactly zero.
constexpr float kMasterStep = 1.0f / (0.010f * float(AUDIO_RATE));

void pan_gains(float gain, float pan, float* left, float* right) {
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * (3.14159265f / 4.0f);
    *left = gain * std::cos(angle);
    *right = gain * std::sin(angle);
}

void apply_engines(Mixer* m, const AudioFrame& frame) {
    for (EngineVoice& v : m->engines) v.present = false;
    for (int i = 0; i < frame.engine_count && i < AUDIO_MAX_ENGINES; ++i) {
        const EngineState& state = frame.engines[i];
        EngineVoice* same = nullptr;
        EngineVoice* free_voice = nullptr;
        for (EngineVoice& v : m->engines) {
            if (v.active && v.id == state.id) same = &v;
            if (!v.active && !free_voice) free_voice = &v;
        }
        if (same) {
            engine_voice_set(same, state);
        } else if (free_voice) {
            engine_voice_start(free_voice, state);
        } else {
            m->stats.engines_dropped++;
        }
    }
}

void queue_cue(Mixer* m, const CueEvent& cue) {
    if (m->pending_count >= MIXER_PENDING_CUES) {
        m->stats.cues_dropped++;
        return;
    }
    m->pending[m->pending_count++] = cue;
}

void apply_frame(Mixer* m, const AudioFrame& frame) {
    m->stats.frames_applied++;
    m->paused = (frame.flags & AUDIO_FRAME_PAUSED) != 0;
    m->master_target = frame.master;
    for (int b = 0; b < BUS_COUNT; ++b) m->bus[b] = frame.bus[b];
    apply_engines(m, frame);
    for (int i = 0; i < frame.cue_count && i < AUDIO_MAX_CUES; ++i) queue_cue(m, frame.cues[i]);
}

CueVoice* start_cue(Mixer* m, const CueEvent& cue, uint64_t at) {
    if (cue.cue >= CUE_COUNT || !m->bank) return nullptr;
    if (m->bank_ready && !m->bank_ready->load(std::memory_order_acquire)) return nullptr;
    const auto& sound = m->bank->samples[cue.cue];
    if (sound.size() < 2) return nullptr;
    for (CueVoice& v : m->voices) {
        if (v.active) continue;
        v.active = true;
        v.bus = audio_cue_bus(cue.cue);
        v.data = sound.data();
        v.size = uint32_t(sound.size());
        v.pos = 0;
        v.rate = std::clamp(cue.pitch, 0.25f, 4.0f);
        pan_gains(cue.gain, cue.pan, &v.left, &v.right);
        m->stats.cues_started++;
        if (!m->stats.first_cue_at[cue.cue]) m->stats.first_cue_at[cue.cue] = at;
        m->stats.cue_counts[cue.cue]++;
        return &v;
    }
    m->stats.cues_dropped++;
    return nullptr;
}

// Adds one cue voice over frames [from, to) of out, stopping at its end.
void render_cue(CueVoice* v, float bus, float* out, int from, int to) {
    for (int i = from; i < to; ++i) {
        const uint32_t k = uint32_t(v->pos);
        if (k + 1 >= v->size) {
            v->active = false;
            return;
        }
        const float frac = float(v->pos - double(k));
        const float s = (v->data[k] + (v->data[k + 1] - v->data[k]) * frac) * bus;
        out[2 * i] += s * v->left;
        out[2 * i + 1] += s * v->right;
        v->pos += double(v->rate);
    }
}

// Ride sounds hold still while the game is paused; menu sounds go on.
bool held(const Mixer& m, AudioBus bus) { return m.paused && bus != BUS_MENU; }

// Renders [position, position + count) of the timeline into out.
void render_span(Mixer* m, float* out, int count) {
    if (count <= 0) return;
    const uint64_t begin = m->position;
    const uint64_t end = begin + uint64_t(count);

    for (CueVoice& v : m->voices)
        if (v.active && !held(*m, v.bus)) render_cue(&v, m->bus[v.bus], out, 0, count);

    // Cues due in this span start at their sample, or at once when late.
    int kept = 0;
    for (int i = 0; i < m->pending_count; ++i) {
        const CueEvent cue = m->pending[i];
        if (cue.at >= end || held(*m, audio_cue_bus(cue.cue))) {
            m->pending[kept++] = cue;
            continue;
        }
        const uint64_t at = std::max(cue.at, begin);
        if (CueVoice* v = start_cue(m, cue, at)) render_cue(v, m->bus[v->bus], out, int(at - begin), count);
    }
    m->pending_count = kept;

    if (!m->paused) {
        for (EngineVoice& v : m->engines)
            if (v.active) engine_voice_render(&v, out, count, m->bus[BUS_ENGINE]);
    }
    m->position = end;
}

}  // namespace

void mixer_init(Mixer* mixer, const CueBank* bank) {
    *mixer = Mixer{};
    mixer->bank = bank;
}

void mixer_render(Mixer* mixer, FrameQueue* queue, float* out, int frames) {
    std::memset(out, 0, sizeof(float) * size_t(AUDIO_CHANNELS) * size_t(frames));
    const uint64_t end = mixer->position + uint64_t(frames);
    int done = 0;
    // Each frame whose start falls in this buffer takes effect at its start
    // (late ones at once); later ones wait in the queue.
    while (const AudioFrame* frame = queue ? frame_queue_peek(queue) : nullptr) {
        if (frame->start >= end) break;
        const uint64_t at = std::max(frame->start, mixer->position);
        const int upto = int(at - (end - uint64_t(frames)));
        render_span(mixer, out + AUDIO_CHANNELS * done, upto - done);
        done = upto;
        apply_frame(mixer, *frame);
        frame_queue_pop(queue);
    }
    render_span(mixer, out + AUDIO_CHANNELS * done, frames - done);

    // Master gain last, ramped; a hard limit keeps a pile-up from wrapping.
    for (int i = 0; i < frames; ++i) {
        if (mixer->master < mixer->master_target)
            mixer->master = std::min(mixer->master_target, mixer->master + kMasterStep);
        else if (mixer->master > mixer->master_target)
            mixer->master = std::max(mixer->master_target, mixer->master - kMasterStep);
        for (int c = 0; c < AUDIO_CHANNELS; ++c) {
            float& s = out[AUDIO_CHANNELS * i + c];
            // Muted is plain zero, not the negative zero of a product.
            s = mixer->master > 0 ? std::clamp(s * mixer->master, -1.0f, 1.0f) : 0.0f;
        }
    }
}

bool mixer_sounding(const Mixer& mixer) {
    if (mixer.pending_count > 0) return true;
    for (const CueVoice& v : mixer.voices)
        if (v.active && v.bus != BUS_MENU) return true;
    return false;
}

int mixer_engine_count(const Mixer& mixer) {
    int n = 0;
    for (const EngineVoice& v : mixer.engines) n += v.active ? 1 : 0;
    return n;
}
