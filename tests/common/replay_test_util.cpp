/*
 * Supplies replay tests with levels on disk, input sequences and recorded runs. A test writes a
 * layout to a scratch path, loads it through LoadedLevel, and drives its collision data with
 * record_run, which feeds the same inputs to the simulation and the recorder. dstate_bytes then
 * turns states into byte arrays that compare directly.
 */
#include "replay_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <random>

#include "sim/dstate.h"
#include "sim/level_load.h"
#include "sim/level_write.h"
#include "sim/recorder.h"

namespace {

FixedVec2 at(double x, double y) { return FixedVec2{fixed_from_double(x), fixed_from_double(y)}; }

}  // namespace

// Carries the first error through the remaining steps, so nothing is written after a failure while
// the record is still freed.
ErrorCode custom_level_write(const CustomLevel& layout, const char* path) {
    LevelFile l;
    const FixedVec2 box[] = {at(-50, 0), at(50, 0), at(50, 20), at(-50, 20)};
    ErrorCode err = level_add_polygon(&l, 0, box, 4);
    if (err <= 0) err = level_add_object(&l, at(0, 0.4), OBJECT_START);
    if (err <= 0) err = level_add_object(&l, at(layout.flower_x, 0.5), OBJECT_FLOWER);
    // Zero stands for no killer, so a layout can't put one at x = 0.
    if (err <= 0 && layout.killer_x != 0) err = level_add_object(&l, at(layout.killer_x, 0.5), OBJECT_KILLER);
    for (double x : layout.apple_x)
        if (err <= 0) err = level_add_object(&l, at(x, 0.5), OBJECT_APPLE);
    if (err <= 0) err = level_write_file(path, l);
    level_free(&l);
    return err;
}

LoadedLevel::LoadedLevel(const char* path) {
    char base[LEVEL_NAME_SIZE];
    result = level_load_by_path(&collision, &level, path, base);
}

LoadedLevel::~LoadedLevel() {
    level_free(&level);
    collision_release(&collision);
}

namespace {
// ctest runs every test in its own process, several at once, so each process
// keeps its scratch files in a folder of its own, removed when it exits.
struct ProcessScratch {
    std::filesystem::path dir;
    ProcessScratch() {
        dir = std::filesystem::path(::testing::TempDir()) / ("vurix_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    ~ProcessScratch() {
        // The error code overload reports a failed removal without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
}  // namespace

std::string test_temp_path(const std::string& name) {
    // Created by the first call and destroyed at process exit, so the same name gives the same
    // path throughout a test.
    static ProcessScratch scratch;
    return (scratch.dir / name).string();
}

std::vector<InputFrame> varied_inputs(size_t n, uint32_t seed_value) {
    std::mt19937 rng(seed_value);
    std::vector<InputFrame> out(n);
    uint8_t keys = KEY_THROTTLE;
    for (size_t i = 0; i < n; ++i) {
        // Keys are held for about 40 frames on average. Of ten draws, 0 to 5 give plain throttle
        // and 6 to 9 one other choice each; the raw generator output makes a seed repeatable.
        if (rng() % 40 == 0) {
            uint32_t r = rng() % 10;
            keys = r < 6 ? KEY_THROTTLE : r == 6 ? KEY_BRAKE : r == 7 ? KEY_VOLT_CW | KEY_THROTTLE
                                          : r == 8 ? KEY_VOLT_CCW : KEY_TURN | KEY_THROTTLE;
        }
        out[i] = InputFrame{keys, 0};
    }
    return out;
}

int64_t record_run(Replay* replay, const LevelCollision& collision, const std::vector<InputFrame>& inputs,
                   std::vector<BikeState>* states, uint32_t options) {
    Recorder rec;
    recorder_start(&rec, replay);
    BikeState live;
    bike_init(&live, collision);
    if (states) states->assign(1, live);
    for (const InputFrame& input : inputs) {
        // Checked before the step, so inputs left over after the run ends are dropped. With states
        // given, it ends up one longer than the steps taken.
        if (bike_run_state(live) != RUN_RUNNING) break;
        bike_step(&live, collision, input, options);
        recorder_push(&rec, replay, input, live, nullptr);
        if (states) states->push_back(live);
    }
    recorder_finish(&rec, replay, live, level_ref_make("custom", 0), 0, options, nullptr);
    return live.frame;
}

std::vector<uint8_t> dstate_bytes(const BikeState& state) {
    std::vector<uint8_t> out(DSTATE_SIZE);
    dstate_write(state, out.data());
    return out;
}
