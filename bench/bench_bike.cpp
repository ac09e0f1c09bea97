// bike_step on the hilly fixture level with a rider's mix of inputs:
// mostly throttle, with brakes, volts, turns and coasting, restarting the run
// whenever it ends. One benchmark iteration is one step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench_common.h"
#include "base/stream.h"
#include "sim/bike.h"
#include "sim/collision.h"
#include "sim/level_file.h"

namespace {

// Key segments of random length from a fixed generator.
std::vector<InputFrame> input_mix(size_t n) {
    // Exactly n frames come back, because the last segment is cut short at the limit. The seed is
    // fixed, so repeated runs ride the same inputs.
    std::vector<InputFrame> out;
    out.reserve(n);
    uint32_t lcg = 5;
    // Unsigned arithmetic wraps modulo 2^32. The shift keeps the high half because the low bits of
    // such a generator repeat with short periods.
    auto next = [&] { return (lcg = lcg * 1103515245u + 12345u) >> 16; };
    while (out.size() < n) {
        // r is 0 to 19: 0 to 11 keep plain throttle, 12 to 16 have one case each and 17 to 19
        // turn. Throttle and coasting keep the long length of 50 to 649 frames; the other cases
        // draw a shorter one.
        const uint32_t r = next() % 20;
        uint32_t len = 50 + next() % 600;
        uint8_t keys = KEY_THROTTLE;
        if (r == 12) keys = KEY_THROTTLE | KEY_VOLT_CW, len = 1 + next() % 40;
        else if (r == 13) keys = KEY_THROTTLE | KEY_VOLT_CCW, len = 1 + next() % 40;
        else if (r == 14) keys = KEY_BRAKE, len = 10 + next() % 100;
        else if (r == 15) keys = KEY_BRAKE | KEY_THROTTLE, len = 10 + next() % 100;
        else if (r == 16) keys = 0;
        else if (r > 16) keys = KEY_TURN | KEY_THROTTLE, len = 1 + next() % 30;
        for (uint32_t i = 0; i < len && out.size() < n; ++i) {
            // The second byte changes once per 256 frames: 3 for frames 0 to 255, then 32, 61, 90,
            // 119, and 148 & 127 = 20.
            out.push_back(InputFrame{keys, static_cast<uint8_t>((out.size() / 256 * 29 + 3) & 127)});
        }
    }
    return out;
}

void BM_BikeStep(benchmark::State& state) {
    bench::LoadedLevel level(VURIX_SOURCE_DIR "/tests/fuzz/level/hilly.lev");
    if (!level.ok) {
        state.SkipWithError("hilly.lev did not load");
        return;
    }
    const std::vector<InputFrame> inputs = input_mix(1 << 16);
    BikeState bike;
    bike_init(&bike, level.collision);
    size_t i = 0;
    for (auto _ : state) {
        bike_step(&bike, level.collision, inputs[i], 0);
        // The mask turns 65536 into 0, which works only while the input count is a power of two.
        i = (i + 1) & (inputs.size() - 1);
        // The restart is timed along with the step. i is not reset, so the next run picks up the
        // mix where the last one ended.
        if (bike_run_state(bike) != RUN_RUNNING) bike_init(&bike, level.collision);
        benchmark::DoNotOptimize(bike.frame);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BikeStep);

void BM_FixedSqrt(benchmark::State& state) {
    uint64_t x = 0x123456789ull;
    for (auto _ : state) {
        // A new operand per iteration keeps the call from being computed once and reused; the
        // shift leaves a 34-bit value.
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        benchmark::DoNotOptimize(fixed_sqrt(x >> 30));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FixedSqrt);

void BM_FixedSqrtReference(benchmark::State& state) {
    // Same seed and recurrence as BM_FixedSqrt, so both functions see the same operands and their
    // times compare directly. Change the two together.
    uint64_t x = 0x123456789ull;
    for (auto _ : state) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        benchmark::DoNotOptimize(fixed_sqrt_reference(x >> 30));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FixedSqrtReference);

}  // namespace

BENCHMARK_MAIN();
