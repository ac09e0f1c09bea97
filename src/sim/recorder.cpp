#include "sim/recorder.h"

#include "sim/dstate.h"

// An unfinished run with 3 apples gives 2147483644. The cap on finished runs lies 257 below
// 2147483647, so the two ranges stay apart for up to 256 apples.
int32_t run_result(const BikeState& live) {
    if (bike_run_state(live) == RUN_FINISHED)
        return live.frame > RUN_RESULT_MAX_TIME ? RUN_RESULT_MAX_TIME : static_cast<int32_t>(live.frame);
    return static_cast<int32_t>(REPLAY_NO_RESULT - static_cast<int64_t>(live.apples_taken));
}

void recorder_start(Recorder* rec, Replay* replay) {
    rec->count = 0;
    rec->prev_input = InputFrame{};
    replay_clear(replay);
}

void recorder_push(Recorder* rec, Replay* replay, InputFrame input, const BikeState& live,
                   const RecorderSink* sink) {
    rec->block[rec->count++] = input;
    if (rec->count == INPUT_BLOCK_FRAMES) recorder_flush(rec, replay, live, sink);
}

void recorder_flush(Recorder* rec, Replay* replay, const BikeState& live, const RecorderSink* sink) {
    if (rec->count == 0) return;
    uint8_t bytes[INPUT_BLOCK_MAX_BYTES];
    size_t size = input_block_encode(rec->prev_input, rec->block, rec->count, bytes);
    rec->prev_input = rec->block[rec->count - 1];
    // Appends log their own failure; a seek point after a lost block would
    // point at the wrong inputs, so it is only taken when the block went in.
    if (replay_append_block(replay, bytes, size, rec->count) <= 0 && bike_run_state(live) == RUN_RUNNING &&
        (live.frame & 255) == 0) {
        uint8_t record[DSTATE_SIZE];
        dstate_write(live, record);
        // A failed append logs "failed to append dstate to rec"; the run
        // records on without the snapshot.
        (void)replay_append_dstate(replay, record, rec->prev_input);
    }
    rec->count = 0;
    if (sink && sink->block) sink->block(sink->user, bytes, size);
}

void recorder_finish(Recorder* rec, Replay* replay, const BikeState& live, const LevelRef& level,
                     int32_t kuski, uint32_t options, const RecorderSink* sink) {
    recorder_flush(rec, replay, live, sink);
    replay_set_header(replay, level, kuski, static_cast<int32_t>(bike_run_state(live)), run_result(live),
                      static_cast<int32_t>(options));
}
