/*
 * Stores a run's time first and lets the store's answer decide whether the replay file is written
 * too.
 */
#include "times/personal_best.h"

#include <cstdio>
#include <cstring>

#include "base/console_out.h"
#include "base/program_dirs.h"
#include "sim/rec_file.h"

void pb_replay_path(char (&path)[PATH_SIZE], const char* recdir, const LevelRef& level) {
    char folder[PATH_SIZE];
    path_join(folder, recdir, PB_REPLAY_FOLDER, "");
    // One byte longer than the level name and zeroed, so a name that fills its field still ends in
    // a terminator.
    char name[LEVEL_NAME_SIZE + 1] = {};
    std::memcpy(name, level.name, LEVEL_NAME_SIZE);
    path_join(path, folder, name, ".rec");
}

ErrorCode pb_save_replay(const Replay& run, const char* path) {
    char folder[PATH_SIZE];
    std::snprintf(folder, sizeof folder, "%s", path);
    path_cut_to_directory(folder);
    // A bare file name leaves no folder part, and then nothing has to be made.
    if (folder[0] && make_directories(folder) > 0) {
        console_error("Failed to make the folder \"%s\"", folder);
        return ERR_IO;
    }
    return replay_save_file(&run, path);
}

ErrorCode pb_record_run(TimeStore* store, const Replay& run, const char* rider, const char* recdir, uint32_t date,
                        TimeAdded* added) {
    TimeAdded local;
    if (!added) added = &local;
    TRY(time_store_add(store, run.level, rider, run.result, date, added));
    // An equal time is no new best, so the earlier replay stays.
    if (!added->personal_best) return ERR_OK;
    char path[PATH_SIZE];
    pb_replay_path(path, recdir, run.level);
    // A failed save has said why; the time stays stored.
    (void)pb_save_replay(run, path);
    return ERR_OK;
}
