#include "audio/engine_synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRate = float(AUDIO_RATE);
constexpr float kPi = 3.14159265f;

// Per-sample glide factors (one-pole): about 40 ms for pitch and throttle,
// 15 ms for loudness and pan, 180 ms for the decay of a throttle rise.
constexpr float kPitchGlide = 1.0f / (0.040f * kRate);
constexpr float kThrottleGlide = 1.0f / (0.060f * kRate);
constexpr float kGainGlide = 1.0f / (0.015f * kRate);
constexpr float kRiseDecay = 1.0f / (0.180f * kRate);

// A voice below this loudness after its rider left is finished.
constexpr float kSilent = 1e-4f;

float svf_coefficient(float cutoff_hz) { return 2.0f * std::sin(kPi * cutoff_hz / kRate); }

// One step of the filter; returns the band output, leaves low in state.
float svf_step(SvfState* s, float in, float f, float damping) {
    s->low += f * s->band;
    const float high = in - s->low - damping * s->band;
    s->band += f * high;
    return s->band;
}

float noise(uint32_t* rng) {
    *rng = *rng * 1664525u + 1013904223u;
    return float(int32_t(*rng)) * (1.0f / 2147483648.0f);
}

}  // namespace

void engine_voice_start(EngineVoice* voice, const EngineState& state) {
    const uint32_t seed = state.id * 2654435761u + 12345u;
    *voice = EngineVoice{};
    voice->id = state.id;
    voice->active = true;
    voice->present = true;
    voice->target = state;
    voice->hz = state.firing_hz;
    voice->throttle = state.throttle;
    voice->pan = state.pan;
    voice->rng = seed | 1u;
}

void engine_voice_set(EngineVoice* voice, const EngineState& state) {
    voice->target = state;
    voice->present = true;
    // A press's rise starts at once; it then decays in the voice.
    voice->rise = std::max(voice->rise, state.rise);
}

void engine_voice_render(EngineVoice* voice, float* out, int frames, float bus) {
    EngineVoice& v = *voice;
    const float target_gain = v.present ? v.target.gain * bus : 0.0f;
    // Filter settings change slowly next to the buffer, so they are set once
    // per call from the smoothed throttle.
    for (int i = 0; i < frames; ++i) {
        v.hz += (v.target.firing_hz - v.hz) * kPitchGlide;
        v.throttle += (v.target.throttle - v.throttle) * kThrottleGlide;
        v.gain += (target_gain - v.gain) * kGainGlide;
        v.pan += (v.target.pan - v.pan) * kGainGlide;
        v.rise -= v.rise * kRiseDecay;

        const float t = v.throttle;
        const float hz = v.hz * (1.0f + 0.30f * v.rise);
        v.phase += hz / kRate;
        if (v.phase >= 1.0f) {
            v.phase -= std::floor(v.phase);
            ++v.cycle;
            // Uneven combustion: idle wanders more than a revving engine;
            // odd cycles are the weaker half of the lope.
            const float spread = 0.30f - 0.20f * t;
            v.cycle_amp = (1.0f + spread * noise(&v.rng)) * ((v.cycle & 1) ? 0.72f : 1.0f);
        }
        // The firing pulse: a fast rise and an exponential fall that gets
        // sharper (brighter) with throttle.
        const float decay = 7.0f + 9.0f * t;
        const float x = v.phase;
        const float pulse = v.cycle_amp * std::exp(-decay * x) * std::min(1.0f, x * 14.0f);
        v.dc += (pulse - v.dc) * (2.0f * kPi * 25.0f / kRate);
        const float p = pulse - v.dc;

        const float body_cut = 380.0f + 1700.0f * t + 500.0f * v.rise;
        svf_step(&v.body, p, svf_coefficient(body_cut), 1.1f);
        const float body = v.body.low;
        const float pipe1 = svf_step(&v.pipe_low, p, svf_coefficient(220.0f), 0.35f);
        const float pipe2 = svf_step(&v.pipe_high, p, svf_coefficient(1150.0f), 0.45f);
        // Combustion and intake noise, louder and rougher on throttle.
        const float n = svf_step(&v.noise_band, noise(&v.rng), svf_coefficient(1200.0f + 1200.0f * t), 1.0f);
        const float hiss = n * std::exp(-4.0f * x) * (0.06f + 0.28f * t);

        const float loud = 0.40f + 0.60f * t + 0.35f * v.rise;
        const float s = 1.4f * (0.55f * body + 0.30f * pipe1 + (0.04f + 0.12f * t) * pipe2 + hiss) * loud * v.gain;
        // Constant-power pan.
        const float angle = (std::clamp(v.pan, -1.0f, 1.0f) + 1.0f) * (kPi / 4.0f);
        out[2 * i] += s * std::cos(angle);
        out[2 * i + 1] += s * std::sin(angle);
    }
    if (!v.present && v.gain < kSilent) v.active = false;
}
