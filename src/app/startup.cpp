/*
 * Walks one step table forwards to start it and backwards to stop it. The `started` count from
 * startup_run is what startup_shutdown takes at the end. A run that failed or quit has already
 * unwound itself and reports 0, so passing that count on stops nothing a second time.
 */
#include "app/startup.h"

StartupOutcome startup_run(std::span<const StartupStep> steps, const bool* quit_request) {
    StartupOutcome outcome;
    for (int i = 0; i < int(steps.size()); i++) {
        const StartupStep& step = steps[size_t(i)];
        ErrorCode code = step.start ? step.start() : ERR_OK;
        if (code > 0) {
            // The failing step's own stop is not called: a failure at index 3 stops 2, 1 and 0.
            startup_unwind(steps, i);
            outcome.code = code;
            outcome.failed_step = i;
            outcome.started = 0;
            return outcome;
        }
        if (quit_request && *quit_request) {
            startup_unwind(steps, i + 1);
            outcome.quit = true;
            outcome.failed_step = i;
            outcome.started = 0;
            return outcome;
        }
        outcome.started = i + 1;
    }
    return outcome;
}

void startup_unwind(std::span<const StartupStep> steps, int count) {
    if (count > int(steps.size())) count = int(steps.size());
    for (int i = count - 1; i >= 0; i--) {
        if (steps[size_t(i)].stop) steps[size_t(i)].stop();
    }
}

void startup_shutdown(std::span<const StartupStep> steps, int started) {
    if (started > int(steps.size())) started = int(steps.size());
    for (int i = started - 1; i >= 0; i--) {
        const StartupStep& step = steps[size_t(i)];
        if (step.stop_at_exit && step.stop) step.stop();
    }
}
