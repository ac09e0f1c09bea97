// Loading levels: a level read and its collision data built (sim/collision.h)
// in one step, and finding level files by reference in the external, offline
// or internal source, or by a path.
#pragma once
#include "base/errors.h"
#include "base/resources.h"
#include "base/stream.h"
#include "sim/level_file.h"

struct LevelCollision;

// level_read, then the collision build, reporting failures on the console
// with `path`; returns ERR_GENERAL for any failure.
[[nodiscard]] ErrorCode level_load(LevelCollision* collision, LevelFile* level, Stream* stream, const char* path);

// Where level files live. The console binds the directories to the cvars
// `extdir` and `offlinedir`; internal levels come from "res/" or, through
// `open_resource` (the resource registry's opener: ERR_NOT_FOUND when missing), from the
// archive. Tests may install their own opener.
struct LevelDirs {
    char extdir[256] = "lev";
    char offlinedir[256] = "lev/offline";
    ErrorCode (*open_resource)(Stream* stream, const char* name) = resource_open;
};

// Finds the file for ref.name in `source` (AUTO picks one), loads it and
// checks the identity. ERR_NOT_FOUND when the file is missing (callers may download it);
// otherwise ERR_OK or ERR_GENERAL after a console message. On success base_name receives the
// file's base name (at most 15 characters) and *source_used the source.
[[nodiscard]] ErrorCode level_load_by_ref(LevelCollision* collision, LevelFile* level, const LevelRef& ref,
                            int source, const LevelDirs& dirs, char (&base_name)[LEVEL_NAME_SIZE],
                            int* source_used);
// Loads a level file named by a path (the command line); base_name as above.
[[nodiscard]] ErrorCode level_load_by_path(LevelCollision* collision, LevelFile* level, const char* path,
                             char (&base_name)[LEVEL_NAME_SIZE]);
// Builds the path of ref's file in an external or offline source.
void level_source_path(char (&path)[256], const LevelDirs& dirs, int source, const char* name);
// Deletes the offline copy of a level when its identity equals ref's.
// ERR_OK deleted (the caller refreshes the offline list), ERR_NOT_FOUND nothing to delete,
// ERR_IO the file could not be removed.
[[nodiscard]] ErrorCode level_remove_offline_copy(const LevelRef& ref, const LevelDirs& dirs);
