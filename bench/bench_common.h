// Levels the benchmarks share: one loaded from a file as the game loads it,
// and the large generated ground of the level and scene benchmarks.
#pragma once
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "base/stream.h"
#include "sim/collision.h"
#include "base/fixed.h"
#include "sim/level_file.h"
#include "sim/level_load.h"

namespace bench {

// A setup step of a benchmark that fails stops the program: its figures
// would measure something else.
inline void check(ErrorCode result) {
    if (result > 0) std::abort();
}

// A level file with its collision data; `ok` is false when it did not load.
struct LoadedLevel {
    LevelFile level;
    LevelCollision collision{};
    bool ok = false;
    explicit LoadedLevel(const char* path) {
        Stream s;
        if (stream_open(&s, path, STREAM_READ) > 0) return;
        ok = level_load(&collision, &level, &s, path) <= 0;
        stream_close(&s);
    }
    ~LoadedLevel() {
        collision_release(&collision);
        level_free(&level);
    }
    LoadedLevel(const LoadedLevel&) = delete;
    LoadedLevel& operator=(const LoadedLevel&) = delete;
};

// Adds 100 wavy closed bands of 1000 vertices each, spread over a 400 x 200
// unit area: 100,000 vertices, like a long level with many ground pieces.
inline void add_wavy_bands(LevelFile* level) {
    std::vector<FixedVec2> v(1000);
    for (int p = 0; p < 100; ++p) {
        const int64_t x0 = static_cast<int64_t>(p % 10) * 40 * 4294967296LL;
        const int64_t y0 = static_cast<int64_t>(p / 10) * 20 * 4294967296LL;
        for (int i = 0; i < 500; ++i) {
            Fixed x = fixed_raw(x0 + i * (4294967296LL * 36 / 500));
            Fixed wave = fixed_mul(fixed_int(2), fixed_sin(fixed_raw(i * 300000000LL)));
            v[i] = FixedVec2{x, fixed_raw(y0) + wave};
            v[999 - i] = FixedVec2{x, fixed_raw(y0) + wave + fixed_int(8)};
        }
        bench::check(level_add_polygon(level, 0, v.data(), v.size()));
    }
}

}  // namespace bench
