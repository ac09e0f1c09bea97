// The pieces of the vurix executable: the start-up table (main_startup.cpp),
// the frame (main_frame.cpp) and the entry point with the main loop
// (main.cpp). They live in the executable because they see every subsystem.
#pragma once
#include <cstdint>
#include <span>

#include "base/errors.h"
#include "app/startup.h"

// The application event record of the window system (resize and the like).
struct AppEvent;

// The argument vector, kept for the steps that read it (working directory,
// command line).
struct EntryArgs {
    int argc = 0;
    char** argv = nullptr;
    bool quit = false;  // set by a step that ends the program before its window (-h, bad arguments)
    int exit_code = 0;  // the process's exit code when quit is set
};
extern EntryArgs entry_args;

struct AppState;
// The program's start settings, run flags and background rule (main.cpp):
// the command line fills them, the console and the frame read them.
AppState* entry_app();

struct FrameClock;
// The program's frame clock (main.cpp): started by its row, paced by the
// frame, read by the game, the online client and the panels.
FrameClock* entry_clock();

// Every module of the program in start-up order.
std::span<const StartupStep> startup_table();

struct OnlineClient;
// The program's online client, the one it has (main_online.cpp).
OnlineClient* entry_online();

struct Console;
// The program's console (main_console.cpp) and its start-up row.
Console* entry_console();
[[nodiscard]] ErrorCode entry_console_start();
void entry_console_stop();

struct DispatchHooks;
struct Game;
struct GameSettings;
// The program's game (null before its start-up row and after its stop) and
// the settings it reads, which the console binds to their cvars.
Game* entry_game();
GameSettings* entry_game_settings();
// The game in the program (main_game.cpp): the simulation-state and
// online-list rows, the frame's game update and the game's dispatch hooks.
[[nodiscard]] ErrorCode entry_game_start();
void entry_game_stop();
[[nodiscard]] ErrorCode entry_online_lists_start();
void entry_online_lists_stop();
[[nodiscard]] ErrorCode entry_game_update();
// True while a menu covers a run that stands still (entry_game_update skips
// it) and the editor is not open: the picture changes only with the menu.
bool entry_menu_over_still_run();
void entry_game_dispatch_hooks(DispatchHooks* hooks);

struct TimeStore;
struct Replay;
struct LevelRef;
// The local times (main_times.cpp): the store's start-up row, the store
// itself (null when it could not be opened), the game's hook for a finished
// run, and the rider's own best on the loaded level.
[[nodiscard]] ErrorCode entry_times_start();
void entry_times_stop();
TimeStore* entry_times();
bool entry_run_finished(void* user, const Replay& run);
[[nodiscard]] bool entry_local_personal_best(int32_t* time);
bool entry_load_personal_best(void* user, const LevelRef& level, Replay* ghost);
// The timer's split difference for the live ride against the personal best.
void entry_times_timer_install();

// The online client's kuski cache (main_online.cpp): its start-up row
// creates it and loads the cache files; the stop saves them and frees it.
[[nodiscard]] ErrorCode entry_kuski_cache_start();
void entry_kuski_cache_stop();

struct SceneState;
// The program's scene (main_startup.cpp), started by its row.
SceneState* entry_scene();
// The online players as the scene draws them (main_online.cpp).
void entry_scene_online_install();

struct Audio;
// The game's sound (main_audio.cpp): its start-up row and the frame's riders.
Audio* entry_audio();
[[nodiscard]] ErrorCode entry_audio_start();
void entry_audio_stop();
void entry_audio_update();

// Key bindings released at the ordinary end of the main loop, so the "-"
// half of every held command runs before the modules shut down.
void entry_release_keys();

// One pass of the main loop. poll_events drains the window system's event
// queue; the window-system event filter passes false (and maybe a resize
// event) while it drives frames itself during a move or resize.
[[nodiscard]] ErrorCode frame_step(bool poll_events, const AppEvent* event);
