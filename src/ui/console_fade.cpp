#include "ui/console_fade.h"

#include <algorithm>
#include <cstring>

#include "base/strings.h"

void fade_lines_clear(FadeLines& lines) { lines.count = 0; }

void fade_lines_add(FadeLines& lines, const char* text, bool error, double shown_at) {
    if (lines.count == FADE_LINES_MAX) {
        std::memmove(&lines.lines[0], &lines.lines[1], sizeof(FadeLine) * (FADE_LINES_MAX - 1));
        --lines.count;
    }
    FadeLine& line = lines.lines[lines.count++];
    copy_bounded(line.text, text);
    line.error = error;
    line.shown_at = shown_at;
}

float fade_alpha(double shown_at, double now, float show_seconds) {
    if (show_seconds <= 0) return 0.0f;
    double age = now - shown_at;
    if (age < 0) age = 0;
    double fade = std::min<double>(FADE_SECONDS, show_seconds / 2.0);
    double left = show_seconds - age;
    if (left <= 0) return 0.0f;
    if (left >= fade) return 1.0f;
    return float(left / fade);
}

int fade_step(double shown_at, double now, float show_seconds) {
    float alpha = fade_alpha(shown_at, now, show_seconds);
    if (alpha <= 0) return 0;
    // Up to the next step, so a line still showing never rounds to hidden.
    return std::clamp(int(alpha * FADE_STEPS + 0.999f), 1, FADE_STEPS);
}

FadeView fade_view(const FadeLines& lines, double now, float show_seconds, int room) {
    FadeView view;
    int end = lines.count;
    int first = end;
    // Lines arrive in order, so the visible ones are the newest: walk back
    // to the first one gone or until the room is full.
    while (first > 0 && end - first < room && fade_step(lines.lines[first - 1].shown_at, now, show_seconds) > 0)
        --first;
    view.first = first;
    view.count = end - first;
    uint64_t stamp = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { stamp = (stamp ^ v) * 1099511628211ull; };
    mix(uint64_t(view.count));
    for (int i = first; i < end; ++i) {
        mix(uint64_t(fade_step(lines.lines[i].shown_at, now, show_seconds)));
        // The line itself: its arrival time tells it from another with the same step.
        uint64_t bits = 0;
        std::memcpy(&bits, &lines.lines[i].shown_at, sizeof bits);
        mix(bits);
    }
    view.stamp = stamp;
    return view;
}
