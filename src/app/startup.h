// The start-up runner: the program's modules start from one ordered table of
// {name, start, stop}. The first start that fails ends start-up, and the
// modules already started are stopped in reverse order, so every module can
// assume that what it builds on is up for as long as it is.
#pragma once
#include <span>

#include "base/errors.h"

struct StartupStep {
    const char* name;
    ErrorCode (*start)();  // null: nothing to start; a result above 0 is a failure
    void (*stop)();        // null: nothing to release (or the process exit reclaims it)
    // Stopped at the ordinary end of the program too. The other modules'
    // memory goes with the process; only those with effects outside it
    // (window, saved settings, cache files, sockets) are shut down.
    bool stop_at_exit = false;
};

struct StartupOutcome {
    ErrorCode code = ERR_OK;  // the failed step's code, or ERR_OK
    int started = 0;          // steps whose start succeeded and are still up
    int failed_step = -1;     // index of the step that failed or asked to quit
    bool quit = false;        // a step asked for a clean end (code 0)
};

// Starts the steps in order. After each start, a set *quit_request (may be
// null) ends start-up like a failure but with code 0: the steps started so
// far, that one included, are stopped in reverse order.
StartupOutcome startup_run(std::span<const StartupStep> steps, const bool* quit_request);

// Stops steps[count-1] .. steps[0], in that order.
void startup_unwind(std::span<const StartupStep> steps, int count);

// The ordinary end: stops the steps marked stop_at_exit among the first
// `started`, in reverse order of their start.
void startup_shutdown(std::span<const StartupStep> steps, int started);
