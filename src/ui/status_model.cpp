/*
 * Words the situation by the first test that fits, in the order merge, replay, spied player, hint,
 * so a replay hides a spied player; text too long for the buffer is cut.
 */
#include "ui/status_model.h"

#include <cstdio>

#include "sim/game.h"

void status_text(char (&out)[STATUS_TEXT_SIZE], const StatusInput& in) {
    out[0] = '\0';
    if (in.game_mode == GAME_MODE_MERGE) {
        const char* format = in.merge_view == 0 ? "Merge: [%s] / %s" : "Merge: %s / [%s]";
        std::snprintf(out, sizeof out, format, in.replay_a, in.replay_b);
    } else if (in.game_mode == GAME_MODE_REPLAY) {
        std::snprintf(out, sizeof out, "Replay: %s by %s", in.replay_a, in.kuski ? in.kuski : "<unknown kuski>");
    } else if (in.spied) {
        std::snprintf(out, sizeof out, "Spying: %s", in.spied);
    } else if (in.hint) {
        std::snprintf(out, sizeof out, "%s", in.hint);
    }
}
