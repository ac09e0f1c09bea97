// The box under a playing replay: its state by the keys held, the time of
// the total with the part played, and at the end what Return and Escape do.
#include <gtest/gtest.h>

#include <string>

#include "ui/replay_state.h"

namespace {

struct Case {
    const char* what;
    void (*keys)(GameKeys&);
    int64_t time, total;
    bool finished;
    const char* state;
};

const Case kCases[] = {
    {"playing", [](GameKeys&) {}, 500, 1000, false, "Playing"},
    {"paused", [](GameKeys& k) { k.pause = true; }, 500, 1000, false, "Paused"},
    {"fast x16", [](GameKeys& k) { k.fast[3] = true; }, 500, 1000, false, "Fast \xD7" "16"},
    {"the largest fast key wins", [](GameKeys& k) { k.fast[0] = k.fast[5] = true; }, 500, 1000, false, "Fast \xD7" "64"},
    {"slow wins over fast", [](GameKeys& k) { k.slow[1] = k.fast[3] = true; }, 500, 1000, false, "Slow \xD7" "1/4"},
    {"pause wins over all", [](GameKeys& k) { k.pause = k.fast[3] = true; }, 500, 1000, false, "Paused"},
    {"rewinding", [](GameKeys& k) { k.rewind = true; }, 500, 1000, false, "Rewinding"},
    {"rewinding fast, as the default key does", [](GameKeys& k) { k.rewind = k.fast[2] = true; }, 500, 1000, false,
     "Rewinding \xD7" "8"},
    {"rewinding at the end is not the end", [](GameKeys& k) { k.rewind = true; }, 1000, 1000, true, "Rewinding"},
    {"at the end", [](GameKeys&) {}, 1000, 1000, true, "End"},
    {"at the end with a speed key held", [](GameKeys& k) { k.fast[3] = true; }, 1000, 1000, true, "End"},
};

TEST(ReplayState, StateByTheKeysHeld) {
    for (const Case& c : kCases) {
        ReplayStateInput in;
        in.replaying = true;
        c.keys(in.keys);
        in.time = c.time;
        in.total = c.total;
        in.finished = c.finished;
        ReplayState s = replay_state(in);
        EXPECT_STREQ(s.state, c.state) << c.what;
        EXPECT_EQ(s.ended, std::string(c.state) == "End") << c.what;
        EXPECT_EQ(s.keys[0] != '\0', s.ended) << c.what;  // the keys line only at the end
    }
}

TEST(ReplayState, TimeOfTotalAndProgress) {
    ReplayStateInput in;
    in.replaying = true;
    in.time = 6150;  // 12.30 s
    in.total = 22835;
    ReplayState s = replay_state(in);
    EXPECT_STREQ(s.time, "00:12:30 / 00:45:67");
    EXPECT_NEAR(s.progress, 6150.0 / 22835.0, 1e-6);
    in.timerms = true;
    EXPECT_STREQ(replay_state(in).time, "00:12:300 / 00:45:670");
    in.timerms = false;
    in.time = 30000;  // a merge's longer replay past the end of the shorter: held at the total
    EXPECT_EQ(replay_state(in).progress, 1.0f);
    in.total = 0;
    in.time = 0;
    EXPECT_EQ(replay_state(in).progress, 1.0f);  // an empty replay is at its end
    in.replaying = false;
    EXPECT_STREQ(replay_state(in).state, "");  // no box outside a replay
}

TEST(ReplayState, TheEndSaysWhatTheKeysDo) {
    ReplayStateInput in;
    in.replaying = true;
    in.time = in.total = 1000;
    in.finished = true;
    in.play_key = "Return";
    in.reset_key = "Escape";
    in.from_list = true;
    EXPECT_STREQ(replay_state(in).keys, "Return  watch again     Escape  back to the list");
    in.from_list = false;
    in.play_key = "Space";
    EXPECT_STREQ(replay_state(in).keys, "Space  watch again     Escape  back to the menu");
}

}  // namespace
