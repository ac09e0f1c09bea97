// The scene's per-level and per-frame work that runs without a GL context:
// triangulating a 100,000-vertex level with the tessellator, sorting 200 and
// 100,000 pictures into their groups, and laying out one kuski.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_common.h"
#include "render/pose.h"
#include "render/scene_pictures.h"
#include "render/tess.h"
#include "sim/level_file.h"

namespace {

// 100 wavy closed bands of 1000 vertices each inside one big open area,
// like a long level with many ground pieces.
void large_level(LevelFile* level) {
    bench::check(level_init(level));
    bench::add_wavy_bands(level);
}

void level_with_pictures(LevelFile* level, int count) {
    bench::check(level_init(level));
    for (int i = 0; i < count; ++i) {
        LevelPicture p;
        std::memcpy(p.name, "bush", 4);
        p.pos = FixedVec2{fixed_int(i % 1000), fixed_int(i / 1000)};
        p.distance = 1 + (i * 7919) % 999;
        p.clipping = i % 3;
        bench::check(level_add_picture(level, p));
    }
}

void BM_TriangulateLevel100kVertices(benchmark::State& state) {
    LevelFile level;
    large_level(&level);
    LevelTriangulation t;
    bench::check(triangulation_init(&t));
    for (auto _ : state) {
        bench::check(level_triangulate(level, &t));
        benchmark::DoNotOptimize(t.points.size());
    }
    state.counters["triangles_points"] = double(t.points.size());
    state.counters["groups"] = double(t.groups.size());
    triangulation_free(&t);
    level_free(&level);
}
BENCHMARK(BM_TriangulateLevel100kVertices)->Unit(benchmark::kMillisecond);

void BM_SortPictures(benchmark::State& state) {
    LevelFile level;
    level_with_pictures(&level, int(state.range(0)));
    SortedPictures s;
    bench::check(sorted_pictures_init(&s));
    for (auto _ : state) {
        bench::check(sorted_pictures_build(&s, level));
        benchmark::DoNotOptimize(s.middle_end);
    }
    sorted_pictures_free(&s);
    level_free(&level);
}
BENCHMARK(BM_SortPictures)->Arg(200)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_KuskiLayout(benchmark::State& state) {
    BikeState s;
    s.body.x = fixed_int(10);
    s.body.y = fixed_int(3);
    s.head = FixedVec2{fixed_int(10), fixed_int(3) + fixed_raw(2147483648LL)};
    s.wheel_a.x = fixed_int(9);
    s.wheel_b.x = fixed_int(11);
    s.flags = (100u << FLAG_SINCE_TURN_SHIFT) | (50u << FLAG_SINCE_VOLT_SHIFT);
    SceneView view;
    scene_view_resize(view, 1280, 720);
    scene_view_update(view, FixedVec2{fixed_int(10), fixed_int(3)}, 1);
    for (auto _ : state) {
        KuskiDraw d = kuski_layout(kuski_pose(s), view, false);
        benchmark::DoNotOptimize(d.slot[SLOT_LEG].m[0]);
    }
}
BENCHMARK(BM_KuskiLayout);

}  // namespace

BENCHMARK_MAIN();
