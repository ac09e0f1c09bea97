/*
 * Plays a replay by decoding its input blocks one at a time and feeding each input to bike_step.
 * Two positions move together: read_pos and play_frame stand at the end of the decoded block,
 * while block_pos and play_state follow the step being played. Seeking restores a stored state, or
 * restarts, and then steps forward through the same replay_step.
 */
#include "sim/playback.h"

#include <algorithm>

#include "base/log.h"
#include "sim/bike.h"
#include "sim/dstate.h"

namespace {

// Takes the next block; false when there is none or it cannot be used.
bool next_block(Replay* replay) {
    // An empty block carries no step; go on to the one after it.
    while (replay->block_pos >= replay->block_len) {
        if (replay->read_pos >= replay->input_len) return false;
        if (replay->input_capacity < replay->read_pos + REPLAY_INPUT_SLACK) {
            log_error("rec buffer overflow");
            return false;
        }
        size_t n = 0;
        size_t used = input_block_decode(replay->block_prev, replay->input_data + replay->read_pos,
                                         replay->input_len - replay->read_pos, replay->block, &n);
        // Refusing zero bytes used also keeps the loop finite, since every further pass moves
        // read_pos on.
        if (used == 0) {
            log_error("Failed to decode rec data");
            replay_clear(replay);
            return false;
        }
        replay->read_pos += used;
        // Counts decoded steps, not played ones: after a first block of 10 inputs it is 10 while
        // the bike is still at step 0.
        replay->play_frame += static_cast<int64_t>(n);
        replay->block_len = n;
        replay->block_pos = 0;
        if (n) replay->block_prev = replay->block[n - 1];
    }
    return true;
}

}  // namespace

bool replay_step(Replay* replay, const LevelCollision& collision) {
    if (replay_run_state(*replay) != 0) return false;
    if (!next_block(replay)) return false;
    bike_step(&replay->play_state, collision, replay->block[replay->block_pos],
              static_cast<uint32_t>(replay->options));
    replay->block_pos += 1;

    // A seek point at every 256th step, taken only on a block boundary so
    // that restoring it resumes exactly at the next block.
    const BikeState& s = replay->play_state;
    // Steps at or before last_seek_frame are skipped, so replaying a stretch adds no second point
    // there. If a block runs across step 512, that point is left out and step 768 is the next
    // candidate.
    if (s.frame > replay->last_seek_frame && (s.frame & 255) == 0 && (s.flags & 3) == 0 &&
        replay->block_pos == replay->block_len && replay->play_frame == s.frame) {
        uint8_t record[REPLAY_DSTATE_SLACK];
        dstate_write(s, record);
        // A failed append has logged "failed to append dstate to rec"; the
        // replay plays on without the snapshot.
        (void)replay_append_dstate(replay, record, replay->block_prev);
    }
    return true;
}

// Leaves last_seek_frame alone along with the seek points, so the two still agree. block_prev must
// be cleared because the first block is decoded against an empty input.
void replay_restart(Replay* replay, const LevelCollision& collision) {
    replay->play_frame = 0;
    replay->read_pos = 0;
    bike_init(&replay->play_state, collision);
    replay->block_prev = InputFrame{};
    replay->block_len = 0;
    replay->block_pos = 0;
}

void replay_seek(Replay* replay, const LevelCollision& collision, int64_t target) {
    target = std::min(target, replay->frames);

    const SeekPoint* begin = replay->seek_index.begin();
    const SeekPoint* end = replay->seek_index.end();
    // The search needs the points in frame order. With points at 256, 512 and 768, a target of 600
    // finds 768 as the first one past it, so play resumes from 512 and runs 88 steps.
    const SeekPoint* after =
        std::upper_bound(begin, end, target, [](int64_t t, const SeekPoint& p) { return t < p.frame; });
    const SeekPoint* point = after == begin ? nullptr : after - 1;
    if (point) {
        uint64_t input_pos = static_cast<uint64_t>(point->input_pos);
        uint64_t dstate_pos = static_cast<uint64_t>(point->dstate_pos);
        // The signed positions are checked for being negative before their unsigned copies count.
        // A point that fails any test is dropped and the seek starts from step 0.
        bool usable = point->frame < replay->frames && point->input_pos >= 0 &&
                      input_pos < replay->input_len && point->dstate_pos >= 0 &&
                      dstate_pos < replay->dstate_len && dstate_pos + DSTATE_SIZE <= replay->dstate_len &&
                      dstate_pos + REPLAY_DSTATE_SLACK <= replay->dstate_capacity;
        if (!usable) point = nullptr;
    }

    replay->block_len = 0;
    replay->block_pos = 0;
    if (point) {
        replay->play_frame = point->frame;
        replay->read_pos = static_cast<uint64_t>(point->input_pos);
        replay->block_prev = point->prev_input;
        dstate_read(&replay->play_state, replay->dstate_data + point->dstate_pos);
    } else {
        replay_restart(replay, collision);
    }
    // Ends early when a step fails, so the state can stop short of target. point is not used from
    // here on, since stepping may add seek points.
    while (replay->play_state.frame < target && replay_step(replay, collision)) {
    }
}

void replay_to_end(Replay* replay, const LevelCollision& collision) {
    if (replay->frames == 0) return;
    replay_seek(replay, collision, replay->frames);
}
