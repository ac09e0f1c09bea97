// The frame clock: the program's notion of time (seconds since start as
// Fixed, the duration of the last frame) and the per-frame sleep that holds
// the main loop at the wanted frame rate. In constant-rate mode every frame
// lasts exactly 1/rate seconds of game time, however long it really took.
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "base/fixed.h"

struct FrameClock {
    int64_t frequency = 0;  // counter ticks per second
    int64_t start = 0;      // counter value at clock_start
    Fixed now{0};           // seconds since start, as of this frame
    Fixed previous{0};      // now of the previous frame
    float frame_time = 0;   // seconds between the previous frame and this one
    double sleep_carry = 0; // the previous frame's sleep, nanoseconds
};

extern FrameClock frame_clock;

// The frame-rate limit (the `fps` setting): 0 is no limit, else at least 10.
constexpr int CLOCK_FPS_DEFAULT = 1000;
constexpr int CLOCK_FPS_MAX = 100000;
extern int clock_fps;
// The display's refresh rate when vertical sync was asked for and the driver
// cannot do it, else 0: pacing then holds at most this rate.
extern int clock_vsync_fallback;
// The constant rate in frames per second; 0 or less runs on real time.
// Set by clock_start from the command line's -c.
extern int clock_constfps;

// Where the clock gets its ticks and how it waits. The default reads the
// monotonic clock and sleeps with the kernel's high-resolution timer; tests
// install a fake to run the pacing without waiting.
struct ClockPlatform {
    int64_t (*frequency)();
    int64_t (*counter)();
    void (*sleep)(int64_t hundred_ns);  // relative delay in 100-ns units
};
// Null restores the real clock.
void clock_set_platform(const ClockPlatform* platform);

[[nodiscard]] ErrorCode clock_start(int constfps);
void clock_stop();
// Seconds since clock_start, computed in integers from the counter.
Fixed clock_read();
// Just before the first frame: the first frame's time counts from here, so
// the start-up (window, shaders, fonts, the level) is not one long frame that
// a run loaded during it would ride through.
void clock_begin_frames();
// Once at the start of every frame: updates now and frame_time and sleeps up
// to the rate limit (forced_rate when not 0, else clock_fps).
[[nodiscard]] ErrorCode pace_frame(int forced_rate);
