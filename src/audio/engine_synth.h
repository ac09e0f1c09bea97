// The engine note of one rider, synthesized sample by sample: a train of
// firing pulses (every second one weaker, as a single cylinder's four-stroke
// lope), each with a little random spread, through a body filter that opens
// with the throttle and two fixed exhaust resonances, plus combustion noise
// gated by the pulses. Pitch follows the firing frequency, loudness and
// brightness follow the throttle, and a throttle press adds a short rise.
// Targets come from the frame records; the voice glides to them, so frame
// steps never click.
#pragma once
#include <cstdint>

#include "audio/audio_frame.h"

// A resonant state-variable filter (two integrators), cheap and stable for
// the cut-offs used here (far below a sixth of the rate).
struct SvfState {
    float low = 0, band = 0;
};

struct EngineVoice {
    uint32_t id = 0;
    bool active = false;   // holds a rider (or is fading one out)
    bool present = false;  // the rider was in the latest frame
    EngineState target;
    // Smoothed values the samples are made from.
    float hz = 0, throttle = 0, gain = 0, pan = 0, rise = 0;
    float phase = 0;
    float cycle_amp = 1;
    uint32_t cycle = 0;
    uint32_t rng = 1;
    SvfState body, pipe_low, pipe_high, noise_band;
    float dc = 0;  // the high-pass that keeps the pulse train centred
};

// Starts a voice for a rider at its first state (no glide from silence in
// pitch; loudness fades in).
void engine_voice_start(EngineVoice* voice, const EngineState& state);
// A new target from a frame.
void engine_voice_set(EngineVoice* voice, const EngineState& state);
// Adds frames stereo samples into out (interleaved L R), scaled by bus.
// A voice whose rider left fades out and frees itself.
void engine_voice_render(EngineVoice* voice, float* out, int frames, float bus);
