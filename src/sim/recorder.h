// Recording a live run into a Replay: inputs gather in a block of up to 256,
// each full block is encoded and appended (with a dstate seek point on every
// 256th step of a running bike), and the end of the run flushes the rest and
// sets the header. The game controller and the record tool share it, so a
// recorded file is the same whoever drove the run.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/bike.h"
#include "sim/input_block.h"
#include "sim/level_file.h"
#include "sim/replay.h"

// Receives every encoded block as it is appended (the online inputs event).
struct RecorderSink {
    void* user;
    void (*block)(void* user, const uint8_t* bytes, size_t size);
};

struct Recorder {
    InputFrame block[INPUT_BLOCK_FRAMES];
    size_t count = 0;         // inputs in block, not yet in the replay
    InputFrame prev_input;    // the last input written before them
};

// The run result: the step count for a finished run (capped so that it never
// reads as an apple count), else 2147483647 minus the apples taken.
constexpr int32_t RUN_RESULT_MAX_TIME = 2147483390;
int32_t run_result(const BikeState& live);

// Empties the block and clears the replay for a new recording.
void recorder_start(Recorder* rec, Replay* replay);
// Adds the input of the step just taken (live is the state after it); a full
// block is flushed.
void recorder_push(Recorder* rec, Replay* replay, InputFrame input, const BikeState& live,
                   const RecorderSink* sink);
// Encodes and appends the gathered inputs (nothing when there are none).
void recorder_flush(Recorder* rec, Replay* replay, const BikeState& live, const RecorderSink* sink);
// The end of the run: flushes what is left and sets the replay's header.
void recorder_finish(Recorder* rec, Replay* replay, const BikeState& live, const LevelRef& level,
                     int32_t kuski, uint32_t options, const RecorderSink* sink);
