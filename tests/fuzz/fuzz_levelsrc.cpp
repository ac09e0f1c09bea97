// libFuzzer target: any bytes as a level source for vurix-levelc. A source
// the compiler accepts goes through what the tool does with it: the crossing
// and buried-object checks, then the level file written in memory, which the
// game's reader must take back with the same counts and identity (what the
// compiler accepts, the game plays).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/stream.h"
#include "level_source.h"
#include "sim/level_file.h"
#include "sim/level_write.h"
#include "sim/polygon_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LevelFile level;
    LevelSourceError error;
    LevelSourceLines lines;
    if (level_source_compile(reinterpret_cast<const char*>(data), size, &level, &error, &lines) > 0) {
        if (error.message.empty()) __builtin_trap();  // every refusal says why
        level_free(&level);
        return 0;
    }
    if (lines.polygons.size() != level_polygon_count(level) || lines.objects.size() != level_object_count(level))
        __builtin_trap();
    (void)find_polygon_crossings(level, 10);
    for (uint64_t i = 0; i < level_object_count(level); ++i) (void)level_point_in_air(level, level_object(level, i)->pos);

    std::vector<uint8_t> bytes(level_write_size(level));
    Stream out;
    stream_open_memory(&out, bytes.data(), bytes.size(), 0, STREAM_WRITE);
    if (level_write(&out, level) > 0) __builtin_trap();
    stream_close(&out);
    LevelFile back;
    if (level_read_memory(&back, bytes.data(), bytes.size()) > 0) __builtin_trap();
    if (level_polygon_count(back) != level_polygon_count(level) || level_vertex_count(back) != level_vertex_count(level) ||
        level_object_count(back) != level_object_count(level) || level_picture_count(back) != level_picture_count(level))
        __builtin_trap();
    level_free(&back);
    level_free(&level);
    return 0;
}
