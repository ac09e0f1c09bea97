/*
 * Defines the program-wide state and derives the disabled-command mask and the background test
 * from it.
 */
#include "base/app_state.h"

StartSettings app_start;
RunFlags app_run;
int app_bgchill = 1;

int app_disabled_command_mask() {
    if (app_test_mode()) return 3;
    return app_constfps_on() ? 2 : 0;
}

bool app_in_background() { return app_start.constfps == 0 && !app_run.window_focused && app_bgchill != 0; }
