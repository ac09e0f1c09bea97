// vurix-tool level FILE.lev: loads a level file exactly as the game does
// (reading, validation, identity, collision data) and prints what it holds.
#include <cstring>

#include "json.h"
#include "sim/collision.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "tool_commands.h"

namespace {

// Loads one level together with its collision data and prints a single JSON object describing
// both. tool_level owns the two records and releases them whether or not the load worked;
// print_level only reads them, and the small field helpers write one key with its value.
void field_text(JsonWriter* w, const char* key, const char* text, size_t bound) {
    json_key(w, key);
    // strnlen stops at the array's size, so a text that fills its array without a terminating zero
    // is not read past the end.
    json_string_n(w, text, strnlen(text, bound));
}

void field_pair(JsonWriter* w, const char* key, int64_t a, int64_t b) {
    json_key(w, key);
    json_begin_array(w);
    json_int(w, a);
    json_int(w, b);
    json_end_array(w);
}

void print_level(JsonWriter* w, const LevelFile& level, const LevelCollision& c) {
    uint64_t grass = 0;
    // The comparison adds 1 for a grass field of any nonzero value, so this counts polygons.
    for (uint64_t i = 0; i < level_polygon_count(level); ++i) grass += level_polygon(level, i)->grass != 0;
    uint64_t by_type[5] = {};
    // The remainder keeps the index within the five slots: a type of 7 would be counted in slot 2.
    for (uint64_t i = 0; i < level_object_count(level); ++i) ++by_type[level_object(level, i)->type % 5];

    json_begin_object(w);
    json_field_uint(w, "identity", level.identity);
    json_field_uint(w, "level_id", level.level_id);
    field_text(w, "title", level.title, sizeof level.title);
    field_text(w, "lgr", level.lgr_name, sizeof level.lgr_name);
    field_text(w, "ground", level.ground_name, sizeof level.ground_name);
    field_text(w, "sky", level.sky_name, sizeof level.sky_name);
    json_field_uint(w, "polygons", level_polygon_count(level));
    json_field_uint(w, "grass_polygons", grass);
    json_field_uint(w, "vertices", level_vertex_count(level));
    json_field_uint(w, "objects", level_object_count(level));
    json_field_uint(w, "apples", by_type[OBJECT_APPLE]);
    json_field_uint(w, "killers", by_type[OBJECT_KILLER]);
    json_field_uint(w, "flowers", by_type[OBJECT_FLOWER]);
    json_field_uint(w, "pictures", level_picture_count(level));
    field_pair(w, "start", level.start.x.raw, level.start.y.raw);
    json_field_uint(w, "segments", c.segment_count);
    json_key(w, "bounds");
    json_begin_array(w);
    json_int(w, c.min_x.raw);
    json_int(w, c.min_y.raw);
    json_int(w, c.max_x.raw);
    json_int(w, c.max_y.raw);
    json_end_array(w);
    json_key(w, "grid");
    json_begin_array(w);
    // Without a grid the array holds 0, 0, so it has two numbers either way.
    json_uint(w, c.grid ? c.grid->cols : 0);
    json_uint(w, c.grid ? c.grid->rows : 0);
    json_end_array(w);
    json_end_object(w);
}

}  // namespace

int tool_level(int argc, char** argv) {
    if (argc != 2) return tool_usage_error("level");
    const char* path = argv[1];
    LevelFile level;
    LevelCollision collision{};
    char base[LEVEL_NAME_SIZE] = {};
    const ErrorCode e = level_load_by_path(&collision, &level, path, base);
    int result = TOOL_FAILED;
    // Only codes above 0 are failures.
    if (e <= 0) {
        JsonWriter w;
        print_level(&w, level, collision);
        result = json_print(w) ? TOOL_OK : TOOL_FAILED;
    }
    // Reached after a failed load too, which is why collision starts out zeroed.
    collision_release(&collision);
    level_free(&level);
    return result;
}
