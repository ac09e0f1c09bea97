/*
 * Turns a run's times and apple count into placed strings, and strings into rectangles, without
 * drawing anything itself. The sizes come from one number s: timer_size picks it, and the two
 * metrics functions scale the characters from it by integer division. timer_layout and
 * timer_split_line format the text and give it a position and metrics; seg_text_layout takes those
 * three and yields the rectangles. Measuring and laying out both step by advance, so a string
 * placed by its width ends where its characters do. No state is kept between calls.
 */
#include "render/timer_layout.h"

#include <cinttypes>
#include <cstdio>

#include "base/format.h"

namespace {

constexpr int32_t SIZE_MIN = 240;
// The slash is a bar this much longer than a character is high, turned by
// SEG_SLANT; its top leans right by its length times sin(SEG_SLANT).
constexpr double SLASH_STRETCH = 1.0203388;
constexpr float SLASH_LEAN = 0.19866933f;

enum Segment : uint8_t {
    SEG_BOTTOM = 1 << 0,
    SEG_LOWER_LEFT = 1 << 1,
    SEG_LOWER_RIGHT = 1 << 2,
    SEG_MIDDLE = 1 << 3,
    SEG_UPPER_LEFT = 1 << 4,
    SEG_UPPER_RIGHT = 1 << 5,
    SEG_TOP = 1 << 6,
    SEG_ALL = 0x7F,
};

// Indexed by the digit's value. An 8 lights seven segments, which matches SEG_RECTS_MAX_PER_CHAR;
// a 1 lights just the two on the right.
constexpr uint8_t DIGIT_SEGMENTS[10] = {
    SEG_ALL & ~SEG_MIDDLE,
    SEG_LOWER_RIGHT | SEG_UPPER_RIGHT,
    SEG_TOP | SEG_UPPER_RIGHT | SEG_MIDDLE | SEG_LOWER_LEFT | SEG_BOTTOM,
    SEG_TOP | SEG_UPPER_RIGHT | SEG_MIDDLE | SEG_LOWER_RIGHT | SEG_BOTTOM,
    SEG_UPPER_LEFT | SEG_UPPER_RIGHT | SEG_MIDDLE | SEG_LOWER_RIGHT,
    SEG_TOP | SEG_UPPER_LEFT | SEG_MIDDLE | SEG_LOWER_RIGHT | SEG_BOTTOM,
    SEG_ALL & ~SEG_UPPER_RIGHT,
    SEG_TOP | SEG_UPPER_RIGHT | SEG_LOWER_RIGHT,
    SEG_ALL,
    SEG_ALL & ~SEG_LOWER_LEFT,
};

// l is the height of the lower square's centre, and the upper one's lies as far below the
// character's top. With thick 2 and vlen 36, l is 1638 / 75 = 21, so the offsets are 19 and 55;
// the squares are 4 high, so their centres are 21 and 57 in a character 78 high.
void set_colons(TimerMetrics& m) {
    const int32_t l = (42 * m.vlen + 63 * m.thick) / 75;
    m.colon_low = l - m.thick;
    m.colon_high = 2 * m.vlen + 2 * m.thick - l;
}

// The stretch is 1 / cos(SEG_SLANT), so the bar still reaches about the height of a digit once
// turned: 78 gives 79 after truncation.
int32_t slash_height(const TimerMetrics& m) { return int32_t(double(2 * m.vlen + 3 * m.thick) * SLASH_STRETCH); }

// Step from one character's left edge to the next one's, gap included. A return of 0 means the
// character is not drawn, and seg_text_width relies on that to skip it.
float advance(char c, const TimerMetrics& m) {
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') return float(m.gap + m.hlen + 2 * m.thick);
    if (c == ':') return float(m.gap + 2 * m.thick);
    if (c == '/') return float(m.gap + m.thick) + float(slash_height(m)) * SLASH_LEAN;
    return 0;
}

// Race times are 64-bit here but are formatted as 32-bit steps; saturating keeps a huge value huge
// instead of letting it wrap to another sign.
int32_t clamp_ticks(int64_t t) {
    if (t > INT32_MAX) return INT32_MAX;
    if (t < INT32_MIN) return INT32_MIN;
    return int32_t(t);
}

}  // namespace

// A timersize of 20 gives 600, while 5 gives 150 and is raised to 240. Zero or a negative setting
// falls back to the screen height.
int32_t timer_size(int timersize, int screen_height) {
    const int32_t s = timersize > 0 ? 30 * timersize : screen_height;
    return s > SIZE_MIN ? s : SIZE_MIN;
}

TimerMetrics timer_metrics(int32_t s, int timerthick) {
    TimerMetrics m;
    m.thick = timerthick > 0 ? timerthick : s / 700 + 1;
    m.hlen = s / 48;
    m.vlen = s / 30;
    m.gap = s / 81;
    set_colons(m);
    m.margin = s / 12;
    m.bottom = 3 * m.thick + 2 * m.vlen + s / 18;
    return m;
}

// The same character at two fifths of the scale: s / 120 against s / 48, s / 75 against s / 30.
// The margin stays at s / 12, so both sizes keep the same distance from the side.
TimerMetrics timer_metrics_small(int32_t s, int timerthick) {
    TimerMetrics m;
    m.thick = timerthick > 0 ? timerthick : s / 1750 + 1;
    m.hlen = s / 120;
    m.vlen = s / 75;
    m.gap = 2 * s / 405;
    set_colons(m);
    m.margin = s / 12;
    m.bottom = 3 * m.thick + 2 * m.vlen;
    return m;
}

float seg_text_width(const char* text, const TimerMetrics& m) {
    float w = 0;
    bool any = false;
    for (const char* c = text; *c; ++c) {
        const float a = advance(*c, m);
        if (a == 0) continue;
        w += a;
        any = true;
    }
    // Each drawn character added a gap, so the last one's is taken off. Without a drawn character
    // there is none to remove, and the width must be 0 rather than negative.
    return any ? w - float(m.gap) : 0;
}

int seg_text_layout(float x, float y, const char* text, const TimerMetrics& m, SegRect* out, int max) {
    int n = 0;
    auto put = [&](float rx, float ry, float w, float h, bool slanted) {
        // Rectangles beyond max are counted but not written, so a return value above max tells the
        // caller that its array was too short.
        if (n < max) out[n] = SegRect{rx, ry, w, h, slanted};
        ++n;
    };
    const float t = float(m.thick), a = float(m.hlen), v = float(m.vlen);
    for (const char* c = text; *c; ++c) {
        if (*c >= '0' && *c <= '9') {
            const uint8_t s = DIGIT_SEGMENTS[*c - '0'];
            if (s & SEG_BOTTOM) put(x + t, y, a, t, false);
            if (s & SEG_LOWER_LEFT) put(x, y + t, t, v, false);
            if (s & SEG_LOWER_RIGHT) put(x + t + a, y + t, t, v, false);
            if (s & SEG_MIDDLE) put(x + t, y + t + v, a, t, false);
            if (s & SEG_UPPER_LEFT) put(x, y + 2 * t + v, t, v, false);
            if (s & SEG_UPPER_RIGHT) put(x + t + a, y + 2 * t + v, t, v, false);
            if (s & SEG_TOP) put(x + t, y + 2 * t + 2 * v, a, t, false);
        } else if (*c == ':') {
            put(x, y + float(m.colon_low), 2 * t, 2 * t, false);
            put(x, y + float(m.colon_high), 2 * t, 2 * t, false);
        } else if (*c == '/') {
            put(x, y, t, float(slash_height(m)), true);
        } else if (*c == '-' || *c == '+') {
            // The middle segment; a plus crosses it with an upright bar as
            // long, centred on it.
            put(x + t, y + t + v, a, t, false);
            if (*c == '+') put(x + t + (a - t) / 2, y + t + v + t / 2 - a / 2, t, a, false);
        }
        x += advance(*c, m);
    }
    return n;
}

TimerText timer_split_line(int64_t diff, const TimerSettings& st, int screen_height) {
    TimerText line;
    const int32_t s = timer_size(st.timersize, screen_height);
    const TimerMetrics m = timer_metrics(s, st.timerthick);
    line.metrics = timer_metrics_small(s, st.timerthick);
    // The sign takes the first byte and the number is formatted from its absolute value behind it.
    // A difference of 0 shows as a plus.
    line.text[0] = diff < 0 ? '-' : '+';
    format_race_time(line.text + 1, sizeof line.text - 1, clamp_ticks(diff < 0 ? -diff : diff), st.timerms);
    // The same height as main.y in timer_layout; the two must change together, or the split line
    // no longer sits at the level of the apple line.
    const float main_y = float(screen_height - 3 * m.thick - 2 * m.vlen - s / 18);
    line.x = float(m.margin);
    line.y = main_y - float(2 * line.metrics.vlen + 3 * line.metrics.thick + 3 * line.metrics.gap);
    return line;
}

TimerLayout timer_layout(const TimerInput& in, const TimerSettings& st, int screen_width, int screen_height) {
    TimerLayout out;
    const int32_t s = timer_size(st.timersize, screen_height);
    const TimerMetrics m = timer_metrics(s, st.timerthick);
    TimerText& main = out.lines[out.count++];
    main.metrics = m;
    format_race_time(main.text, sizeof main.text, clamp_ticks(in.time), st.timerms);
    const float width = seg_text_width(main.text, m);
    main.y = float(screen_height - 3 * m.thick - 2 * m.vlen - s / 18);
    // The right timer is placed by its measured width, so its right edge stays at the margin when
    // the text grows.
    main.x = in.left ? float(m.margin) : float(screen_width) - width - float(m.margin);
    if (in.left || in.apples_total == -1) return out;

    const TimerMetrics small = timer_metrics_small(s, st.timerthick);
    // y points upward, so the smaller line's top ends three small gaps below the run time's bottom
    // edge. With s and the screen height 1080 and thickness 1, main.y is 945 and y is 945 - (28 +
    // 3 + 15) = 899.
    const float y = main.y - float(2 * small.vlen + 3 * small.thick + 3 * small.gap);
    if (in.apples_taken >= 1) {
        TimerText& apple = out.lines[out.count++];
        apple.metrics = small;
        format_race_time(apple.text, sizeof apple.text, clamp_ticks(in.apple_time), st.timerms);
        apple.x = main.x;
        apple.y = y;
    }
    TimerText& count = out.lines[out.count++];
    count.metrics = small;
    std::snprintf(count.text, sizeof count.text, "%" PRId64 "/%" PRId64, in.apples_taken < 0 ? 0 : in.apples_taken,
                  in.apples_total);
    // Aligned by its right end, one small gap past the end of the run time, while the apple time
    // starts at the run time's left edge.
    count.x = main.x + width + float(small.gap) - seg_text_width(count.text, small);
    count.y = y;
    return out;
}
