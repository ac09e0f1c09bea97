// A player's run as the server follows it: started by cbeg, fed by every
// cinp input block, ended by cfin. Each block is simulated on the server's
// own copy of the level as it arrives, so the run's current state can be
// handed to a player who starts watching mid-run (sdstate), and the blocks
// are kept so that a finished run becomes a replay. A finish counts only
// when the kept replay, played from its start on the server's level, really
// finishes: what the client says about its end is never taken on trust.
#pragma once
#include <cstdint>
#include <vector>

#include "base/errors.h"
#include "sim/bike.h"
#include "sim/dstate.h"
#include "sim/input_block.h"

struct ServerLevel;

// The longest run followed: one hour of steps.
constexpr int64_t LIVE_RUN_MAX_FRAMES = 500 * 3600;

struct LiveRun {
    bool active = false;
    const ServerLevel* level = nullptr;  // null: a level the server lacks (relayed, never checked)
    uint8_t start_flags = 0;
    uint32_t options = 0;
    BikeState state;
    InputFrame prev_input;
    bool overrun = false;  // inputs after the bike ended, a damaged block or too long a run
    std::vector<uint8_t> blocks;  // the encoded blocks as received
    int64_t frames = 0;           // inputs received
};

void live_run_begin(LiveRun* run, const ServerLevel* level, uint8_t start_flags);
// One received block. 5 for a block that does not decode (the run is then
// marked and never counts).
ErrorCode live_run_inputs(LiveRun* run, const uint8_t* block, size_t size);
// The snapshot for a late watcher, with the input before it.
void live_run_dstate(const LiveRun& run, uint8_t (&record)[DSTATE_SIZE], uint8_t* prev_input);

// The checked end of a run.
struct RunVerdict {
    bool finished = false;  // the replay finishes on the server's level
    bool kept = false;      // rec holds the replay (finished, or kept for its apples)
    int32_t time = 0;       // the run result: steps, or 2147483647 minus the apples
    uint32_t apples = 0;
    const char* reason = "";  // why a claimed finish was refused
};
// Judges the run the client ended with end_state, building the .rec bytes
// for kuski into rec when it finished, or with keep_unfinished whenever the
// replay agrees with the live simulation (apple battles count apples).
RunVerdict live_run_end(LiveRun* run, uint8_t end_state, int32_t kuski, bool keep_unfinished,
                        std::vector<uint8_t>* rec);
