// Graphics-pack parsing: a pack of many small pictures (the list, PCX entries
// and the RGBA conversion) and one large run-length PCX picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "base/reader.h"
#include "bench_common.h"
#include "render/builtin_list.h"
#include "render/lgr_file.h"
#include "render/lgr_write.h"
#include "render/pcx.h"

namespace {

// Builds graphics data in memory from a repeatable pattern, then times parsing a whole pack and
// decoding a single PCX picture. The pattern holds each value for 7 pixels and uses only 1 to 11,
// never 0: with seed 3, pixels 0 to 6 are 4 and pixels 7 to 13 are 2. make_pack gives each picture
// its own seed, and both benchmarks prepare their input before the timed loop.
std::vector<uint8_t> pattern(uint32_t w, uint32_t h, uint32_t seed) {
    std::vector<uint8_t> v(size_t(w) * h);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(((i / 7) * 31 + seed) % 11 + 1);  // short runs
    return v;
}

std::vector<uint8_t> make_pack(int pictures, uint32_t size) {
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i);
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<LgrWriteEntry> entries;
    // The entries keep bare pointers into these buffers, so pixels must live until lgr_write has
    // returned.
    for (int i = 0; i < pictures + BUILTIN_NAME_COUNT; ++i) pixels.push_back(pattern(size, size, uint32_t(i)));
    for (int i = 0; i < pictures + BUILTIN_NAME_COUNT; ++i) {
        LgrWriteEntry e;
        if (i < pictures) {
            std::snprintf(e.name, sizeof e.name, "pic%d", i);
            e.listed = true;
            e.distance = 500;
            e.transparency = TRANSPARENCY_INDEX0;
        } else {
            // The built-in names follow the numbered pictures: with 100 pictures, entry 100 takes
            // built-in name 0.
            std::snprintf(e.name, sizeof e.name, "%s", kBuiltinPictureNames[i - pictures]);
        }
        e.indices = pixels[size_t(i)].data();
        e.width = e.height = size;
        entries.push_back(e);
    }
    std::vector<uint8_t> out;
    char message[LGR_WRITE_MESSAGE_SIZE];
    bench::check(lgr_write(&out, entries.data(), int32_t(entries.size()), palette, message));
    return out;
}

void BM_LgrParse(benchmark::State& state) {
    const std::vector<uint8_t> pack = make_pack(int(state.range(0)), 64);
    for (auto _ : state) {
        LgrFile file;
        benchmark::DoNotOptimize(lgr_parse(&file, pack.data(), pack.size()));
        // The parsed file is freed inside the loop, so memory does not grow with the iterations;
        // the figure includes the freeing.
        lgr_free(&file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pack.size()));
}
BENCHMARK(BM_LgrParse)->Arg(100)->Arg(900);

void BM_PcxDecode(benchmark::State& state) {
    const uint32_t size = uint32_t(state.range(0));
    const std::vector<uint8_t> indices = pattern(size, size, 3);
    uint8_t palette[768] = {};
    std::vector<uint8_t> pcx;
    pcx_encode(&pcx, indices.data(), size, size, palette);
    for (auto _ : state) {
        // Decoding consumes the reader, so each iteration starts a new one at the first byte.
        Reader r;
        reader_init_memory(&r, pcx.data(), pcx.size());
        PackImage image;
        benchmark::DoNotOptimize(pcx_decode(&r, &image));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * size * size);
}
BENCHMARK(BM_PcxDecode)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
