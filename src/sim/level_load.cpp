// Finding level files by reference or path, loading them and checking their
// identity.
#include "sim/level_load.h"

#include <cstdio>
#include <cstring>

#include "base/console_out.h"
#include "base/files.h"
#include "base/resources.h"
#include "base/stream.h"
#include "base/strings.h"
#include "sim/collision.h"
#include "sim/level_file.h"
#include "sim/level_names.h"

namespace {

// The base name of a path: after the last slash or backslash, without its
// extension, at most 15 characters.
void base_name_of(char (&out)[LEVEL_NAME_SIZE], const char* path) {
    // The path is const, so the work is done on a copy. That copy is path-sized so that the
    // extension comes off before the name is shortened to fit out; "lev/track.lev" gives "track".
    char name[PATH_SIZE];
    copy_bounded(name, path_file_name(path));
    path_cut_extension(name);
    copy_bounded(out, name);
}

ErrorCode load_from_file(LevelCollision* collision, LevelFile* level, const char* path) {
    Stream stream;
    if (stream_open(&stream, path, STREAM_READ) > 0) {
        console_error("Failed to open file: \"%s\"%s", path, file_open_note(path));
        return ERR_GENERAL;
    }
    // The result is held in e so that the stream is closed on success and failure alike.
    ErrorCode e = level_load(collision, level, &stream, path);
    stream_close(&stream);
    return e;
}

}  // namespace

// Reading comes first because the collision data is built from the filled record. If only the
// build fails, level has already been read, so callers must go by the return code and not by the
// record's contents.
ErrorCode level_load(LevelCollision* collision, LevelFile* level, Stream* stream, const char* path) {
    LevelReadFailure why;
    ErrorCode e = level_read(level, stream, &why);
    if (e > 0) {
        // Only the four count limits have a message here; for other codes the pointer is null and
        // the reader's own reason, if it left one, is printed with the path.
        if (const char* limit = level_limit_message(e)) {
            console_error("%s", limit);
        } else if (why.text[0]) {
            console_error("Failed to read level: \"%s\": %s", path, why.text);
        } else {
            console_error("Failed to read level: \"%s\"", path);
        }
        return ERR_GENERAL;
    }
    if (collision_build(collision, *level, INT64_MAX) > 0) {
        console_error("Failed to build level data for level: \"%s\"", path);
        return ERR_GENERAL;
    }
    return ERR_OK;
}

// Every source other than offline resolves to extdir. The name goes into the path as given, so
// callers pass it through level_name_allowed first.
void level_source_path(char (&path)[256], const LevelDirs& dirs, int source, const char* name) {
    const char* directory = source == LEVEL_SOURCE_OFFLINE ? dirs.offlinedir : dirs.extdir;
    char file[PATH_SIZE];
    std::snprintf(file, sizeof file, "%s.lev", name);
    path_join(path, directory, file, "");
}

ErrorCode level_load_by_ref(LevelCollision* collision, LevelFile* level, const LevelRef& ref, int source,
                            const LevelDirs& dirs, char (&base_name)[LEVEL_NAME_SIZE], int* source_used) {
    char name[LEVEL_NAME_SIZE];
    copy_bounded(name, ref.name);
    // Names come from replays, the network and the command line: one that
    // is not a plain level name ("../../x") never becomes part of a path.
    if (!level_name_allowed(name)) {
        console_error("Invalid level name: \"%s\"", name);
        return ERR_NAME;
    }
    char path[PATH_SIZE];
    // AUTO is settled here, so the code below and *source_used see a concrete source. An internal
    // name counts only with its matching identity: "QWQUU001" with identity 0 is looked for on
    // disk.
    if (source == LEVEL_SOURCE_AUTO) {
        if (level_is_internal(ref)) {
            source = LEVEL_SOURCE_INTERNAL;
        } else {
            level_source_path(path, dirs, LEVEL_SOURCE_EXTERNAL, name);
            // The external directory wins when both hold the file. When neither does, the source
            // becomes offline and the existence test below returns ERR_NOT_FOUND.
            source = file_exists(path) ? LEVEL_SOURCE_EXTERNAL : LEVEL_SOURCE_OFFLINE;
        }
    }
    ErrorCode e;
    if (source == LEVEL_SOURCE_INTERNAL) {
        std::snprintf(path, sizeof path, "%s.lev", name);
        Stream stream;
        // A null opener is treated as a missing resource.
        e = dirs.open_resource ? dirs.open_resource(&stream, path) : ERR_NOT_FOUND;
        if (e > 0) {
            console_error("Failed to open file: \"%s\"", path);
            return e == ERR_NOT_FOUND ? ERR_NOT_FOUND : ERR_GENERAL;
        }
        e = level_load(collision, level, &stream, path);
        stream_close(&stream);
    } else if (source == LEVEL_SOURCE_EXTERNAL || source == LEVEL_SOURCE_OFFLINE) {
        level_source_path(path, dirs, source, name);
        // Tested before opening, because load_from_file would turn a missing file into ERR_GENERAL
        // and the caller could no longer tell that a download might help.
        if (!file_exists(path)) return ERR_NOT_FOUND;
        e = load_from_file(collision, level, path);
    } else {
        return ERR_GENERAL;
    }
    if (e > 0) return e;
    // The identity is known only once the content is read, so a mismatch leaves level and
    // collision filled while base_name and *source_used stay untouched.
    if (ref.identity != 0 && ref.identity != level->identity) {
        console_error("Level hash mismatch for level: \"%s\"", path);
        return ERR_GENERAL;
    }
    if (source == LEVEL_SOURCE_INTERNAL) {
        copy_bounded(base_name, name);
    } else {
        // The file was found under exactly this path, and the file systems we
        // run on keep letter case, so the path as built is the file system's
        // own spelling of the name.
        base_name_of(base_name, path);
    }
    if (source_used) *source_used = source;
    return ERR_OK;
}

// The path is used as given, with neither a name check nor an identity check.
ErrorCode level_load_by_path(LevelCollision* collision, LevelFile* level, const char* path,
                             char (&base_name)[LEVEL_NAME_SIZE]) {
    TRY(load_from_file(collision, level, path));
    base_name_of(base_name, path);
    return ERR_OK;
}

// Identity 0 is no wildcard here, unlike in level_load_by_ref: the content must match exactly
// before anything is deleted.
ErrorCode level_remove_offline_copy(const LevelRef& ref, const LevelDirs& dirs) {
    char name[LEVEL_NAME_SIZE];
    copy_bounded(name, ref.name);
    if (!level_name_allowed(name)) return ERR_NAME;
    char path[PATH_SIZE];
    level_source_path(path, dirs, LEVEL_SOURCE_OFFLINE, name);
    if (!file_exists(path)) return ERR_NOT_FOUND;
    Stream stream;
    if (stream_open(&stream, path, STREAM_READ) > 0) return ERR_NOT_FOUND;
    LevelFile scratch;
    ErrorCode e = level_read(&scratch, &stream);
    // Closed before the removal below, since some systems refuse to delete an open file.
    stream_close(&stream);
    bool same = e <= 0 && scratch.identity == ref.identity;
    // Runs after a failed read too, which level_free allows; the identity has been compared by
    // then.
    level_free(&scratch);
    if (!same) return ERR_NOT_FOUND;
    return remove_file(path) > 0 ? ERR_IO : ERR_OK;
}
