// Writes that cannot tear: the new bytes go to a temporary file beside the
// destination, are flushed to disk, and only then is the temporary renamed
// over the destination (and the folder flushed, so the new name survives a
// power cut). A failure or a kill at any moment leaves either the old file
// or the complete new one, never a fragment.
//
//     AtomicFile f;
//     if (atomic_file_open(&f, path) > 0) ...report atomic_file_reason(f)...
//     ErrorCode w = write_things(&f.stream);
//     w = atomic_file_finish(&f, w);   // commits when w <= 0, else discards
//
// Temporaries are named "<destination>.<pid>.<6 characters>.tmp"; one left
// by a killed process is removed by atomic_file_sweep at the next start.
#pragma once
#include "base/errors.h"
#include "base/files.h"
#include "base/stream.h"

struct AtomicFile {
    char path[PATH_SIZE] = {};
    char temp[3 * PATH_SIZE + 32] = {};  // the system's own spelling of the name (UTF-8)
    Stream stream;        // writes go here, into the temporary
    int os_error = 0;     // errno of the first failure, 0 when none
    bool open = false;
};

// Creates the temporary; on failure nothing is left and os_error says why.
// ERR_NAME for a path too long, ERR_IO when the temporary cannot be made.
// permissions are those of the new file before the umask (0600 for a file
// that may hold a password).
[[nodiscard]] ErrorCode atomic_file_open(AtomicFile* file, const char* path, unsigned permissions = 0666);
// written is the result of the caller's writes. When it is a failure, or
// flushing, syncing or renaming fails, the temporary is removed and the old
// file stays; the result is then written (when above 0) or ERR_IO.
[[nodiscard]] ErrorCode atomic_file_finish(AtomicFile* file, ErrorCode written);
// Drops the temporary without touching the destination.
void atomic_file_abort(AtomicFile* file);
// Why the last open or finish failed, as the operating system says it
// ("No space left on device", "Read-only file system", "Permission denied").
const char* atomic_file_reason(const AtomicFile& file);

// Removes the temporaries in directory whose writing process is gone.
// Returns how many were removed.
int atomic_file_sweep(const char* directory);
// True for a name of the temporaries' form (any process).
bool atomic_file_is_temporary(const char* name);

// A whole file written like write_whole_file (files.h), through a temporary
// file in the destination's folder that is flushed to disk and renamed over
// path only once every byte is written: a failure or a kill midway leaves
// the old file (or none) and no torn copy. Reports like write_whole_file with
// the operating system's reason after the path ("...: No space left on
// device"); ERR_IO on failure, ERR_NAME for a path too long.
[[nodiscard]] ErrorCode write_whole_file_atomic(const char* path, const void* data, uint64_t length);
