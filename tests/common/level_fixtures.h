// Fixture levels built in memory, for the level, collision and bike tests.
// Each fixture is a source record (objects in "file" order, unvalidated);
// fixture_bytes writes it as a version-14 .lev, fixture_load reads those
// bytes back exactly as the game loads a level file.
//
// Each ground polygon encloses the air (counter-clockwise, so segment normals
// point into it). A start at height 0.4 rests the wheels (radius 0.4) on the
// floor.
//
//   flat:  rectangle from x = -50 to 50, floor y = 0, ceiling y = 20;
//          start (0, 0.4), apple (10, 0.5), flower (40, 0.5).
//   hilly: floor from x = -40 to 120, flat except four smooth hills of
//          height 2.4 between x = 5 and 105 (y = 1.2 (1 - cos), built with
//          fixed_cos so the geometry is the same everywhere), ceiling y = 30;
//          a grass edge over the first hill; start (0, 0.4); apples at
//          (-20, 1), (55, 4) with gravity up and (110, 1); a killer over the
//          third hilltop (67.5, 3); flower (115, 1); one picture.
//   tiny:  the smallest playable level: a triangle (0,0) (4,0) (2,3) with a
//          degenerate edge (vertex (4,0) twice), start (1, 0.4), flower
//          (2, 1.5), no apples, title "tiny".
#pragma once
#include <cstdint>
#include <vector>
#include "base/errors.h"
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
