/*
 * Collects a rider's encoded input blocks and turns them into a judged result. Arriving blocks are
 * only decoded and stored; stepping happens later from a saved byte offset, so it can be done in
 * slices. A snapshot and the final verdict both drain what is left first. Trouble on the way sets
 * flags that stay up until live_run_begin resets the run, and live_run_end reads them.
 */
#include "server/live_run.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/stream.h"
#include "server/levels.h"
#include "sim/rec_file.h"
#include "sim/recorder.h"
#include "sim/replay.h"

void live_run_begin(LiveRun* run, const ServerLevel* level, uint8_t start_flags, uint8_t seed) {
    run->active = true;
    run->seed = seed;
    run->foreign = false;
    run->level = level;
    run->start_flags = start_flags;
    // Start flag 0: a run on the level of an apple battle, which has no finish.
    run->options = (start_flags & 1) ? uint32_t{BIKE_OPTION_NO_FLOWER} : 0u;
    run->state = BikeState{};
    if (level) bike_init(&run->state, level->collision);
    run->prev_input = InputFrame{};
    run->overrun = false;
    run->blocks.clear();
    run->frames = 0;
    run->simulated = 0;
    run->simulated_prev = InputFrame{};
}

ErrorCode live_run_inputs(LiveRun* run, const uint8_t* block, size_t size) {
    InputFrame inputs[INPUT_BLOCK_FRAMES];
    size_t n = 0;
    // The decoder must consume the block to its last byte, so trailing bytes count as damage too.
    // The size test comes first and keeps the read of block[0] below in bounds.
    if (size == 0 || input_block_decode(run->prev_input, block, size, inputs, &n) != size) {
        run->overrun = true;
        return ERR_INVALID;
    }
    // The first byte holds the block's seed in its low seven bits, in both forms.
    if ((block[0] & 0x7F) != run->seed) run->foreign = true;
    // Tested before anything is stored, so the kept inputs never pass 1,800,000: with 1,799,990
    // held, a block of 10 fits and one of 11 is dropped whole. The block itself is well formed,
    // hence ERR_OK.
    if (run->frames + static_cast<int64_t>(n) > LIVE_RUN_MAX_FRAMES) {
        run->overrun = true;
        return ERR_OK;
    }
    run->blocks.insert(run->blocks.end(), block, block + size);
    run->frames += static_cast<int64_t>(n);
    if (n) run->prev_input = inputs[n - 1];
    return ERR_OK;
}

// Without a level nothing is ever stepped, so such a run must not report waiting work.
bool live_run_behind(const LiveRun& run) { return run.level && run.simulated < run.blocks.size(); }

int64_t live_run_simulate(LiveRun* run, int64_t max_steps) {
    if (!run->level) return 0;
    InputBlockCursor cursor{run->blocks.data(), run->blocks.size(), run->simulated, run->simulated_prev};
    InputFrame inputs[INPUT_BLOCK_FRAMES];
    const uint8_t* block = nullptr;
    size_t size = 0;
    size_t n = 0;
    int64_t steps = 0;
    // The budget is looked at only between blocks, which keeps the saved offset on a block
    // boundary: with max_steps 10 and blocks of 8 inputs, 16 steps are taken.
    while (steps < max_steps && input_block_next(&cursor, &block, &size, inputs, &n)) {
        for (size_t i = 0; i < n; ++i) {
            if (bike_run_state(run->state) != RUN_RUNNING) {
                // Inputs after the end: nothing more to step.
                run->overrun = true;
                // Counts the rest as consumed, or live_run_behind would stay true for a bike that
                // can no longer move.
                cursor.at = cursor.size;
                break;
            }
            bike_step(&run->state, run->level->collision, inputs[i], run->options);
            ++steps;
        }
    }
    // Every kept block decoded when it came, so the cursor only stops at
    // the end of one.
    run->simulated = cursor.at;
    run->simulated_prev = cursor.prev;
    return steps;
}

void live_run_dstate(LiveRun* run, uint8_t (&record)[DSTATE_SIZE], uint8_t* prev_input) {
    // No budget: prev_input already stands at the newest kept block, and the state has to catch up
    // to match it.
    live_run_simulate(run, INT64_MAX);
    dstate_write(run->state, record);
    *prev_input = run->prev_input.keys;
}

namespace {

struct ReplayOwner {
    Replay r;
    bool ready = false;
    ~ReplayOwner() {
        if (ready) replay_destroy(&r);
    }
};

}  // namespace

RunVerdict live_run_end(LiveRun* run, uint8_t end_state, int32_t kuski, bool keep_unfinished,
                        std::vector<uint8_t>* rec) {
    RunVerdict v;
    run->active = false;
    bool claimed = (end_state & 3) == RUN_FINISHED;
    if (!claimed && !keep_unfinished) return v;
    if (run->foreign) {
        v.reason = "the run was not ridden on this connection";
        return v;
    }
    if (!run->level) {
        v.reason = "the server does not have the level";
        return v;
    }
    // Must precede the overrun test, since stepping can itself set that flag.
    live_run_simulate(run, INT64_MAX);
    if (run->overrun) {
        v.reason = "its inputs do not match a run that ended there";
        return v;
    }
    const BikeState& s = run->state;
    // The finish has to fall on the last input received. A run that finishes unclaimed passes on
    // and is still reported as finished.
    bool finished = bike_run_state(s) == RUN_FINISHED && s.frame == run->frames;
    if (claimed && !finished) {
        v.reason = "the run does not finish on the server";
        return v;
    }
    // The kept blocks as a .rec file.
    ReplayOwner replay;
    if (replay_init(&replay.r) > 0) {
        v.reason = "the server ran out of memory";
        return v;
    }
    // Set only after a successful init, so the destructor never destroys a replay that was not set
    // up.
    replay.ready = true;
    size_t at = 0;
    while (at < run->blocks.size()) {
        // Blocks are appended in pieces the buffer's slack allows; only the
        // concatenation matters for playing.
        size_t piece = std::min<size_t>(run->blocks.size() - at, REPLAY_INPUT_SLACK);
        if (replay_append_block(&replay.r, run->blocks.data() + at, piece, 0) > 0) {
            v.reason = "the server ran out of memory";
            return v;
        }
        at += piece;
    }
    // The pieces were appended with a frame count of 0, as they may split a block; the total is
    // set here.
    replay.r.frames = run->frames;
    replay_set_header(&replay.r, run->level->ref, kuski, static_cast<int32_t>(bike_run_state(s)), run_result(s),
                      static_cast<int32_t>(run->options));
    rec->resize(REC_HEADER_SIZE + replay.r.input_len);
    Stream out;
    stream_open_memory(&out, rec->data(), rec->size(), 0, STREAM_WRITE);
    if (replay_write(&replay.r, &out) > 0) {
        rec->clear();
        v.reason = "the replay could not be written";
        return v;
    }
    v.finished = finished;
    v.kept = true;
    v.time = run_result(s);
    v.apples = s.apples_taken;
    return v;
}
