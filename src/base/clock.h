// The frame clock: the program's notion of time (seconds since start as
// Fixed, the duration of the last frame) and the per-frame sleep that holds
// the main loop at the wanted frame rate. In constant-rate mode every frame
// lasts exactly 1/rate seconds of game time, however long it really took.
// The program keeps one clock (app/) and hands it to the modules that read
// the time; tests make their own, with a fake platform.
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "base/fixed.h"

// The frame-rate limit (the `fps` setting): 0 is no limit, else at least 10.
constexpr int CLOCK_FPS_DEFAULT = 1000;
constexpr int CLOCK_FPS_MAX = 100000;

// Where the clock gets its ticks and how it waits. The default reads the
// monotonic clock and sleeps with the kernel's high-resolution timer; tests
// install a fake to run the pacing without waiting.
struct ClockPlatform {
    int64_t (*frequency)();
    int64_t (*counter)();
    void (*sleep)(int64_t hundred_ns);  // relative delay in 100-ns units
};

struct FrameClock {
    int64_t frequency = 0;  // counter ticks per second
    int64_t start = 0;      // counter value at clock_start
    Fixed now{0};           // seconds since start, as of this frame
    Fixed previous{0};      // now of the previous frame
    float frame_time = 0;   // seconds between the previous frame and this one
    double sleep_carry = 0; // the previous frame's sleep, nanoseconds
    // The settings, kept by clock_start. fps is bound to its cvar.
    int fps = CLOCK_FPS_DEFAULT;
    // The constant rate in frames per second; 0 or less runs on real time.
    // Set by clock_start from the command line's -c.
    int constfps = 0;
    // The display's refresh rate when vertical sync was asked for and the
    // driver cannot do it, else 0: pacing then holds at most this rate.
    int vsync_fallback = 0;
    const ClockPlatform* platform = nullptr;  // null: the real clock
};

// Starts the clock from now at the constant rate given (0: real time),
// keeping fps, vsync_fallback and platform.
[[nodiscard]] ErrorCode clock_start(FrameClock* clock, int constfps);
void clock_stop(FrameClock* clock);
// Seconds since clock_start, computed in integers from the counter.
Fixed clock_read(const FrameClock& clock);
// Just before the first frame: the first frame's time counts from here, so
// the start-up (window, shaders, fonts, the level) is not one long frame that
// a run loaded during it would ride through.
void clock_begin_frames(FrameClock* clock);
// Once at the start of every frame: updates now and frame_time and sleeps up
// to the rate limit (forced_rate when not 0, else fps).
[[nodiscard]] ErrorCode pace_frame(FrameClock* clock, int forced_rate);
