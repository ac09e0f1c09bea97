// Helpers for the replay, playback and game tests: small custom levels
// written as .lev files, and live runs recorded the way the game records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "sim/bike.h"
#include "sim/collision.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "sim/replay.h"

// A flat floor (y = 0 from x = -50 to 50), the start at (0, 0.4) and a flower
// at flower_x; a killer at killer_x unless it is 0; apples at apple_x values.
struct CustomLevel {
    double flower_x = -15;
    double killer_x = 0;
    std::vector<double> apple_x;
};
ErrorCode custom_level_write(const CustomLevel& layout, const char* path);

// A loaded level (file on disk, then level_load_by_path) for one test.
struct LoadedLevel {
    LevelFile level;
    LevelCollision collision;
    ErrorCode result = ERR_OK;
    explicit LoadedLevel(const char* path);
    ~LoadedLevel();
    LoadedLevel(const LoadedLevel&) = delete;
    LoadedLevel& operator=(const LoadedLevel&) = delete;
};

// A scratch path in a temporary folder of this test process alone.
std::string test_temp_path(const std::string& name);

// A varied input sequence: throttle mostly, some brakes, volts and turns.
std::vector<InputFrame> varied_inputs(size_t n, uint32_t seed_value = 1);

// Drives a live run as the game does (one step per input while the run
// state is 0), recording into replay; fills the state after every step into
// states (states[0] is the start) when given. Returns the steps taken.
int64_t record_run(Replay* replay, const LevelCollision& collision, const std::vector<InputFrame>& inputs,
                   std::vector<BikeState>* states = nullptr, uint32_t options = 0);

// The dstate bytes of a state, for comparisons.
std::vector<uint8_t> dstate_bytes(const BikeState& state);
