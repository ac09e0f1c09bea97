// The internal levels as the game finds them: packed into vurix.res, named by
// the generated identity table, recognised as internal, and finished by their
// recorded inputs (tests/levels/QWQUU0nn.inputs) under the real bike step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/resources.h"
#include "sim/bike.h"
#include "sim/collision.h"
#include "sim/internal_levels.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "sim/level_names.h"

namespace {

std::string level_name(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "QWQUU0%02d", n + 1);
    return name;
}

// Runs from the run directory, where vurix.res is, with the shipped table
// installed; both are put back afterwards.
class InternalLevels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
        ASSERT_EQ(chdir(VURIX_RUN_DIR), 0);
        ASSERT_EQ(resources_start(), 0);
        internal_level_identities_set(internal_level_table_builtin());
    }
    void TearDown() override {
        internal_level_identities_set({});
        resources_stop();
        EXPECT_EQ(chdir(saved_cwd_), 0);
    }

    // Loads internal level n through the game's loader with `identity`.
    ErrorCode load(int n, uint32_t identity, LevelFile* level, LevelCollision* collision) {
        const LevelRef ref = level_ref_make(level_name(n).c_str(), identity);
        char base[LEVEL_NAME_SIZE];
        int used = -1;
        return level_load_by_ref(collision, level, ref, LEVEL_SOURCE_AUTO, LevelDirs{}, base, &used);
    }

    char saved_cwd_[1024] = {};
};

TEST_F(InternalLevels, TableNamesEveryPackedLevel) {
    const std::span<const uint32_t> table = internal_level_table_builtin();
    ASSERT_EQ(table.size(), size_t(INTERNAL_LEVEL_COUNT));
    for (int n = 0; n < INTERNAL_LEVEL_COUNT; ++n) {
        SCOPED_TRACE(level_name(n));
        const LevelRef ref = level_ref_make(level_name(n).c_str(), table[size_t(n)]);
        EXPECT_TRUE(level_is_internal(ref));
        EXPECT_EQ(level_internal_number(ref), n);

        LevelFile level;
        LevelCollision collision{};
        ASSERT_EQ(load(n, table[size_t(n)], &level, &collision), 0);
        EXPECT_EQ(level.identity, table[size_t(n)]);
        // The file's own title is the internal title, so the level reads the
        // same when it is played as an ordinary file.
        EXPECT_STREQ(level.title, level_internal_title(n));
        char line[LEVEL_TITLE_LINE_SIZE];
        level_title_line(line, ref, level);
        char expected[LEVEL_TITLE_LINE_SIZE];
        std::snprintf(expected, sizeof expected, "Internal %02d - %s", n + 1, level_internal_title(n));
        EXPECT_STREQ(line, expected);
        collision_release(&collision);
        level_free(&level);

        // Any other identity is not this level.
        EXPECT_FALSE(level_is_internal(level_ref_make(level_name(n).c_str(), table[size_t(n)] + 1)));
    }
    // Every level is its own: no two share an identity.
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j) EXPECT_NE(table[i], table[j]) << i << " " << j;
}

TEST_F(InternalLevels, RecordedInputsFinishEveryLevel) {
    const std::span<const uint32_t> table = internal_level_table_builtin();
    ASSERT_EQ(table.size(), size_t(INTERNAL_LEVEL_COUNT));
    for (int n = 0; n < INTERNAL_LEVEL_COUNT; ++n) {
        SCOPED_TRACE(level_name(n));
        LevelFile level;
        LevelCollision collision{};
        ASSERT_EQ(load(n, table[size_t(n)], &level, &collision), 0);
        const std::string path = std::string(VURIX_SOURCE_DIR) + "/tests/levels/" + level_name(n) + ".inputs";
        uint64_t size = 0;
        auto* bytes = static_cast<uint8_t*>(read_whole_file(path.c_str(), &size));
        ASSERT_NE(bytes, nullptr) << path;
        ASSERT_EQ(size % 2, 0u);

        BikeState state;
        bike_init(&state, collision);
        uint64_t step = 0;
        while (step < size / 2 && bike_run_state(state) == RUN_RUNNING) {
            bike_step(&state, collision, InputFrame{bytes[2 * step], bytes[2 * step + 1]}, 0);
            ++step;
        }
        free_whole_file(bytes);
        EXPECT_EQ(bike_run_state(state), RUN_FINISHED);
        EXPECT_EQ(state.apples_taken, level.apple_count);
        EXPECT_EQ(step, size / 2) << "the inputs go on after the finish";
        collision_release(&collision);
        level_free(&level);
    }
}

}  // namespace
