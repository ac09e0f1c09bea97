// vurix-tool record FILE.lev INPUTS OUT.rec [--kuski N]: drives a live run
// over a level exactly as play mode records one (a step per input while the
// run goes on, blocks of 256 with their seek points, the header at the end)
// and saves it as a .rec file. INPUTS holds raw InputFrames, 2 bytes per
// step: keys, then seed.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "inputs_file.h"
#include "json.h"
#include "sim/bike.h"
#include "sim/collision.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "sim/rec_file.h"
#include "sim/recorder.h"
#include "sim/replay.h"
#include "tool_commands.h"

namespace {

bool parse_i32(const char* text, int32_t* out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

int tool_record(int argc, char** argv) {
    const char* paths[3] = {};
    int count = 0;
    int32_t kuski = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--kuski") == 0) {
            if (i + 1 >= argc || !parse_i32(argv[i + 1], &kuski)) return tool_usage_error("record");
            ++i;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return tool_usage_error("record");
        } else if (count < 3) {
            paths[count++] = argv[i];
        } else {
            return tool_usage_error("record");
        }
    }
    if (count != 3) return tool_usage_error("record");
    const char* level_path = paths[0];
    const char* input_path = paths[1];
    const char* out_path = paths[2];

    std::vector<InputFrame> inputs;
    if (!read_inputs(input_path, &inputs)) return TOOL_FAILED;

    LevelFile level;
    LevelCollision collision{};
    char base[LEVEL_NAME_SIZE] = {};
    if (level_load_by_path(&collision, &level, level_path, base) > 0) {
        level_free(&level);
        collision_release(&collision);
        return TOOL_FAILED;
    }
    Replay replay;
    if (replay_init(&replay) > 0) {
        level_free(&level);
        collision_release(&collision);
        return tool_fail("record", "out of memory");
    }

    // The run, as the game's play mode drives it.
    Recorder recorder;
    recorder_start(&recorder, &replay);
    BikeState live;
    bike_init(&live, collision);
    for (const InputFrame& input : inputs) {
        if (bike_run_state(live) != RUN_RUNNING) break;
        bike_step(&live, collision, input, 0);
        recorder_push(&recorder, &replay, input, live, nullptr);
    }
    recorder_finish(&recorder, &replay, live, level_ref_make(base, level.identity), kuski, 0, nullptr);

    ErrorCode err = replay_save_file(&replay, out_path);
    int result = TOOL_FAILED;
    if (err <= 0) {
        JsonWriter w;
        json_begin_object(&w);
        json_field_int(&w, "frames", replay.frames);
        json_field_int(&w, "end_state", replay.end_state);
        json_field_int(&w, "result", replay.result);
        json_field_uint(&w, "bytes", REC_HEADER_SIZE + replay.input_len);
        json_end_object(&w);
        result = json_print(w) ? TOOL_OK : TOOL_FAILED;
    }
    replay_destroy(&replay);
    level_free(&level);
    collision_release(&collision);
    return result;
}
