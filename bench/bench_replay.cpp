// Replays: encoding and decoding input blocks (a steady ride, a busy one and
// the worst case), and seeking a played-through replay, which restores the
// nearest dstate and steps at most 255 times. Levels are the command-line
// test levels in tests/cli/data.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench_common.h"
#include "base/stream.h"
#include "sim/bike.h"
#include "sim/collision.h"
#include "sim/input_block.h"
#include "sim/level_file.h"
#include "sim/playback.h"
#include "sim/recorder.h"
#include "sim/replay.h"

namespace {

std::vector<InputFrame> block_of(int kind) {
    std::vector<InputFrame> b(256, InputFrame{KEY_THROTTLE, 0});
    std::mt19937 rng(5);
    for (size_t i = 0; i < b.size(); ++i) {
        if (kind == 1 && rng() % 16 == 0) b[i].keys = static_cast<uint8_t>(rng() & INPUT_KEY_MASK);
        if (kind == 2) b[i].keys = (i % 2) ? INPUT_KEY_MASK : 0;
    }
    if (kind == 1)
        for (size_t i = 1; i < b.size(); ++i)
            if (rng() % 4) b[i].keys = b[i - 1].keys;
    return b;
}

void BM_Encode(benchmark::State& state) {
    std::vector<InputFrame> b = block_of(static_cast<int>(state.range(0)));
    uint8_t out[INPUT_BLOCK_MAX_BYTES];
    size_t size = 0;
    for (auto _ : state) {
        size = input_block_encode(InputFrame{KEY_THROTTLE, 0}, b.data(), b.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->Arg(2);

void BM_Decode(benchmark::State& state) {
    std::vector<InputFrame> b = block_of(static_cast<int>(state.range(0)));
    uint8_t bytes[INPUT_BLOCK_MAX_BYTES];
    size_t size = input_block_encode(InputFrame{KEY_THROTTLE, 0}, b.data(), b.size(), bytes);
    InputFrame out[INPUT_BLOCK_FRAMES];
    for (auto _ : state) {
        size_t n = 0;
        benchmark::DoNotOptimize(input_block_decode(InputFrame{KEY_THROTTLE, 0}, bytes, size, out, &n));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Arg(2);

// Seeks to pseudo-random steps of a 20000-step coast over the long level,
// after one play-through has left its seek points.
void BM_Seek(benchmark::State& state) {
    bench::LoadedLevel level(VURIX_SOURCE_DIR "/tests/cli/data/longflat.lev");
    if (!level.ok) {
        state.SkipWithError("level missing");
        return;
    }
    Replay r;
    bench::check(replay_init(&r));
    Recorder rec;
    recorder_start(&rec, &r);
    BikeState live;
    bike_init(&live, level.collision);
    for (int i = 0; i < 20000 && bike_run_state(live) == RUN_RUNNING; ++i) {
        InputFrame in{static_cast<uint8_t>((i / 500) % 3 == 0 ? KEY_BRAKE : 0), 0};
        bike_step(&live, level.collision, in, 0);
        recorder_push(&rec, &r, in, live, nullptr);
    }
    recorder_finish(&rec, &r, live, LevelRef{}, 0, 0, nullptr);
    replay_to_end(&r, level.collision);
    std::mt19937 rng(9);
    for (auto _ : state) {
        replay_seek(&r, level.collision, static_cast<int64_t>(rng() % static_cast<uint32_t>(r.frames)));
        benchmark::DoNotOptimize(r.play_state);
    }
    state.counters["frames"] = static_cast<double>(r.frames);
    replay_destroy(&r);
}
BENCHMARK(BM_Seek);

}  // namespace

BENCHMARK_MAIN();
