// vurix: the entry point. Starts every module in the order of the start-up
// table, runs frames until something clears `running`, then shuts down.
#include <cstdio>

#include "base/app_state.h"
#include "base/clock.h"
#include "base/log.h"
#include "base/resources.h"
#include "app/main_entry.h"
#include "sim/internal_levels.h"

EntryArgs entry_args;

namespace {

AppState program_app;
FrameClock program_clock;

// The main loop: 0 after a normal quit, 1 when a frame failed.
int run_main_loop() {
    clock_begin_frames(&program_clock);
    while (program_app.run.running) {
        if (frame_step(true, nullptr) > 0) return 1;
    }
    entry_release_keys();
    return 0;
}

}  // namespace

AppState* entry_app() { return &program_app; }
FrameClock* entry_clock() { return &program_clock; }

int main(int argc, char** argv) {
    // The identities of the levels this build ships, generated from their files.
    internal_level_identities_set(internal_level_table_builtin());
    entry_args.argc = argc;
    entry_args.argv = argv;
    std::span<const StartupStep> steps = startup_table();

    StartupOutcome started = startup_run(steps, &entry_args.quit);
    if (started.code > 0 || started.quit) {
        if (started.code > 0) {
            log_debug("start-up stopped at \"%s\" (%d)", steps[size_t(started.failed_step)].name,
                      started.code);
        }
        std::fflush(stdout);
        return started.code > 0 ? started.code : entry_args.exit_code;
    }

    // Start-up has read what it needs from the archive's block.
    resources_drop_block();
    // Without a window there is nothing to run yet: the user-interface step
    // leaves `running` false until the window exists, and the loop is skipped.
    int exit_code = run_main_loop();
    startup_shutdown(steps, started.started);
    std::fflush(stdout);
    return exit_code;
}
