// The console's lines outside the open console: how long each shows, how
// it fades, which lines are on show and when the picture must be drawn
// again. Times are plain seconds; no window.
#include <gtest/gtest.h>

#include <string>

#include "ui/console_fade.h"

namespace {

TEST(ConsoleFade, AlphaByAge) {
    struct Row {
        double age;
        float show, alpha;
    } rows[] = {
        {0.0, 5.0f, 1.0f},  {3.9, 5.0f, 1.0f},   {4.0, 5.0f, 1.0f},  {4.5, 5.0f, 0.5f},
        {4.75, 5.0f, 0.25f}, {5.0, 5.0f, 0.0f},  {60.0, 5.0f, 0.0f}, {-1.0, 5.0f, 1.0f},  // a clock step back
        {0.5, 1.0f, 1.0f},  {0.75, 1.0f, 0.5f},  // a short time fades over its last half
        {0.0, 0.0f, 0.0f},  // 0: never shown outside the console
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(fade_alpha(100.0, 100.0 + r.age, r.show), r.alpha, 1e-4) << "age " << r.age << " of " << r.show;
    }
    EXPECT_EQ(fade_step(100.0, 104.999, 5.0f), 1);  // the last moment still shows
    EXPECT_EQ(fade_step(100.0, 101.0, 5.0f), FADE_STEPS);
    EXPECT_EQ(fade_step(100.0, 105.0, 5.0f), 0);
}

TEST(ConsoleFade, TheNewestVisibleLinesAreOnShow) {
    FadeLines lines;
    for (int i = 0; i < FADE_LINES_MAX + 4; ++i) fade_lines_add(lines, std::to_string(i).c_str(), i == 3, double(i));
    ASSERT_EQ(lines.count, FADE_LINES_MAX);
    EXPECT_STREQ(lines.lines[0].text, "4");  // the oldest went
    // At 22.5 s with 5 s each: lines 18 to 19 arrived within the last 5 s.
    FadeView view = fade_view(lines, 22.5, 5.0f, 10);
    EXPECT_EQ(view.count, 2);
    EXPECT_STREQ(lines.lines[view.first].text, "18");
    // The room limits it to the newest.
    view = fade_view(lines, 19.5, 5.0f, 2);
    EXPECT_EQ(view.count, 2);
    EXPECT_STREQ(lines.lines[view.first].text, "18");
    EXPECT_EQ(fade_view(lines, 30.0, 5.0f, 10).count, 0);
    EXPECT_EQ(fade_view(lines, 19.5, 0.0f, 10).count, 0);
}

TEST(ConsoleFade, TheStampChangesExactlyWithThePicture) {
    FadeLines lines;
    uint64_t empty = fade_view(lines, 0.0, 5.0f, 8).stamp;
    fade_lines_add(lines, "hello", false, 10.0);
    uint64_t one = fade_view(lines, 10.1, 5.0f, 8).stamp;
    EXPECT_NE(one, empty);
    EXPECT_EQ(fade_view(lines, 13.9, 5.0f, 8).stamp, one);  // still at full strength
    uint64_t fading = fade_view(lines, 14.5, 5.0f, 8).stamp;
    EXPECT_NE(fading, one);
    EXPECT_EQ(fade_view(lines, 14.5 + 0.1 / FADE_STEPS, 5.0f, 8).stamp, fading);  // within one step
    EXPECT_EQ(fade_view(lines, 16.0, 5.0f, 8).stamp, empty);  // gone: as before it came
    fade_lines_add(lines, "hello", false, 20.0);  // the same text again is a new line
    EXPECT_NE(fade_view(lines, 20.1, 5.0f, 8).stamp, fade_view(lines, 10.1, 5.0f, 8).stamp);
}

}  // namespace
