// A player's run as the server follows it: started by cbeg, fed by every
// cinp input block, ended by cfin. The blocks are simulated on the server's
// own copy of the level soon after they arrive (a slice at a time, after the
// socket work, so that relaying never waits for the simulation), so the
// run's current state can be handed to a player who starts watching mid-run
// (sdstate), and the blocks are kept so that a finished run becomes a
// replay. A finish counts only when the run, simulated from its start on the
// server's level with the inputs the replay holds, really finishes: what the
// client says about its end is never taken on trust. (Playing the replay
// again would step the same inputs from the same start through the same
// bike_step, so the live simulation is that check.)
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
    // The seed the server handed the rider's connection: the rider's own
    // blocks carry it. A block with another seed was ridden elsewhere (a
    // watcher sending back someone else's relayed run), so the run never counts.
    uint8_t seed = 0;
    bool foreign = false;
    uint32_t options = 0;
    BikeState state;
    InputFrame prev_input;
    bool overrun = false;  // inputs after the bike ended, a damaged block or too long a run
    std::vector<uint8_t> blocks;  // the encoded blocks as received
    int64_t frames = 0;           // inputs received
    size_t simulated = 0;         // bytes of `blocks` the state has stepped through
    InputFrame simulated_prev;    // the input before them
};

void live_run_begin(LiveRun* run, const ServerLevel* level, uint8_t start_flags, uint8_t seed);
// One received block, kept for live_run_simulate. ERR_INVALID for a block
// that does not decode (the run is then marked and never counts).
[[nodiscard]] ErrorCode live_run_inputs(LiveRun* run, const uint8_t* block, size_t size);
// True while received inputs wait to be simulated.
bool live_run_behind(const LiveRun& run);
// Steps the state through whole received blocks until at least max_steps
// were taken or none is left; returns the steps taken.
int64_t live_run_simulate(LiveRun* run, int64_t max_steps);
// The snapshot for a late watcher, with the input before it (the state is
// brought up to date first).
void live_run_dstate(LiveRun* run, uint8_t (&record)[DSTATE_SIZE], uint8_t* prev_input);

// The checked end of a run.
struct RunVerdict {
    bool finished = false;  // the replay finishes on the server's level
    bool kept = false;      // rec holds the replay (finished, or kept for its apples)
    int32_t time = 0;       // the run result: steps, or 2147483647 minus the apples
    uint32_t apples = 0;
    const char* reason = "";  // why a claimed finish was refused
};
// Judges the run the client ended with end_state, building the .rec bytes
// for kuski into rec when it finished, or with keep_unfinished when it
// ended cleanly (apple battles count apples).
RunVerdict live_run_end(LiveRun* run, uint8_t end_state, int32_t kuski, bool keep_unfinished,
                        std::vector<uint8_t>* rec);
