// When a frame draws: after every kind of change, for as long as the timers
// that follow a change run, and once a second while nothing changes.
#include <gtest/gtest.h>

#include "app/redraw.h"

namespace {

TEST(Redraw, AnIdleMenuDrawsOnlyOnceASecondAndEveryChangeWakesIt) {
    RedrawState state;
    RedrawInput in;
    in.hold = 5.5;
    auto at = [&](double now) {
        in.now = now;
        return redraw_needed(state, in);
    };
    in.ui_messages = true;  // the first frame builds the windows
    EXPECT_TRUE(at(0.0));
    in.ui_messages = false;
    EXPECT_TRUE(at(5.0)) << "the timers after a change still run";
    int drawn = 0;
    for (double t = 6.0; t < 16.0; t += 1.0 / 60) drawn += at(t);
    EXPECT_EQ(drawn, 10) << "idle: one frame a second";
    const struct {
        const char* what;
        uint64_t events;
        bool ui_messages, scene_moves;
    } changes[] = {
        {"a key or the pointer", 1, false, false},
        {"a message for the interface", 1, true, false},
        {"a moving scene", 1, false, true},
    };
    double t = 20.0;
    for (const auto& c : changes) {
        at(t);  // whatever the heartbeat does
        EXPECT_FALSE(at(t + 0.1)) << c.what;
        in.events = c.events + uint64_t(t);  // a new count each time
        in.ui_messages = c.ui_messages;
        in.scene_moves = c.scene_moves;
        EXPECT_TRUE(at(t + 0.2)) << c.what;
        in.ui_messages = in.scene_moves = false;
        EXPECT_TRUE(at(t + 5.2)) << c.what << ": still within the hold";
        t += 8.0;
    }
}

}  // namespace
