// The console's and chat's lines outside the open console: each new line is
// shown for `ui_contime` seconds after it arrived, at full strength until the
// last part of that time, then fading out; 0 shows no line outside the
// console. Only the newest few are kept, as many as could ever be shown. The
// times are the caller's clock (panel_now), so the model runs without a
// window.
#pragma once
#include <cstdint>

#include "base/message_log.h"

constexpr int FADE_LINES_MAX = 16;
constexpr int FADE_TEXT_SIZE = LOG_TEXT_SIZE + LOG_SENDER_SIZE + 4;
// The fade takes the last second of the time shown, or its last half when
// that is shorter.
constexpr float FADE_SECONDS = 1.0f;
// Steps of opacity redrawn while a line fades.
constexpr int FADE_STEPS = 32;

struct FadeLine {
    char text[FADE_TEXT_SIZE];
    bool error;
    double shown_at;  // when it arrived
};

struct FadeLines {
    FadeLine lines[FADE_LINES_MAX];  // oldest first
    int count = 0;
};

void fade_lines_clear(FadeLines& lines);
// Adds a line, dropping the oldest when FADE_LINES_MAX are kept.
void fade_lines_add(FadeLines& lines, const char* text, bool error, double shown_at);

// The opacity, 0 to 1, of a line that arrived at shown_at, at time now.
float fade_alpha(double shown_at, double now, float show_seconds);
// The opacity in FADE_STEPS steps (0 hidden, FADE_STEPS full): what a
// redraw depends on.
int fade_step(double shown_at, double now, float show_seconds);

// What is on show at `now`: the newest lines still visible, at most `room`
// of them, as the index of the first and their count; and a stamp that
// changes exactly when the picture does (lines in or out, a fade step).
struct FadeView {
    int first = 0;
    int count = 0;
    uint64_t stamp = 0;
};
FadeView fade_view(const FadeLines& lines, double now, float show_seconds, int room);
