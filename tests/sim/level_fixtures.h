// Fixture levels built in memory, for the level, collision and bike tests.
// Each fixture is a source record (objects in "file" order, unvalidated);
// fixture_bytes writes it as a version-14 .lev, fixture_load reads those
// bytes back exactly as the game loads a level file.
//
//   flat:  one ground polygon whose top edge is y = 0 from x = -50 to 50,
//          start (0, 0.8), flower (40, 0.5), one apple (10, 0.5).
//   hilly: ground from x = -40 to 120 with sine-like hills (|y| < 3) on its
//          top edge, a grass edge over the first hill, three apples (one
//          with gravity up), a killer on a hilltop, a flower at the far end,
//          start resting on the ground at x = 0.
//   tiny:  the smallest playable level: a triangle and a degenerate edge
//          (two equal vertices), start, flower, no apples, title "tiny".
#pragma once
#include <cstdint>
#include <vector>
#include "app/errors.h"
#include "sim/collision.h"
#include "sim/level_file.h"

enum class Fixture { flat, hilly, tiny };

// The source record of a fixture (call level_free when done).
ErrorCode fixture_build(Fixture which, LevelFile* source);
// The fixture as .lev bytes (version 14, or 6 where the fixture allows it).
std::vector<uint8_t> fixture_bytes(Fixture which, int version = 14);
// Reads the fixture's bytes through level_load and builds its collision data.
ErrorCode fixture_load(Fixture which, LevelFile* level, LevelCollision* collision);
// Writes the fixture's .lev bytes to a file.
ErrorCode fixture_write_file(Fixture which, const char* path);
const char* fixture_name(Fixture which);  // "flat", "hilly", "tiny"

// Owns a loaded fixture for the length of a test.
struct LoadedFixture {
    LevelFile level;
    LevelCollision collision;
    ErrorCode result;
    explicit LoadedFixture(Fixture which) { result = fixture_load(which, &level, &collision); }
    ~LoadedFixture();
    LoadedFixture(const LoadedFixture&) = delete;
    LoadedFixture& operator=(const LoadedFixture&) = delete;
};
