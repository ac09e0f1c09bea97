// Levels built in memory for the scene tests: rectangles and polygons from
// float corners, with pictures and objects added on demand.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "sim/level_file.h"

namespace scene_test {

// Owns one in-memory level for a test: the constructor initialises it, the adders append to it and
// the destructor frees it. Copying is deleted because two owners would free the same level.
// Coordinates arrive as doubles and go through vec2_from_doubles before they are stored. A result
// above zero counts as failure, and the ASSERT in an adder returns from that adder only, so the
// calling test runs on.
struct Level {
    LevelFile level;
    Level() { EXPECT_LE(level_init(&level), 0); }
    ~Level() { level_free(&level); }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    void polygon(std::initializer_list<std::pair<double, double>> points, bool grass = false) {
        std::vector<FixedVec2> v;
        for (auto [x, y] : points) v.push_back(vec2_from_doubles(x, y));
        ASSERT_LE(level_add_polygon(&level, grass ? 1 : 0, v.data(), v.size()), 0);
    }
    void rect(double x0, double y0, double x1, double y1, bool grass = false) {
        // Corners follow the outline, so swapping x0 with x1 reverses the winding.
        polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, grass);
    }
    void picture(const char* name, double x, double y, int32_t distance, int32_t clipping,
                 const char* texture = "", const char* mask = "") {
        LevelPicture p;
        std::memcpy(p.name, name, strnlen(name, sizeof p.name));
        std::memcpy(p.texture, texture, strnlen(texture, sizeof p.texture));
        std::memcpy(p.mask, mask, strnlen(mask, sizeof p.mask));
        p.pos = vec2_from_doubles(x, y);
        p.distance = distance;
        p.clipping = clipping;
        ASSERT_LE(level_add_picture(&level, p), 0);
    }
    void object(uint8_t type, double x, double y, uint8_t animation = 0) {
        ASSERT_LE(level_add_object(&level, vec2_from_doubles(x, y), type, 0, animation), 0);
    }
};

}  // namespace scene_test
