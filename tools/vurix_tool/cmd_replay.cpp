// vurix-tool replay [FILE.lev] FILE.rec: plays a replay file from its start
// until it stops, as the game shows it, and prints the header with the final
// state. Without a level the replay's own level is looked up the way the
// game does (internal, external, offline); with one, the replay is played on
// it even when its identity differs.
#include <cstdio>
#include <string>

#include "base/format.h"
#include "base/program_dirs.h"
#include "base/resources.h"
#include "json.h"
#include "sim/collision.h"
#include "sim/dstate.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "sim/playback.h"
#include "sim/rec_file.h"
#include "sim/replay.h"
#include "tool_commands.h"

namespace {

// Loads a replay, finds the level to play it on, steps it until replay_step returns false, and
// prints the replay's own fields beside the state that playback reached. The replay must be loaded
// before the level, because the level reference stored in it drives both the lookup and the
// identity check. Loaded owns everything that was read, so each early return of tool_replay frees
// it.
void field_hex(JsonWriter* w, const char* key, const uint8_t* bytes, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(2 * n, '0');
    for (size_t i = 0; i < n; ++i) {
        // High half first: the byte 0x3a gives the digits 3 and a.
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    json_field_string(w, key, hex.c_str());
}

struct Loaded {
    LevelFile level;
    LevelCollision collision{};
    Replay replay;
    bool replay_ready = false;
    ~Loaded() {
        // The flag is set once replay_init has succeeded, so a replay that failed to initialise is
        // not destroyed.
        if (replay_ready) replay_destroy(&replay);
        level_free(&level);
        collision_release(&collision);
    }
};

}  // namespace

int tool_replay(int argc, char** argv) {
    if (argc != 2 && argc != 3) return tool_usage_error("replay");
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] == '-') return tool_usage_error("replay");
    const char* level_path = argc == 3 ? argv[1] : nullptr;
    // The replay is the last argument in both forms: argv[1] alone, or argv[2] after a level.
    const char* rec_path = argv[argc - 1];

    Loaded l;
    if (replay_init(&l.replay) > 0) return tool_fail("replay", "out of memory");
    l.replay_ready = true;
    if (replay_load_file(&l.replay, rec_path) > 0) return TOOL_FAILED;

    char base[LEVEL_NAME_SIZE] = {};
    if (level_path) {
        if (level_load_by_path(&l.collision, &l.level, level_path, base) > 0) return TOOL_FAILED;
        // A stored identity of 0 leaves nothing to compare, so it gives no warning.
        if (l.replay.level.identity != 0 && l.replay.level.identity != l.level.identity)
            std::fprintf(stderr,
                         "vurix-tool replay: warning: the replay was driven on level \"%s\" %08x, "
                         "played on \"%s\" %08x\n",
                         l.replay.level.name, l.replay.level.identity, base, l.level.identity);
    } else {
        resources_use_program_archive();
        resources_start();
        LevelDirs dirs;
        dirs.open_resource = resource_open;
        int used = 0;
        ErrorCode err = level_load_by_ref(&l.collision, &l.level, l.replay.level, LEVEL_SOURCE_AUTO, dirs, base, &used);
        // Stopped before err is looked at, so the failure returns below need no cleanup of their
        // own.
        resources_stop();
        if (err == ERR_NOT_FOUND) return tool_fail("replay", "level not found: \"%s.lev\"", l.replay.level.name);
        if (err > 0) return TOOL_FAILED;
    }

    replay_restart(&l.replay, l.collision);
    // Counts the calls that returned true; the one that ends the loop is left out.
    int64_t played = 0;
    while (replay_step(&l.replay, l.collision)) ++played;

    const BikeState& s = l.replay.play_state;
    char time[32];
    // The clamp comes before the narrowing cast: a frame count of 2147483648 is formatted as
    // 2147483647 and does not turn negative.
    format_race_time(time, sizeof time, s.frame > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s.frame), true);
    uint8_t record[DSTATE_SIZE];
    dstate_write(s, record);

    JsonWriter w;
    json_begin_object(&w);
    json_field_int(&w, "frames", l.replay.frames);
    json_field_int(&w, "played", played);
    json_field_int(&w, "end_state", l.replay.end_state);
    // The state, apples, time and dstate values come from the state playback reached, while
    // end_state and result are fields of the replay, so a reader can compare the two.
    json_field_int(&w, "state", bike_run_state(s));
    json_field_uint(&w, "apples", s.apples_taken);
    json_field_int(&w, "result", l.replay.result);
    json_field_string(&w, "time", time);
    field_hex(&w, "dstate", record, DSTATE_SIZE);
    json_end_object(&w);
    return json_print(w) ? TOOL_OK : TOOL_FAILED;
}
