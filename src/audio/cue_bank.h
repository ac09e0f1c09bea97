// The one-shot sounds: each cue is a short recipe of layers (tones that glide
// in pitch, filtered noise bursts), rendered once into a mono buffer when the
// sound starts up. Nothing is recorded: every sound is these numbers.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/audio_frame.h"
#include "base/errors.h"

enum CueWave : uint8_t {
    WAVE_SINE = 0,
    WAVE_SOFT_SQUARE,  // odd harmonics falling fast: a reedy tone
    WAVE_NOISE,        // white noise through a band-pass at the layer's pitch
};

struct CueLayer {
    CueWave wave;
    float start;      // seconds into the sound
    float hz_from;    // pitch at the start and at the end of the layer
    float hz_to;
    float attack;     // seconds of the rise
    float length;     // seconds from start to silence
    float decay;      // exponential fall rate after the attack (per second)
    float amplitude;
};

struct CueRecipe {
    AudioCue cue;
    const CueLayer* layers;
    int layer_count;
};

// The recipes, in AudioCue order.
const CueRecipe* cue_recipes();

struct CueBank {
    std::vector<float> samples[CUE_COUNT];  // mono at AUDIO_RATE, peak about 0.5
};

// Renders every recipe. ERR_MEMORY when memory runs out.
[[nodiscard]] ErrorCode cue_bank_render(CueBank* bank);
// Renders one recipe into out (replacing its contents).
void cue_render(const CueRecipe& recipe, std::vector<float>* out);
