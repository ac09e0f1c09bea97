// libFuzzer target: any bytes as a .lev file. The level is read twice —
// from memory in place and through a file stream with the reader's refill
// window — and both reads must agree; a level that loads gets its collision
// data built and queried around its objects.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/stream.h"
#include "sim/collision.h"
#include "sim/level_file.h"

namespace {

ErrorCode read_through_file(LevelFile* level, const uint8_t* data, size_t size) {
    // fmemopen refuses an empty buffer; an empty file is simply short.
    static const uint8_t empty = 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(size ? data : &empty), size ? size : 1, "rb");
    if (!f) return -100;
    if (size == 0) std::fgetc(f);  // at the end
    Stream s;
    s.mode = STREAM_READ;
    s.kind = STREAM_KIND_FILE;
    s.handle = f;
    ErrorCode e = level_read(level, &s);
    stream_close(&s);
    return e;
}

// Bounds of the levels whose collision data is built and queried.
constexpr uint64_t kMaxCollisionVertices = 64;
constexpr int64_t kMaxCollisionSize = int64_t{128} << 32;  // units, as raw Fixed

uint64_t vertex_count(const LevelFile& level) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < level_polygon_count(level); ++i) n += polygon_vertex_count(*level_polygon(level, i));
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LevelFile level;
    ErrorCode e = level_read_memory(&level, data, size);

    LevelFile again;
    ErrorCode e2 = read_through_file(&again, data, size);
    if (e2 != -100 && (e2 != e || (e <= 0 && again.identity != level.identity))) __builtin_trap();
    level_free(&again);

    // Building the grid costs about cells times edges, and every comparison
    // in it goes through the coverage hooks. Small levels reach all of the
    // build and query code; large ones (the hilly seed, or coordinates
    // mutated far apart) would only repeat it, at a hundred times the cost.
    if (e <= 0 && vertex_count(level) <= kMaxCollisionVertices) {
        LevelCollision collision;
        if (collision_build(&collision, level, kMaxCollisionSize) <= 0) {
            const Fixed r{1717986918};
            const Fixed q = fixed_mul(r, r);
            for (uint64_t i = 0; i < level_object_count(level); ++i) {
                FixedVec2 p = level_object(level, i)->pos;
                CircleHits h = collision_query_circle(collision, p, r, q);
                if (h.count < 0 || h.count > 2) __builtin_trap();
            }
            for (uint64_t i = 0; i < collision.segment_count && i < 64; ++i)
                collision_query_circle(collision, collision.segments[i].p1, r, q);
        }
        collision_release(&collision);
    }
    level_free(&level);
    return 0;
}
