// vurix-tool sim FILE.lev INPUTS [--options N] [--every N]: drives a fresh
// bike over a level from a file of raw inputs (2 bytes per step: keys, then
// seed) and prints the end state, with its dstate record in hex, and
// optionally a trace of dstate records every N steps. Runs stop when the
// inputs end or after the step that ended the run.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "inputs_file.h"
#include "json.h"
#include "sim/bike.h"
#include "sim/collision.h"
#include "sim/dstate.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "tool_commands.h"

namespace {

bool parse_u32(const char* text, uint32_t* out) {
    if (!text || !*text || *text == '-' || *text == '+') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

struct Record {
    int64_t frame;
    uint8_t bytes[DSTATE_SIZE];
};

Record record_of(const BikeState& s) {
    Record r;
    r.frame = s.frame;
    dstate_write(s, r.bytes);
    return r;
}

void field_dstate(JsonWriter* w, const Record& r) {
    const uint8_t* record = r.bytes;
    static const char kDigits[] = "0123456789abcdef";
    char hex[2 * DSTATE_SIZE + 1];
    for (size_t i = 0; i < DSTATE_SIZE; ++i) {
        hex[2 * i] = kDigits[record[i] >> 4];
        hex[2 * i + 1] = kDigits[record[i] & 15];
    }
    hex[2 * DSTATE_SIZE] = '\0';
    json_field_string(w, "dstate", hex);
}

}  // namespace

int tool_sim(int argc, char** argv) {
    const char* level_path = nullptr;
    const char* input_path = nullptr;
    uint32_t options = 0;
    uint32_t every = 0;
    bool every_given = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--options") == 0 || std::strcmp(argv[i], "--every") == 0) {
            const bool is_every = argv[i][2] == 'e';
            every_given |= is_every;
            if (i + 1 >= argc || !parse_u32(argv[i + 1], is_every ? &every : &options)) {
                return tool_usage_error("sim");
            }
            ++i;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return tool_usage_error("sim");
        } else if (!level_path) {
            level_path = argv[i];
        } else if (!input_path) {
            input_path = argv[i];
        } else {
            return tool_usage_error("sim");
        }
    }
    // A trace every 0 steps means nothing; leaving --every out means no trace.
    if (!input_path || (every_given && every == 0)) return tool_usage_error("sim");

    std::vector<InputFrame> inputs;
    if (!read_inputs(input_path, &inputs)) return TOOL_FAILED;

    LevelFile level;
    LevelCollision collision{};
    char base[LEVEL_NAME_SIZE] = {};
    const ErrorCode e = level_load_by_path(&collision, &level, level_path, base);
    int result = TOOL_FAILED;
    if (e <= 0) {
        std::vector<Record> trace;
        BikeState s;
        bike_init(&s, collision);
        uint64_t steps = 0;
        while (steps < inputs.size() && bike_run_state(s) == RUN_RUNNING) {
            bike_step(&s, collision, inputs[steps], options);
            ++steps;
            if (every != 0 && s.frame % every == 0) trace.push_back(record_of(s));
        }

        JsonWriter w;
        json_begin_object(&w);
        json_field_uint(&w, "steps", steps);
        json_field_int(&w, "frame", s.frame);
        json_field_uint(&w, "state", bike_run_state(s));
        json_field_uint(&w, "apples", s.apples_taken);
        json_field_uint(&w, "flags", s.flags);
        json_field_uint(&w, "rng", s.rng);
        field_dstate(&w, record_of(s));
        json_key(&w, "trace");
        json_begin_array(&w);
        for (const Record& r : trace) {
            json_begin_object(&w);
            json_field_int(&w, "frame", r.frame);
            field_dstate(&w, r);
            json_end_object(&w);
        }
        json_end_array(&w);
        json_end_object(&w);
        result = json_print(w) ? TOOL_OK : TOOL_FAILED;
    }
    collision_release(&collision);
    level_free(&level);
    return result;
}
