// The program-wide decisions taken from the start settings: background
// frames and the commands the console ignores.
#include <gtest/gtest.h>

#include "base/app_state.h"

namespace {

// Each row changes one input from the first, the only one that expects background; the -1 row also
// pins that a negative rate keeps the program out of it, so a test for rates above zero would fail
// here.
TEST(AppState, BackgroundNeedsUnfocusedChillAndNoConstantRate) {
    struct Row {
        int constfps;
        bool focused;
        int bgchill;
        bool background;
    };
    const Row rows[] = {
        {0, false, 1, true},  {0, true, 1, false},   {0, false, 0, false},
        {60, false, 1, false}, {-1, false, 1, false},  // a rate is "exactly 0" or not
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.constfps << " " << r.focused << " " << r.bgchill);
        AppState app;
        app.start.constfps = r.constfps;
        app.run.window_focused = r.focused;
        app.bgchill = r.bgchill;
        EXPECT_EQ(app_in_background(app), r.background);
    }
}

// Unlike the background check, a negative rate counts as no rate here: 30 gives mask 2, -5 gives
// 0. A start mode gives 3 with or without a rate, so REC at 60 stays 3.
TEST(AppState, DisabledCommandMask) {
    struct Row {
        int mode;
        int constfps;
        int mask;
    };
    const Row rows[] = {
        {START_MODE_NONE, 0, 0}, {START_MODE_NONE, 30, 2}, {START_MODE_NONE, -5, 0},
        {START_MODE_LEV, 0, 3},  {START_MODE_REC, 60, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << " " << r.constfps);
        StartSettings start;
        start.start_mode = r.mode;
        start.constfps = r.constfps;
        EXPECT_EQ(app_disabled_command_mask(start), r.mask);
        // Test mode hangs on the start mode alone; the row with rate 30 and no mode expects false.
        EXPECT_EQ(app_test_mode(start), r.mode != START_MODE_NONE);
    }
}

TEST(AppStateDefaults, MatchAnOrdinaryStart) {
    const StartSettings s;
    EXPECT_EQ(s.start_mode, START_MODE_NONE);
    EXPECT_EQ(s.start_path, nullptr);
    EXPECT_STREQ(s.startup_config, "cfg/autoexec.cfg");
    EXPECT_EQ(s.fullscreen_override, -1);
    EXPECT_EQ(s.resolution_width, -1);
    EXPECT_EQ(s.resolution_height, -1);
    EXPECT_EQ(s.constfps, 0);
    EXPECT_FALSE(s.dump_frames);
    EXPECT_FALSE(s.exit_after_replay);
    const RunFlags f;
    EXPECT_FALSE(f.running);
    EXPECT_FALSE(f.window_focused);
    // Together with constfps 0 and no focus, this default matches the first background row, so
    // those values count as background until focus is set.
    EXPECT_EQ(AppState{}.bgchill, 1);
}

}  // namespace
