#include "base/clock.h"

#include <sys/resource.h>

#include <cerrno>
#include <ctime>


namespace {

int64_t monotonic_frequency() { return 1000000000; }

int64_t monotonic_counter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A relative high-resolution sleep, resumed after a signal so the frame still
// waits its whole delay.
void monotonic_sleep(int64_t hundred_ns) {
    if (hundred_ns <= 0) return;
    timespec request{};
    request.tv_sec = time_t(hundred_ns / 10000000);
    request.tv_nsec = long(hundred_ns % 10000000) * 100;
    timespec remaining{};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &request, &remaining) == EINTR) request = remaining;
}

const ClockPlatform kMonotonic = {monotonic_frequency, monotonic_counter, monotonic_sleep};

const ClockPlatform& platform_of(const FrameClock& clock) { return clock.platform ? *clock.platform : kMonotonic; }

}  // namespace

ErrorCode clock_start(FrameClock* clock, int constfps) {
    FrameClock& c = *clock;
    const ClockPlatform& platform = platform_of(c);
    c.frequency = platform.frequency();
    c.start = platform.counter();
    c.now = c.previous = Fixed{0};
    c.frame_time = 0;
    c.sleep_carry = 0;
    c.constfps = constfps;
    // A slightly raised priority keeps the wake-up after the frame sleep
    // prompt. Without the right to raise it (the usual case for a user) the
    // game simply runs at normal priority.
    setpriority(PRIO_PROCESS, 0, -5);
    // The kernel's timers already have sub-millisecond resolution, so there
    // is no system timer resolution to ask for here.
    return ERR_OK;
}

void clock_stop(FrameClock*) {}

Fixed clock_read(const FrameClock& clock) {
    int64_t elapsed = platform_of(clock).counter() - clock.start;
    int64_t f = clock.frequency;
    if (f <= 0) return FIXED_ZERO;
    int64_t whole = elapsed / f;
    int64_t part = elapsed % f;
    // part < f, so part * 2^32 fits for any counter up to 2^31 ticks per second.
    uint64_t fraction = uint64_t((part << 32) / f);
    return Fixed{int64_t((uint64_t(whole) << 32) + fraction)};
}

void clock_begin_frames(FrameClock* clock) {
    if (clock->constfps > 0) return;  // game time there is the frame count
    clock->now = clock_read(*clock);
    clock->previous = clock->now;
}

ErrorCode pace_frame(FrameClock* clock, int forced_rate) {
    FrameClock& c = *clock;
    if (c.constfps > 0) {
        c.frame_time = 1.0f / float(c.constfps);
        c.previous = c.now;
        // A float of at most 1 times 2^32 is an exact integer here, so the
        // clock moves by exactly the frame time every frame.
        c.now += Fixed{int64_t(double(c.frame_time) * 4294967296.0)};
        return ERR_OK;
    }
    c.now = clock_read(c);
    c.frame_time = float(double((c.now - c.previous).raw) * (1.0 / 4294967296.0));
    c.previous = c.now;

    int target = forced_rate != 0 ? forced_rate : c.fps;
    if (forced_rate == 0 && c.vsync_fallback > 0 && (target == 0 || target > c.vsync_fallback)) {
        target = c.vsync_fallback;
    }
    if (target == 0) return ERR_OK;
    if (target < 10) target = 10;
    // The frame time just measured includes the previous sleep, so adding
    // that sleep back makes the next sleep correct for what drawing and
    // updating really cost: long frames shrink it, short ones grow it.
    double sleep = (1.0 / target - double(c.frame_time)) * 1e9 + c.sleep_carry;
    if (sleep < 0) sleep = 0;
    c.sleep_carry = sleep;
    platform_of(c).sleep(int64_t(sleep * 0.01));
    return ERR_OK;
}
