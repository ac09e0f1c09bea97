// The internal levels' grass follows their floors: every grass polygon's
// line, walked along the chain without the polygon's longest edge, must run
// along its upper side. A rectangle whose top and bottom are equally long
// would be walked along its bottom (the first longest edge is the top), and
// the grass would then hang inside the ground below the floor.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "render/grass_line.h"
#include "sim/collision.h"
#include "sim/level_file.h"
#include "sim/level_load.h"

namespace {

bool on_line(const GrassLine& line, FixedVec2 v) {
    for (uint32_t i = 0; i < line.point_count; ++i) {
        if (line.points[i].x == v.x && line.points[i].y == v.y) return true;
    }
    return false;
}

// The mean height of the line's inner points (all of them for a single
// edge) against that of the other chain: the vertices the line leaves out
// and its two ends, which both chains share.
bool runs_along_top(const GrassLine& line, const FixedVec2* v, size_t n) {
    double line_sum = 0, rest_sum = 0;
    int line_count = 0, rest_count = 0;
    uint32_t first = line.point_count > 2 ? 1 : 0;
    uint32_t last = line.point_count > 2 ? line.point_count - 1 : line.point_count;
    for (uint32_t i = first; i < last; ++i, ++line_count) line_sum += fixed_to_double(line.points[i].y);
    for (size_t i = 0; i < n; ++i) {
        if (!on_line(line, v[i])) rest_sum += fixed_to_double(v[i].y), ++rest_count;
    }
    if (first == 1) {  // the line's two ends belong to the bottom chain as well
        rest_sum += fixed_to_double(line.points[0].y) + fixed_to_double(line.points[line.point_count - 1].y);
        rest_count += 2;
    }
    if (line_count == 0 || rest_count == 0) return true;
    return line_sum / line_count > rest_sum / rest_count;
}

TEST(InternalLevelGrass, EveryLineRunsAlongTheTopOfItsPolygon) {
    const std::filesystem::path gen = std::filesystem::path(VURIX_RUN_DIR).parent_path() / "res-gen";
    int checked = 0;
    for (int n = 1; n <= 55; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "QWQUU0%02d.lev", n);
        const std::string path = (gen / name).string();
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "levels not built: " << path;
        LevelFile level{};
        LevelCollision collision{};
        char base[LEVEL_NAME_SIZE] = {};
        ASSERT_EQ(level_load_by_path(&collision, &level, path.c_str(), base), ERR_OK) << name;
        for (uint64_t p = 0; p < level.polygons.size(); ++p) {
            const LevelPolygon* polygon = &level.polygons[p];
            if (!polygon->grass) continue;
            const FixedVec2* v = polygon->vertices.begin();
            size_t count = polygon->vertices.size();
            GrassLine line;
            ASSERT_EQ(grass_line_build(line, v, count), ERR_OK) << name << " polygon " << p;
            EXPECT_TRUE(runs_along_top(line, v, count)) << name << ": grass polygon " << p << " is walked along its bottom";
            grass_line_free(line);
            ++checked;
        }
        collision_release(&collision);
        level_free(&level);
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
