/*
 * Checks the notification queue and the status line, both plain models without a window. Time is
 * passed in by the tests, so no test waits: frame(t) advances the queue to t and tells in words
 * whether a text was shown or hidden. The status cases turn one StatusInput each into the line to
 * display.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/notify_model.h"
#include "ui/status_model.h"
#include "sim/game.h"

namespace {

class NotifyPanel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_LE(notify_queue_init(q_), 0); }
    void TearDown() override { notify_queue_free(q_); }
    // One frame at t with ui_notifytime 4 and ui_notifyqtime 1.
    std::string frame(double t) {
        int r = notify_queue_frame(q_, t, 4.0f, 1.0f);
        // The shown text is read just when the queue reports a new one; a frame without a change
        // gives an empty string.
        if (r == NOTIFY_SHOW) return std::string("show ") + q_.shown.text;
        return r == NOTIFY_HIDE ? "hide" : "";
    }
    NotifyQueue q_;
};

TEST_F(NotifyPanel, IdenticalNotificationsInARowAreShownOnce) {
    EXPECT_TRUE(notify_queue_push(q_, "Saved", false));
    EXPECT_FALSE(notify_queue_push(q_, "Saved", false));  // already waiting
    EXPECT_EQ(frame(0), "show Saved");
    EXPECT_FALSE(notify_queue_push(q_, "Saved", false));  // on show
    EXPECT_EQ(frame(2), "");
    // Nothing else waits, so the text shown at 0 keeps the full 4 seconds.
    EXPECT_EQ(frame(4), "hide");
    EXPECT_TRUE(notify_queue_push(q_, "Saved", false));  // gone: shown again
}

TEST_F(NotifyPanel, WaitingTextsReplaceTheShownOneAfterTheirTime) {
    notify_queue_push(q_, "one", false);
    notify_queue_push(q_, "bad", true);
    notify_queue_push(q_, "two", false);
    std::vector<std::string> seen;
    // Steps of 0.5 are exact in binary, so t meets 1.0, 5.0 and 9.0 without rounding. "one" gives
    // way after 1 second, the error holds from 1 to 5, and "two", with nothing behind it, stays 4
    // seconds until 9.
    for (double t = 0; t <= 12; t += 0.5) {
        std::string f = frame(t);
        // Three characters of the time suffice for times below 10, as "5.000000" becomes "5.0".
        if (!f.empty()) seen.push_back(std::to_string(t).substr(0, 3) + " " + f);
    }
    // A plain text gives way after the queue time, an error after the full time.
    EXPECT_EQ(seen, (std::vector<std::string>{"0.0 show one", "1.0 show bad", "5.0 show two", "9.0 hide"}));
}

struct StatusCase {
    StatusInput in;
    const char* text;
};

TEST(StatusLine, TextsForReplaysMergesAndSpying) {
    // In a merge the fourth value picks the name in brackets: 0 gives "[a] / b", 1 gives "a /
    // [b]". Members left out at the end of an initializer get their defaults.
    const StatusCase cases[] = {
        {{GAME_MODE_REPLAY, "best", "", 0, "bob", nullptr}, "Replay: best by bob"},
        {{GAME_MODE_REPLAY, "best", "", 0, nullptr, nullptr}, "Replay: best by <unknown kuski>"},
        {{GAME_MODE_MERGE, "a", "b", 0, nullptr, nullptr}, "Merge: [a] / b"},
        {{GAME_MODE_MERGE, "a", "b", 1, nullptr, nullptr}, "Merge: a / [b]"},
        {{GAME_MODE_PLAY, "", "", 0, nullptr, "alice"}, "Spying: alice"},
        {{GAME_MODE_PLAY, "", "", 0, nullptr, nullptr}, ""},
        {{GAME_MODE_FREE_CAMERA, "", "", 0, nullptr, nullptr}, ""},
        // The first ride's keys, unless something more pressing is shown.
        {{GAME_MODE_PLAY, "", "", 0, nullptr, nullptr, "Keys: up throttle"}, "Keys: up throttle"},
        {{GAME_MODE_PLAY, "", "", 0, nullptr, "alice", "Keys: up throttle"}, "Spying: alice"},
    };
    for (const StatusCase& c : cases) {
        char text[STATUS_TEXT_SIZE];
        status_text(text, c.in);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
