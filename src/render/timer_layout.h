// The run timer's layout without GL: the sizes of its seven-segment
// characters, the rectangles each character lights, the width of a string,
// and where the timer's strings go on the screen (the run time, and under it
// the time of the last apple and the apple count).
#pragma once
#include <cstdint>

// Integer pixel sizes of one set of characters, all derived from a size s.
struct TimerMetrics {
    int32_t thick = 0;       // segment thickness
    int32_t hlen = 0;        // length of a horizontal segment
    int32_t vlen = 0;        // length of a vertical segment
    int32_t gap = 0;         // space after each character
    int32_t colon_low = 0;   // y offsets of the colon's two squares
    int32_t colon_high = 0;
    int32_t margin = 0;      // distance from the screen's side
    int32_t bottom = 0;      // from the screen's top to the characters' bottom
};

// s: 30 x timersize when that is set, else the screen height; never below 240.
int32_t timer_size(int timersize, int screen_height);
// The run time's characters; timerthick 0 derives the thickness from s.
TimerMetrics timer_metrics(int32_t s, int timerthick);
// The smaller characters of the apple line.
TimerMetrics timer_metrics_small(int32_t s, int timerthick);

// Width in pixels of the characters drawn (digits, ':', '/', '+' and '-'; anything
// else takes no room), without the gap after the last one.
float seg_text_width(const char* text, const TimerMetrics& m);

// One filled rectangle of a character; a slanted one ("/") is turned
// clockwise by SEG_SLANT radians about its corner (x, y).
struct SegRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool slanted = false;
};
constexpr float SEG_SLANT = 0.2f;
constexpr int SEG_RECTS_MAX_PER_CHAR = 7;

// The rectangles of text with its bottom-left corner at (x, y), y upward;
// at most `max` are written, the number there are is returned.
int seg_text_layout(float x, float y, const char* text, const TimerMetrics& m, SegRect* out, int max);

constexpr int TIMER_TEXT_SIZE = 32;
constexpr int TIMER_LINES_MAX = 3;

struct TimerText {
    char text[TIMER_TEXT_SIZE] = {};
    float x = 0, y = 0;  // bottom-left corner, y upward
    TimerMetrics metrics;
};

struct TimerInput {
    int64_t time = 0;          // steps of 1/500 s
    int64_t apple_time = 0;    // of the last apple taken
    int64_t apples_taken = 0;
    int64_t apples_total = -1;  // -1: no apple line
    bool left = false;          // the left timer (another time to compare with)
};

struct TimerSettings {
    int timersize = 0;
    int timerthick = 1;
    bool timerms = false;
};

struct TimerLayout {
    TimerText lines[TIMER_LINES_MAX];
    int count = 0;
};

// The strings of one timer: the time, then (right timer with an apple total)
// the last apple's time when an apple was taken and the apple count.
TimerLayout timer_layout(const TimerInput& in, const TimerSettings& settings, int screen_width, int screen_height);

// The split difference (steps, negative ahead) in the apple line's size under
// the left timer, with its sign: "-00:01:24", "+00:00:02".
TimerText timer_split_line(int64_t diff, const TimerSettings& settings, int screen_height);
