// The mixer's cost: one second of sound rendered as the device asks for it
// (buffers of 256 samples), with a game frame every 16 ms carrying the
// riders' engines, their throttle going on and off, and a cue now and then.
// The time per iteration is the share of one core the sound takes: 10 ms per
// second of sound is 1 %.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "audio/audio.h"

namespace {

void BM_MixerSecond(benchmark::State& state) {
    const int riders = int(state.range(0));
    CueBank bank;
    if (cue_bank_render(&bank) > 0) {
        state.SkipWithError("cue bank");
        return;
    }
    auto queue = std::make_unique<FrameQueue>();
    auto mixer = std::make_unique<Mixer>();
    mixer_init(mixer.get(), &bank);
    std::vector<float> out(2 * AUDIO_BUFFER_FRAMES);
    constexpr uint64_t kFrame = 768;  // 16 ms
    uint64_t frame_start = 0;
    uint64_t frame_index = 0;
    for (auto _ : state) {
        for (int done = 0; done < AUDIO_RATE; done += AUDIO_BUFFER_FRAMES) {
            while (frame_start < mixer->position + 2 * AUDIO_BUFFER_FRAMES) {
                AudioFrame f;
                f.start = frame_start;
                f.end = frame_start + kFrame;
                f.master = 0.8f;
                for (float& b : f.bus) b = 0.7f;
                for (int r = 0; r < riders; ++r) {
                    EngineState& e = f.engines[f.engine_count++];
                    e.id = uint32_t(r + 1);
                    const bool throttle = ((frame_index / uint64_t(20 + r)) & 1) == 0;
                    e.throttle = throttle ? 1.0f : 0.0f;
                    e.firing_hz = 30.0f + float((frame_index * 3 + uint64_t(r) * 17) % 120);
                    e.gain = 0.6f;
                    e.pan = -1.0f + 2.0f * float(r) / float(riders);
                }
                if (frame_index % 30 == 0) {
                    CueEvent c;
                    c.cue = AudioCue(frame_index / 30 % CUE_COUNT);
                    c.at = frame_start + 100;
                    audio_frame_add_cue(&f, c);
                }
                // The mixer takes frames as fast as they come here: a full
                // ring would mean the figure measures fewer frames.
                if (!frame_queue_push(queue.get(), f)) return state.SkipWithError("the frame queue is full");
                frame_start += kFrame;
                ++frame_index;
            }
            mixer_render(mixer.get(), queue.get(), out.data(), AUDIO_BUFFER_FRAMES);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["riders"] = riders;
}
BENCHMARK(BM_MixerSecond)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
