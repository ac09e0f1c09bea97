/*
 * Turns a level record into the bytes of a .lev file, in the version 14 or version 6 layout.
 * level_write computes the exact length, takes one heap block of that size, has write_body fill it
 * through a Writer, and sends the block to the stream in one call. The size sums and write_body
 * each spell out the same layout, so a change to one needs the same change in the other.
 */
#include "sim/level_write.h"

#include <cstring>

#include "base/allocator.h"
#include "base/atomic_file.h"
#include "base/stream.h"
#include "base/writer.h"

namespace {

// Summed field by field in the order write_body writes them: 130 bytes for version 14, 100 for
// version 6.
constexpr uint64_t V14_HEADER = 3 + 2 + 2 + 4 + 32 + 51 + 16 + 10 + 10;
constexpr uint64_t V06_HEADER = 3 + 2 + 36 + 14 + 45;

// bound is the size of the source array, so text without a terminator is not read past its end.
// Text of width or more characters fills the whole field and leaves no terminator in it.
void write_text(Writer* w, const char* text, size_t bound, size_t width) {
    size_t n = strnlen(text, bound);
    if (n > width) n = width;
    writer_bytes(w, text, n);
    writer_zeros(w, width - n);
}

// Back to the file's convention: y grows downward.
void write_position(Writer* w, FixedVec2 p) {
    writer_f64(w, fixed_to_double(p.x));
    writer_f64(w, -fixed_to_double(p.y));
}

void write_body(Writer* w, const LevelFile& level, bool v14) {
    writer_bytes(w, "POT", 3);
    writer_bytes(w, v14 ? "14" : "06", 2);
    if (v14) {
        writer_zeros(w, 2);
        writer_u32(w, level.level_id);
        writer_zeros(w, 32);
        write_text(w, level.title, sizeof level.title, 51);
        write_text(w, level.lgr_name, sizeof level.lgr_name, 16);
        write_text(w, level.ground_name, sizeof level.ground_name, 10);
        write_text(w, level.sky_name, sizeof level.sky_name, 10);
    } else {
        writer_zeros(w, 36);
        write_text(w, level.title, sizeof level.title, 14);
        writer_zeros(w, 45);
    }
    writer_f64(w, static_cast<double>(level.polygons.size()));
    for (uint64_t i = 0; i < level.polygons.size(); ++i) {
        const LevelPolygon& p = *level_polygon(level, i);
        if (v14) writer_i32(w, p.grass);
        writer_u32(w, static_cast<uint32_t>(p.vertices.size()));
        for (uint64_t k = 0; k < p.vertices.size(); ++k) write_position(w, *polygon_vertex(p, k));
    }
    writer_f64(w, static_cast<double>(level.objects.size()));
    for (uint64_t i = 0; i < level.objects.size(); ++i) {
        const LevelObject& o = *level_object(level, i);
        write_position(w, o.pos);
        writer_i32(w, o.type);
        if (v14) {
            writer_i32(w, o.gravity);
            writer_i32(w, o.animation);
        }
    }
    if (!v14) return;
    writer_f64(w, static_cast<double>(level.pictures.size()));
    for (uint64_t i = 0; i < level.pictures.size(); ++i) {
        const LevelPicture& p = *level_picture(level, i);
        writer_bytes(w, p.name, sizeof p.name);
        writer_bytes(w, p.texture, sizeof p.texture);
        writer_bytes(w, p.mask, sizeof p.mask);
        write_position(w, p.pos);
        writer_i32(w, p.distance);
        writer_i32(w, p.clipping);
    }
}

}  // namespace

uint64_t level_write_size(const LevelFile& level, int version) {
    bool v14 = version == 14;
    // The two 8s are the polygon and object counts, stored as doubles. In version 14, one polygon
    // of 4 vertices, 2 objects and no pictures take 130 + 16 + 8 + 64 + 56 + 8 = 282 bytes.
    uint64_t size = (v14 ? V14_HEADER : V06_HEADER) + 8 + 8;
    size += level.polygons.size() * (v14 ? 8 : 4) + level_vertex_count(level) * 16;
    size += level.objects.size() * (v14 ? 28 : 20);
    if (v14) size += 8 + level.pictures.size() * 54;
    return size;
}

ErrorCode level_write(Stream* stream, const LevelFile& level, int version) {
    if (version != 14 && version != 6) return ERR_UNSUPPORTED;
    uint64_t size = level_write_size(level, version);
    Allocator* a = heap_allocator();
    void* block = a->allocate(a->user, size);
    if (!block) return ERR_MEMORY;
    Writer w;
    writer_init(&w, block, size);
    write_body(&w, level, version == 14);
    // After a writer error nothing goes to the stream; the block is released either way.
    ErrorCode e = w.err > 0 ? w.err : stream_write(stream, block, writer_size(w));
    a->release(a->user, block);
    return e;
}

ErrorCode level_write_file(const char* path, const LevelFile& level, int version, const char** reason) {
    AtomicFile file;
    ErrorCode e = atomic_file_open(&file, path);
    // level_write runs first, as the argument, and atomic_file_finish receives its code. After a
    // failed open neither runs.
    if (e <= 0) e = atomic_file_finish(&file, level_write(&file.stream, level, version));
    if (e > 0 && reason) *reason = atomic_file_reason(file);
    return e;
}
