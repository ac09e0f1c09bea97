// What a finished run leaves behind: its time in the store, and when it beat
// the rider's own best, its replay as that level's personal-best replay in a
// folder of its own under the replay folder ("rec/pb/QWQUU001.rec"), saved
// as every replay is, through a temporary file, so that a kill leaves the old
// one or the new one.
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "base/files.h"
#include "sim/replay.h"
#include "times/time_store.h"

constexpr const char* PB_REPLAY_FOLDER = "pb";

// recdir + "/pb/" + the level's name + ".rec".
void pb_replay_path(char (&path)[PATH_SIZE], const char* recdir, const LevelRef& level);

// Adds the finished `run` (its header names the level and holds the result)
// for `rider` at `date`; on a new personal best its replay replaces the
// level's personal-best replay. The store's code; a replay that cannot be
// written is reported on the console and leaves the time stored.
[[nodiscard]] ErrorCode pb_record_run(TimeStore* store, const Replay& run, const char* rider, const char* recdir, uint32_t date,
                        TimeAdded* added);

// Saves the replay to path, making its folder first; reported on the console.
[[nodiscard]] ErrorCode pb_save_replay(const Replay& run, const char* path);
