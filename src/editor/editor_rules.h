// The rules a level must keep to be saved, checked on the record being
// edited: the reader's size limits and object rules (sim/level_file.h), the
// ground polygons that must not cross (sim/polygon_check.h), and what a file
// must hold for the level to read back as it was written. Each fault comes
// with its message and the point on the map where it is, so the editor can
// show it there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "base/fixed.h"
#include "sim/level_file.h"

enum LevelFaultKind : uint8_t {
    FAULT_LIMIT,          // polygons, vertices, objects or pictures over the limit
    FAULT_CROSSING,       // ground edges cross
    FAULT_NO_START,
    FAULT_EXTRA_START,
    FAULT_NO_FLOWER,
    FAULT_APPLES,         // more apples than LEVEL_APPLE_LIMIT
    FAULT_SMALL_POLYGON,  // fewer than three vertices
    FAULT_FAR_POINT,      // beyond EDIT_COORDINATE_LIMIT
};

// Coordinates up to this size (2^21 units) go through the file's doubles
// and back without changing.
constexpr int64_t EDIT_COORDINATE_LIMIT = int64_t{1} << 21;

struct LevelFault {
    LevelFaultKind kind = FAULT_LIMIT;
    char message[96] = {};
    FixedVec2 pos{};
};

// At most `limit` faults: limits, crossings, objects, small polygons, far
// points, in that order. None when the level can be saved.
std::vector<LevelFault> level_faults(const LevelFile& level, size_t limit);
