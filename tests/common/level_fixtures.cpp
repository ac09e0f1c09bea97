/*
 * Builds three small levels in memory and passes them through the game's own writer and reader. A
 * builder fills the source record piece by piece, and TRY hands back the first error.
 * fixture_build picks the builder, fixture_bytes serializes its record, and fixture_load reads
 * those bytes back, so a loaded fixture has been through both directions of the format. Codes
 * above zero are failures throughout.
 */
#include "level_fixtures.h"

#include <cstring>

#include "base/stream.h"
#include "base/strings.h"
#include "sim/level_load.h"
#include "sim/level_write.h"

namespace {

FixedVec2 at(double x, double y) { return FixedVec2{fixed_from_double(x), fixed_from_double(y)}; }

void names(LevelFile* l, const char* title, uint32_t level_id) {
    copy_bounded(l->title, title);
    copy_bounded(l->lgr_name, "default");
    copy_bounded(l->ground_name, "ground");
    copy_bounded(l->sky_name, "sky");
    l->level_id = level_id;
}

ErrorCode build_flat(LevelFile* l) {
    names(l, "Flat fixture", 1001);
    const FixedVec2 box[] = {at(-50, 0), at(50, 0), at(50, 20), at(-50, 20)};
    TRY(level_add_polygon(l, 0, box, 4));
    TRY(level_add_object(l, at(0, 0.4), OBJECT_START));
    TRY(level_add_object(l, at(10, 0.5), OBJECT_APPLE));
    TRY(level_add_object(l, at(40, 0.5), OBJECT_FLOWER));
    return ERR_OK;
}

// Height of the hilly floor at x (a multiple of 0.5 in [5, 105]).
Fixed hill_height(Fixed x) {
    const Fixed wavelength = fixed_int(25);
    // The angle makes one full turn for each 25 units from x = 5. At x = 17.5 it is pi, the cosine
    // is -1, and the height is 1.2 * 2 = 2.4, the top of the first hill; at x = 30 it is back to
    // 0.
    Fixed angle = fixed_mul(FIXED_TWO_PI, fixed_div(x - fixed_int(5), wavelength));
    return fixed_mul(fixed_raw(5153960755), FIXED_ONE - fixed_cos(angle));  // 1.2
}

ErrorCode build_hilly(LevelFile* l) {
    names(l, "Hilly fixture", 1002);
    // Exactly full: one left corner, 201 samples at half-unit steps, and three closing corners. A
    // finer step needs a larger array.
    FixedVec2 floor[205];
    size_t n = 0;
    floor[n++] = at(-40, 0);
    for (int i = 0; i <= 200; ++i) {
        Fixed x = fixed_int(5) + fixed_raw(static_cast<int64_t>(i) * FIXED_HALF.raw);
        floor[n++] = FixedVec2{x, hill_height(x)};
    }
    floor[n++] = at(120, 0);
    floor[n++] = at(120, 30);
    floor[n++] = at(-40, 30);
    TRY(level_add_polygon(l, 0, floor, n));

    // Grass over the first hill: its upper edge follows the hill.
    FixedVec2 grass[28];
    // Fills all 28 places: 26 points for x = 5 to 30 and the two lower corners.
    size_t g = 0;
    for (int x = 5; x <= 30; ++x) {
        Fixed fx = fixed_int(x);
        grass[g++] = FixedVec2{fx, hill_height(fx) + fixed_raw(214748364)};  // +0.05
    }
    // The lower edge runs at y = -1, below the floor, and closes the shape from right to left.
    grass[g++] = at(30, -1);
    grass[g++] = at(5, -1);
    TRY(level_add_polygon(l, 1, grass, g));

    TRY(level_add_object(l, at(0, 0.4), OBJECT_START));
    TRY(level_add_object(l, at(-20, 1), OBJECT_APPLE));
    TRY(level_add_object(l, at(55, 4), OBJECT_APPLE, GRAVITY_UP));
    TRY(level_add_object(l, at(67.5, 3), OBJECT_KILLER, 0, 3));
    TRY(level_add_object(l, at(110, 1), OBJECT_APPLE));
    TRY(level_add_object(l, at(115, 1), OBJECT_FLOWER));

    LevelPicture bush;
    std::memcpy(bush.name, "bush", 4);
    bush.pos = at(30, 2);
    bush.distance = 500;
    bush.clipping = 0;
    TRY(level_add_picture(l, bush));
    return ERR_OK;
}

ErrorCode build_tiny(LevelFile* l) {
    names(l, "tiny", 1003);
    const FixedVec2 triangle[] = {at(0, 0), at(4, 0), at(4, 0), at(2, 3)};
    TRY(level_add_polygon(l, 0, triangle, 4));
    TRY(level_add_object(l, at(2, 1.5), OBJECT_FLOWER));
    TRY(level_add_object(l, at(1, 0.4), OBJECT_START));
    return ERR_OK;
}

}  // namespace

const char* fixture_name(Fixture which) {
    switch (which) {
    case Fixture::flat: return "flat";
    case Fixture::hilly: return "hilly";
    case Fixture::tiny: return "tiny";
    }
    return "?";
}

ErrorCode fixture_build(Fixture which, LevelFile* source) {
    level_free(source);
    TRY(level_init(source));
    // Stays an error when no case matches, so an unknown value is not reported as built.
    ErrorCode e = ERR_GENERAL;
    switch (which) {
    case Fixture::flat: e = build_flat(source); break;
    case Fixture::hilly: e = build_hilly(source); break;
    case Fixture::tiny: e = build_tiny(source); break;
    }
    return e;
}

std::vector<uint8_t> fixture_bytes(Fixture which, int version) {
    LevelFile source;
    std::vector<uint8_t> bytes;
    if (fixture_build(which, &source) <= 0) {
        // The buffer gets its full size before the stream opens on it, because the stream is
        // handed this fixed block of memory.
        bytes.resize(level_write_size(source, version));
        Stream s;
        stream_open_memory(&s, bytes.data(), bytes.size(), 0, STREAM_WRITE);
        // Failure is reported as an empty vector, which fixture_load turns into ERR_GENERAL.
        if (level_write(&s, source, version) > 0) bytes.clear();
    }
    level_free(&source);
    return bytes;
}

ErrorCode fixture_load(Fixture which, LevelFile* level, LevelCollision* collision) {
    std::vector<uint8_t> bytes = fixture_bytes(which);
    if (bytes.empty()) return ERR_GENERAL;
    Stream s;
    stream_open_memory(&s, bytes.data(), bytes.size(), bytes.size(), STREAM_READ);
    return level_load(collision, level, &s, fixture_name(which));
}

ErrorCode fixture_write_file(Fixture which, const char* path) {
    LevelFile source;
    ErrorCode e = fixture_build(which, &source);
    if (e <= 0) e = level_write_file(path, source);
    level_free(&source);
    return e;
}

// Runs after a failed load too, since the constructor keeps the error in result; tests check that
// first.
LoadedFixture::~LoadedFixture() {
    collision_release(&collision);
    level_free(&level);
}
