// Replay playback: a Replay advances by running bike_step on its recorded
// inputs, restarts, jumps to its end and seeks to any step through the seek
// points that playing forward leaves behind (a dstate every 256 steps).
// Also the live simulation of spied online players (sim/spy.h).
#pragma once
#include <cstdint>

#include "sim/replay.h"

struct LevelCollision;

// One step; false when the replay cannot go on (its bike died or finished,
// its inputs ran out, or its data is damaged).
bool replay_step(Replay* replay, const LevelCollision& collision);
// Back to step 0; seek points stay.
void replay_restart(Replay* replay, const LevelCollision& collision);
// To the first state whose frame is at least target (capped at frames).
void replay_seek(Replay* replay, const LevelCollision& collision, int64_t target);
// To the end; an empty replay is left alone.
void replay_to_end(Replay* replay, const LevelCollision& collision);

inline int replay_run_state(const Replay& r) { return static_cast<int>(r.play_state.flags & 3); }
inline int64_t replay_frame(const Replay& r) { return r.play_state.frame; }
