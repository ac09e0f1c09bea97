// Writes a level record as a .lev file (version 14, or 6 for the older
// layout) that level_read reads back to the same content: the fixtures, the
// tests and the level compiler produce their files with it.
//
// Objects are written in the record's order (the reader sorts them), and
// coordinates go out as doubles with y flipped back to growing downward;
// values below 2^21 units round-trip exactly. Version 6 has no graphics
// names, grass flags, gravity, animation or pictures, and a 14-byte title.
#pragma once
#include <cstddef>
#include <cstdint>
#include "base/errors.h"
#include "sim/level_file.h"

struct Stream;

// Exact size of the file level_write produces.
uint64_t level_write_size(const LevelFile& level, int version = 14);
// Writes the file to a stream: ERR_OK, ERR_UNSUPPORTED for a version other than 14 or 6,
// ERR_MEMORY out of memory, or the stream's code.
[[nodiscard]] ErrorCode level_write(Stream* stream, const LevelFile& level, int version = 14);
// The same into a new file at path, replaced only once the new one is whole
// (see base/atomic_file.h); on failure *reason, when given, says why.
[[nodiscard]] ErrorCode level_write_file(const char* path, const LevelFile& level, int version = 14,
                           const char** reason = nullptr);
