/*
 * Turns the game's view of a replay into the box's texts and its progress fraction. The held keys
 * give a speed, the speed gives a factor text, and the state is picked by the first test that
 * fits: rewinding, ended, paused, fast, slow, playing.
 */
#include "ui/replay_state.h"

#include <algorithm>
#include <cstdio>

#include "base/format.h"

float replay_speed(const GameKeys& k) { return game_keys_speed(k); }

namespace {

// "\xD716" for 16, "\xD71/4" for a quarter (\xD7 is the multiplication sign).
void factor_text(char (&out)[16], float speed) {
    // Below 1 the inverse is rounded: 0.25 gives 4 + 0.5, cut to 4. From 1 up the speed is cut:
    // 2.5 shows 2.
    if (speed <= 0.0f)  // paused: no factor
        out[0] = '\0';
    else if (speed >= 1.0f)
        std::snprintf(out, sizeof out, "\xD7%d", int(speed));
    else
        std::snprintf(out, sizeof out, "\xD7" "1/%d", int(1.0f / speed + 0.5f));
}

int32_t ticks(int64_t steps) { return int32_t(std::clamp<int64_t>(steps, 0, INT32_MAX)); }

}  // namespace

ReplayState replay_state(const ReplayStateInput& in) {
    ReplayState out;
    if (!in.replaying) return out;
    const float speed = replay_speed(in.keys);
    char factor[16];
    factor_text(factor, speed);
    // Rewinding at the end is not the end any more.
    out.ended = in.finished && !in.keys.rewind;
    // At time 0 nothing is left to rewind, so a held rewind key falls through to the speed tests.
    if (in.keys.rewind && in.time > 0)
        std::snprintf(out.state, sizeof out.state, speed == 1.0f ? "Rewinding" : "Rewinding %s", factor);
    else if (out.ended)
        std::snprintf(out.state, sizeof out.state, "End");
    else if (speed == 0.0f)
        std::snprintf(out.state, sizeof out.state, "Paused");
    else if (speed > 1.0f)
        std::snprintf(out.state, sizeof out.state, "Fast %s", factor);
    else if (speed < 1.0f)
        std::snprintf(out.state, sizeof out.state, "Slow %s", factor);
    else
        std::snprintf(out.state, sizeof out.state, "Playing");
    char now[16], total[16];
    const int64_t shown = std::min(in.time, std::max<int64_t>(in.total, 0));
    format_race_time(now, sizeof now, ticks(shown), in.timerms);
    format_race_time(total, sizeof total, ticks(in.total), in.timerms);
    std::snprintf(out.time, sizeof out.time, "%s / %s", now, total);
    // A total of 0 or less shows a full bar and avoids the division.
    out.progress = in.total > 0 ? std::clamp(float(double(shown) / double(in.total)), 0.0f, 1.0f) : 1.0f;
    if (out.ended)
        std::snprintf(out.keys, sizeof out.keys, "%s  watch again     %s  back to the %s", in.play_key, in.reset_key,
                      in.from_list ? "list" : "menu");
    return out;
}
