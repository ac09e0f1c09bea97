// Level sources: the readable text form of a level that vurix-levelc turns
// into a .lev file. A source is a list of lines, one statement each:
// the names (title, graphics pack, ground and sky textures), ground and
// grass polygons written as vertex lists or made by shape generators (arc,
// hill, wave, circle, rect), the objects and the pictures. The full format is
// described in docs/levels.md.
//
// Coordinates are written with y growing upward, as the program uses them;
// the writer flips them for the file.
#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "base/errors.h"
#include "sim/level_file.h"

struct LevelSourceError {
    int line = 0;         // 1-based line of the statement at fault, 0 for the whole source
    std::string message;  // what is wrong, for "FILE:LINE: message"
};

// Where each polygon and object of the compiled record was written, in the
// record's order, for messages about them after compiling.
struct LevelSourceLines {
    std::vector<int> polygons;
    std::vector<int> objects;
};

// Compiles source text into `level` (which it initialises) and validates it
// as the game would. 0 on success; 5 with `error` filled for a fault in the
// source; 2 out of memory. `lines`, when given, receives the source lines.
ErrorCode level_source_compile(const char* text, size_t size, LevelFile* level, LevelSourceError* error,
                               LevelSourceLines* lines = nullptr);
