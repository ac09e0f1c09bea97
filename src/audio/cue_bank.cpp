/*
 * Synthesises the one-shot sounds as single-channel float samples at AUDIO_RATE from constant
 * recipes, each a stack of tone or noise layers. cue_bank_render walks the recipe table,
 * cue_render sizes and clears a cue's buffer, and render_layer mixes the layers into it one by
 * one. The recipes and the names are indexed by the AudioCue value, so both must keep the enum's
 * order. No state outlives a call but the caller's buffers, and a recipe gives the same samples
 * each time.
 */
#include "audio/cue_bank.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr float kPi = 3.14159265f;

// Impacts: a dull thump under a short scrape of noise.
constexpr CueLayer kImpact[] = {
    {WAVE_SINE, 0.000f, 95.0f, 55.0f, 0.002f, 0.16f, 28.0f, 0.55f},
    {WAVE_NOISE, 0.000f, 700.0f, 400.0f, 0.001f, 0.10f, 45.0f, 0.45f},
};
// An apple: two bright bell notes, a fifth apart.
constexpr CueLayer kApple[] = {
    {WAVE_SINE, 0.000f, 1318.5f, 1318.5f, 0.003f, 0.20f, 16.0f, 0.40f},
    {WAVE_SINE, 0.000f, 2637.0f, 2637.0f, 0.002f, 0.12f, 30.0f, 0.10f},
    {WAVE_SINE, 0.070f, 1975.5f, 1975.5f, 0.003f, 0.30f, 11.0f, 0.40f},
    {WAVE_SINE, 0.070f, 3951.0f, 3951.0f, 0.002f, 0.15f, 24.0f, 0.08f},
};
// The flower: a rising major arpeggio that rings out.
constexpr CueLayer kFlower[] = {
    {WAVE_SOFT_SQUARE, 0.000f, 523.25f, 523.25f, 0.004f, 0.35f, 7.0f, 0.25f},
    {WAVE_SOFT_SQUARE, 0.090f, 659.25f, 659.25f, 0.004f, 0.35f, 7.0f, 0.25f},
    {WAVE_SOFT_SQUARE, 0.180f, 783.99f, 783.99f, 0.004f, 0.40f, 6.0f, 0.25f},
    {WAVE_SINE, 0.270f, 1046.5f, 1046.5f, 0.004f, 0.80f, 4.0f, 0.35f},
    {WAVE_SINE, 0.270f, 2093.0f, 2093.0f, 0.004f, 0.50f, 7.0f, 0.10f},
};
// Death: a falling reedy tone over a crash.
constexpr CueLayer kDeath[] = {
    {WAVE_NOISE, 0.000f, 900.0f, 250.0f, 0.002f, 0.40f, 9.0f, 0.50f},
    {WAVE_SINE, 0.000f, 120.0f, 45.0f, 0.002f, 0.30f, 10.0f, 0.50f},
    {WAVE_SOFT_SQUARE, 0.050f, 440.0f, 110.0f, 0.010f, 0.55f, 5.0f, 0.22f},
};
// A volt: a quick swish of noise that rises.
constexpr CueLayer kVolt[] = {
    {WAVE_NOISE, 0.000f, 600.0f, 2400.0f, 0.040f, 0.20f, 14.0f, 0.35f},
};
// A turn: a short two-part swish, lower than the volt.
constexpr CueLayer kTurn[] = {
    {WAVE_NOISE, 0.000f, 1500.0f, 700.0f, 0.015f, 0.12f, 25.0f, 0.30f},
    {WAVE_SINE, 0.000f, 330.0f, 260.0f, 0.003f, 0.06f, 50.0f, 0.12f},
};
// Menus: a soft tick to move, two quick rising notes to accept.
constexpr CueLayer kMenuMove[] = {
    {WAVE_SINE, 0.000f, 1200.0f, 1100.0f, 0.002f, 0.05f, 70.0f, 0.25f},
};
constexpr CueLayer kMenuAccept[] = {
    {WAVE_SINE, 0.000f, 784.0f, 784.0f, 0.002f, 0.07f, 40.0f, 0.28f},
    {WAVE_SINE, 0.050f, 1175.0f, 1175.0f, 0.002f, 0.12f, 30.0f, 0.28f},
};
// A notification: a soft two-tone bell.
constexpr CueLayer kNotify[] = {
    {WAVE_SINE, 0.000f, 987.8f, 987.8f, 0.004f, 0.35f, 9.0f, 0.30f},
    {WAVE_SINE, 0.120f, 1318.5f, 1318.5f, 0.004f, 0.45f, 8.0f, 0.30f},
};
// A chat line: a short high blip.
constexpr CueLayer kChat[] = {
    {WAVE_SINE, 0.000f, 1568.0f, 2093.0f, 0.002f, 0.09f, 35.0f, 0.25f},
};
// Battles: a rising three-note call to start, a falling one to end.
constexpr CueLayer kBattleStart[] = {
    {WAVE_SOFT_SQUARE, 0.000f, 392.0f, 392.0f, 0.004f, 0.16f, 10.0f, 0.28f},
    {WAVE_SOFT_SQUARE, 0.150f, 523.25f, 523.25f, 0.004f, 0.16f, 10.0f, 0.28f},
    {WAVE_SOFT_SQUARE, 0.300f, 783.99f, 783.99f, 0.004f, 0.45f, 5.0f, 0.30f},
};
constexpr CueLayer kBattleEnd[] = {
    {WAVE_SOFT_SQUARE, 0.000f, 783.99f, 783.99f, 0.004f, 0.16f, 10.0f, 0.28f},
    {WAVE_SOFT_SQUARE, 0.150f, 587.33f, 587.33f, 0.004f, 0.16f, 10.0f, 0.28f},
    {WAVE_SOFT_SQUARE, 0.300f, 392.0f, 392.0f, 0.004f, 0.60f, 4.0f, 0.30f},
};

// Counts the layers from the array itself, so a layer added above needs no other change.
#define RECIPE(cue, layers) {cue, layers, int(sizeof layers / sizeof layers[0])}
constexpr CueRecipe kRecipes[CUE_COUNT] = {
    RECIPE(CUE_IMPACT, kImpact),         RECIPE(CUE_APPLE, kApple),
    RECIPE(CUE_FLOWER, kFlower),         RECIPE(CUE_DEATH, kDeath),
    RECIPE(CUE_VOLT, kVolt),             RECIPE(CUE_TURN, kTurn),
    RECIPE(CUE_MENU_MOVE, kMenuMove),    RECIPE(CUE_MENU_ACCEPT, kMenuAccept),
    RECIPE(CUE_NOTIFY, kNotify),         RECIPE(CUE_CHAT, kChat),
    RECIPE(CUE_BATTLE_START, kBattleStart), RECIPE(CUE_BATTLE_END, kBattleEnd),
};
#undef RECIPE

// A missing entry is caught too: the table's tail is then zero-filled, and cue 0 does not match
// its index.
constexpr bool recipes_in_order() {
    for (int i = 0; i < CUE_COUNT; ++i)
        if (kRecipes[i].cue != i) return false;
    return true;
}
static_assert(recipes_in_order());

// Adds to what out already holds, so the caller must clear it first.
void render_layer(const CueLayer& layer, float* out, size_t size, uint32_t seed) {
    const float rate = float(AUDIO_RATE);
    const size_t first = size_t(layer.start * rate);
    const size_t count = size_t(layer.length * rate);
    double phase = 0;
    uint32_t rng = seed;
    float low = 0, band = 0;  // the noise layer's band-pass
    for (size_t i = 0; i < count && first + i < size; ++i) {
        const float t = float(i) / rate;
        const float u = t / layer.length;
        // The pitch glides by equal ratios: 600 to 2400 Hz passes 1200 Hz halfway. Both ends must
        // be above zero.
        const float hz = layer.hz_from * std::pow(layer.hz_to / layer.hz_from, u);
        // The decay starts from the attack's peak of 1, so the two parts meet without a jump.
        float env = t < layer.attack ? t / layer.attack : std::exp(-layer.decay * (t - layer.attack));
        // The last 10 % fades to zero, so no layer ends with a click.
        if (u > 0.9f) env *= (1.0f - u) * 10.0f;
        // Phase is summed in cycles, sample by sample, so a changing pitch never makes the wave
        // jump.
        phase += double(hz) / double(rate);
        const float p = float(phase - std::floor(phase)) * 2.0f * kPi;
        float s = 0;
        switch (layer.wave) {
            case WAVE_SINE: s = std::sin(p); break;
            case WAVE_SOFT_SQUARE:
                // The odd harmonics are weaker than a true square's 1/3 and 1/5, which softens the
                // tone.
                s = std::sin(p) + std::sin(3 * p) / 5.0f + std::sin(5 * p) / 14.0f;
                break;
            case WAVE_NOISE: {
                rng = rng * 1664525u + 1013904223u;
                const float white = float(int32_t(rng)) * (1.0f / 2147483648.0f);
                // The cutoff stops at a seventh of the rate, about 6857 Hz, keeping f below 0.87;
                // this kind of feedback filter can run away when f is large.
                const float f = 2.0f * std::sin(kPi * std::min(hz, rate / 7.0f) / rate);
                // Each line uses the value just updated above it; reordering them changes the
                // filter's response and stability.
                low += f * band;
                const float high = white - low - 0.7f * band;
                band += f * high;
                s = band * 1.6f;
                break;
            }
        }
        out[first + i] += s * env * layer.amplitude;
    }
}

}  // namespace

const CueRecipe* cue_recipes() { return kRecipes; }

// The buffer reaches the end of the layer that finishes last, not the sum of lengths: layers
// ending at 0.07 and 0.17 s need about 8160 samples.
void cue_render(const CueRecipe& recipe, std::vector<float>* out) {
    float end = 0;
    for (int i = 0; i < recipe.layer_count; ++i)
        end = std::max(end, recipe.layers[i].start + recipe.layers[i].length);
    out->assign(size_t(end * float(AUDIO_RATE)) + 1, 0.0f);
    // The seed differs for each layer as long as a recipe has at most 8: cue 3 uses 25 to 32, cue
    // 4 starts at 33.
    for (int i = 0; i < recipe.layer_count; ++i)
        render_layer(recipe.layers[i], out->data(), out->size(), 0x9E3779B9u * uint32_t(i + 1 + recipe.cue * 8));
}

// On failure the cues already rendered stay in the bank; audio_start's worker empties them.
ErrorCode cue_bank_render(CueBank* bank) {
    try {
        for (int i = 0; i < CUE_COUNT; ++i) cue_render(kRecipes[i], &bank->samples[i]);
    } catch (const std::bad_alloc&) {
        return ERR_MEMORY;
    }
    return ERR_OK;
}

// Relies on the enum's order: a new ride sound must go before CUE_MENU_MOVE, or it would play on
// the menu bus.
AudioBus audio_cue_bus(AudioCue cue) { return cue >= CUE_MENU_MOVE ? BUS_MENU : BUS_EFFECTS; }

const char* audio_cue_name(AudioCue cue) {
    static constexpr const char* kNames[CUE_COUNT] = {
        "impact", "apple", "flower", "death", "volt", "turn",
        "menu move", "menu accept", "notification", "chat", "battle start", "battle end",
    };
    return cue < CUE_COUNT ? kNames[cue] : "?";
}
