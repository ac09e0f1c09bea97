/*
 * Loads a whole level file into memory, parses it into the caller's level, and reports either
 * failure as one line on standard error.
 */
#include "level_read.h"

#include <cstdio>

#include "base/files.h"
#include "sim/level_file.h"

bool levelkit_read(const char* tool, const char* path, LevelFile* level) {
    uint64_t size = 0;
    void* data = read_whole_file(path, &size);
    if (!data) {
        std::fprintf(stderr, "%s: cannot read \"%s\"\n", tool, path);
        return false;
    }
    const ErrorCode e = level_read_memory(level, data, size);
    // Freed before the result is looked at.
    free_whole_file(data);
    if (e > 0) {
        std::fprintf(stderr, "%s: \"%s\" is not a playable level (%d)\n", tool, path, e);
        return false;
    }
    return true;
}
