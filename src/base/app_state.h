// The program's start settings (filled from the command line before the
// later modules start, read by them afterwards), the run flags of the main
// loop and the background rule, in one record. The program keeps one (app/)
// and hands it to the modules that read or set it, by way of their console;
// tests make their own.
#pragma once

#include "base/version.h"

inline constexpr const char* DEFAULT_STARTUP_CONFIG = "cfg/autoexec.cfg";

enum : int { START_MODE_NONE = 0, START_MODE_LEV = 1, START_MODE_REC = 2 };
enum : int { FULLSCREEN_DEFAULT = -1, FULLSCREEN_OFF = 0, FULLSCREEN_ON = 1 };

struct StartSettings {
    int start_mode = START_MODE_NONE;
    const char* start_path = nullptr;  // points into the argument vector
    const char* startup_config = DEFAULT_STARTUP_CONFIG;  // -a
    int fullscreen_override = FULLSCREEN_DEFAULT;          // -w, -f
    int resolution_width = -1;                             // -r
    int resolution_height = -1;
    int constfps = 0;                // -c; 0 or less is off
    bool dump_frames = false;        // -d
    bool exit_after_replay = false;  // -o
    const char* edit_path = nullptr;  // --edit: the level the editor opens at start
};

struct RunFlags {
    bool running = false;         // the main loop continues while set
    bool exit_requested = false;  // `exit` ran, perhaps before the loop began
    bool window_focused = false;  // follows the window's focus events
};

struct AppState {
    StartSettings start;
    RunFlags run;
    // The `bgchill` setting: while the window is in the background (and no
    // constant rate is set), run at 10 frames per second and draw nothing.
    int bgchill = 1;
};

// In the background (window not focused, `bgchill` on, no constant rate)
// the game keeps updating at 10 frames per second but draws nothing. A
// constant rate asks for every frame, so it never applies then.
bool app_in_background(const AppState& app);

// Test mode: a single level or replay named on the command line, played with
// the user interface and online functions switched off.
inline bool app_test_mode(const StartSettings& start) { return start.start_mode != START_MODE_NONE; }
inline bool app_constfps_on(const StartSettings& start) { return start.constfps > 0; }

// Commands the console ignores: 1 user-interface commands, 2 online
// commands. Test mode drops both; a constant frame rate drops online play,
// whose timing would not match the game's.
int app_disabled_command_mask(const StartSettings& start);
