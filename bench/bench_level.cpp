// Loading a large level: reading a 100,000-vertex .lev from memory, and
// building its collision data, separately and together.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_common.h"
#include "base/stream.h"
#include "sim/collision.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "sim/level_write.h"

namespace {

// 100 polygons of 1000 vertices each: wavy closed bands spread over a
// 400 x 200 unit area, like a long level with many ground pieces.
std::vector<uint8_t> large_level() {
    LevelFile src;
    bench::check(level_init(&src));
    bench::add_wavy_bands(&src);
    bench::check(level_add_object(&src, FixedVec2{fixed_int(1), fixed_int(5)}, OBJECT_START));
    bench::check(level_add_object(&src, FixedVec2{fixed_int(3), fixed_int(5)}, OBJECT_FLOWER));
    for (int i = 0; i < 200; ++i) bench::check(level_add_object(&src, FixedVec2{fixed_int(i * 2), fixed_int(5)}, OBJECT_APPLE));
    // The memory stream writes into this buffer, so it gets its full size before the stream is
    // opened.
    std::vector<uint8_t> bytes(level_write_size(src));
    Stream s;
    stream_open_memory(&s, bytes.data(), bytes.size(), 0, STREAM_WRITE);
    bench::check(level_write(&s, src));
    level_free(&src);
    return bytes;
}

// The bytes are generated on the first call and shared by the benchmarks, which fetch them before
// their timed loops, so building the level is not in the figures.
const std::vector<uint8_t>& level_bytes() {
    static const std::vector<uint8_t> bytes = large_level();
    return bytes;
}

// Times the parsing alone, with no collision data built. One LevelFile serves all the iterations
// and is freed after the loop, once its vertices have been counted.
void BM_LevelRead(benchmark::State& state) {
    const std::vector<uint8_t>& b = level_bytes();
    LevelFile level;
    for (auto _ : state) {
        ErrorCode e = level_read_memory(&level, b.data(), b.size());
        if (e > 0) state.SkipWithError("level_read failed");
        benchmark::DoNotOptimize(level.identity);
    }
    state.counters["vertices"] = static_cast<double>(level_vertex_count(level));
    level_free(&level);
}
BENCHMARK(BM_LevelRead)->Unit(benchmark::kMillisecond);

// The level is read once before the loop, so that only collision_build is timed. The counters
// describe the grid left by the last build and must be taken before collision_release.
void BM_CollisionBuild(benchmark::State& state) {
    const std::vector<uint8_t>& b = level_bytes();
    LevelFile level;
    bench::check(level_read_memory(&level, b.data(), b.size()));
    LevelCollision collision;
    for (auto _ : state) {
        if (collision_build(&collision, level, INT64_MAX) > 0) state.SkipWithError("collision_build failed");
        benchmark::DoNotOptimize(collision.grid);
    }
    state.counters["cells"] = static_cast<double>(collision.grid->cols * collision.grid->rows);
    state.counters["entries"] = static_cast<double>(collision.grid->entry_count);
    collision_release(&collision);
    level_free(&level);
}
BENCHMARK(BM_CollisionBuild)->Unit(benchmark::kMillisecond);

// What a level load costs: level_load over a memory stream (read, validate,
// identity, collision build).
void BM_LevelLoad(benchmark::State& state) {
    const std::vector<uint8_t>& b = level_bytes();
    LevelFile level;
    LevelCollision collision;
    for (auto _ : state) {
        Stream s;
        // Reading uses up the stream, so each iteration opens a new one over the same bytes. The
        // cast only satisfies the parameter's type: the stream is opened for reading.
        stream_open_memory(&s, const_cast<uint8_t*>(b.data()), b.size(), b.size(), STREAM_READ);
        if (level_load(&collision, &level, &s, "bench.lev") > 0) state.SkipWithError("level_load failed");
        benchmark::DoNotOptimize(collision.segment_count);
    }
    collision_release(&collision);
    level_free(&level);
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond);

void BM_QueryCircle(benchmark::State& state) {
    const std::vector<uint8_t>& b = level_bytes();
    LevelFile level;
    LevelCollision collision;
    Stream s;
    stream_open_memory(&s, const_cast<uint8_t*>(b.data()), b.size(), b.size(), STREAM_READ);
    bench::check(level_load(&collision, &level, &s, "bench.lev"));
    // In raw units of 1/2^32 this radius is about 0.4. Its square, about 0.16, is computed once
    // here so that the loop does not time the multiplication.
    const Fixed r{1717986918};
    const Fixed q = fixed_mul(r, r);
    int64_t i = 0;
    for (auto _ : state) {
        // The remainders keep x in 0 to 360 and y in 1 to 9. The steps are raw units: a million
        // iterations move x by about 1.8 units, while y passes through its range of 8 about three
        // times.
        FixedVec2 p{fixed_raw((i * 7919) % (360LL << 32)), fixed_raw(((i * 104729) % (8LL << 32)) + (1LL << 32))};
        benchmark::DoNotOptimize(collision_query_circle(collision, p, r, q));
        ++i;
    }
    collision_release(&collision);
    level_free(&level);
}
BENCHMARK(BM_QueryCircle);

}  // namespace

BENCHMARK_MAIN();
