/*
 * Pure functions over the settings record and run flags; neither changes state or remembers
 * anything.
 */
#include "base/app_state.h"

int app_disabled_command_mask(const StartSettings& start) {
    if (app_test_mode(start)) return 3;
    return app_constfps_on(start) ? 2 : 0;
}

bool app_in_background(const AppState& app) {
    return app.start.constfps == 0 && !app.run.window_focused && app.bgchill != 0;
}
