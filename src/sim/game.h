// The game controller: the loaded level, the live bike, the four replays, the
// current mode and the clock that turns real time into 1/500 s steps. It
// records every live run (sim/recorder.h), plays replays back, ghosts and
// merges (sim/playback.h), and reports its events on the eev queue
// (sim/game_eev.h) while online.
//
// Later subsystems (status line, play menu, window 2, spy cursor, kuski
// cache, battles) are reached through GameHooks; an unset hook does nothing.
// The settings it reads are GameSettings, bound to cvars by the console.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "sim/bike.h"
#include "sim/collision.h"
#include "sim/game_eev.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "sim/recorder.h"
#include "sim/replay.h"

enum : int {
    GAME_MODE_PLAY = 0,
    GAME_MODE_GHOST = 1,
    GAME_MODE_REPLAY = 2,
    GAME_MODE_MERGE = 3,
    GAME_MODE_FREE_CAMERA = 4,
};

// run_end_pending: a run just ended; the post-run key lock is waiting.
enum : int { RUN_END_NONE = 0, RUN_END_JUST_ENDED = 1, RUN_END_LOCK_WAITING = 2 };

// A level load (ghost, replay, merge) found the replay's level missing: the
// caller may download it by the LevelRef handed back.
constexpr ErrorCode GAME_LEVEL_MISSING = 1000;

constexpr int REPLAY_NAME_SIZE = 32;
constexpr const char* LAST_RUN_NAME = "<last run>";
constexpr const char* PERSONAL_BEST_NAME = "<personal best>";

// Ghosts riding at once: the first (replay B, which the ghost commands set)
// and up to seven more beside it.
constexpr int GHOSTS_MAX = 8;
constexpr int GHOSTS_EXTRA = GHOSTS_MAX - 1;

// Speed keys, slowest first: slow128 ... slow2, then fast2 ... fast128.
constexpr int SPEED_STEPS = 7;  // 2, 4, ..., 128

// Held keys, set by the console's +/- commands.
struct GameKeys {
    bool throttle = false;
    bool brake = false;
    bool left = false;   // counter-clockwise volt
    bool right = false;  // clockwise volt
    bool turn = false;
    bool zoom_in = false;
    bool zoom_out = false;
    bool cam_up = false;  // free camera
    bool cam_down = false;
    bool cam_left = false;
    bool cam_right = false;
    bool cam_fast = false;
    bool pause = false;
    bool rewind = false;
    bool fast[SPEED_STEPS] = {};  // [0] fast2 ... [6] fast128
    bool slow[SPEED_STEPS] = {};  // [0] slow2 ... [6] slow128
};

// The speed the held keys ask a replay or the free camera for: 0 paused,
// else the factor (a slow key wins over a fast one, the largest of each).
float game_keys_speed(const GameKeys& keys);

// The settings the controller reads and writes, with their defaults; the
// console binds them to the cvars of the same names.
struct GameSettings {
    float zoom = 1.0f;
    int freespy = 0;
    int noescrestart = 0;
    int turndebnc = 0;  // steps
    int recloop = 1;
    int autoghost = 1;  // a level started in play mode gets its personal best as the ghost
    float spymulslow = 1.0f;
    float spymulfast = 4.0f;
    int timerms = 0;
    char recfmt[32] = "%l%n%t";
    char recdir[256] = "rec";
    char lastext[16] = "";
    char lastoff[16] = "";
    char lastint[16] = "QWQUU001";
    int lastlevsrc = 1;
    LevelDirs level_dirs;  // extdir, offlinedir and the resource opener
};

// The game's ways out to later subsystems. Every pointer may be null.
struct GameHooks {
    void* user = nullptr;
    // A refresh request for the status panel (replay names, merge view).
    void (*refresh_status)(void* user) = nullptr;
    // The text line under the play menu, and the play menu's title.
    void (*set_play_text)(void* user, const char* text) = nullptr;
    void (*set_play_title)(void* user, const char* text) = nullptr;
    // Shows window 2 on the replay list or the play menu, first row selected.
    void (*show_menu_window)(void* user, bool replay_list) = nullptr;
    // A window has the keyboard focus; an online player is being spied on.
    bool (*window_has_focus)(void* user) = nullptr;
    bool (*spying)(void* user) = nullptr;
    // Sets the online spy cursor to none.
    void (*stop_spying)(void* user) = nullptr;
    // Kuski cache: the record of a kuski id (null when unknown), optionally
    // asking the server about it; and the name held for an id (null when the
    // id is not in the cache).
    const void* (*kuski_find)(void* user, int32_t id, bool ask_server) = nullptr;
    const char* (*kuski_name)(void* user, int32_t id) = nullptr;
    // The level of a running apple battle (false when none runs).
    bool (*apple_battle_level)(void* user, LevelRef* level) = nullptr;
    // A live run just finished (the flower reached with every apple taken);
    // its complete recording is `run`, with the level and result set. True
    // when it became the level's personal best: an automatic ghost then
    // takes it at the next run start.
    bool (*run_finished)(void* user, const Replay& run) = nullptr;
    // With autoghost on: reads the personal-best replay of `level` into
    // `ghost` (true), or leaves it and answers false when there is none.
    bool (*load_personal_best)(void* user, const LevelRef& level, Replay* ghost) = nullptr;
};

struct Game {
    LevelFile levels[2];
    LevelCollision collisions[2];
    int current = 0;  // the pair in play; the other is the spare

    BikeState live;  // the own run, or the free camera's position
    Replay replays[4];
    Replay* a = nullptr;  // the recording of the live run; replay and merge view
    Replay* b = nullptr;  // the ghost; the merge's second replay
    Replay* spare_a = nullptr;
    Replay* spare_b = nullptr;
    // The ghosts after the first, on the level loaded, in step with it.
    Replay extra[GHOSTS_EXTRA];
    bool extra_made = false;  // their buffers exist (made at the first one added)
    int extra_count = 0;
    char extra_names[GHOSTS_EXTRA][REPLAY_NAME_SIZE] = {};
    const void* kuski_extra[GHOSTS_EXTRA] = {};

    LevelRef level_ref;
    bool level_loaded = false;
    bool level_changed = false;  // set at every load, cleared by the scene
    int level_source = LEVEL_SOURCE_EXTERNAL;

    int mode = GAME_MODE_PLAY;
    bool playing = false;
    bool ghost_running = false;
    int run_end_pending = RUN_END_NONE;
    Recorder recorder;  // input_block and prev_input of the live run
    uint8_t seed = 0;
    uint32_t run_options = 0;
    bool battle_level = false;
    GameKeys keys;
    float accumulator = 0.0f;
    bool normal_speed = true;
    int merge_view = 0;  // 0 follows replay A, 1 replay B
    // The ghost is the personal best, set by autoghost; a new best replaces
    // it at the next run start.
    bool auto_ghost = false;
    bool auto_ghost_stale = false;
    bool ghost_refused = false;  // unghost on this level: no automatic ghost until the next load
    int64_t loop_count = 0;
    char replay_name_a[REPLAY_NAME_SIZE] = {};
    char replay_name_b[REPLAY_NAME_SIZE] = {};
    int32_t kuski_id = 0;
    const void* kuski_own = nullptr;
    const void* kuski_a = nullptr;
    const void* kuski_b = nullptr;

    // Turn debounce.
    int64_t last_release = -10000;
    bool turn_pressed = false;
    bool turn_accepted = false;

    bool reset_requested = false;
    bool start_requested = false;
    bool online = false;
    EevQueue* eev = nullptr;       // the online client's event queue while online
    bool replay_finished = false;  // every replay shown has stopped (test mode)
    // A single level or replay named on the command line: no menu comes up
    // when a run ends.
    bool test_mode = false;
    // The replay on show was picked in the replay list (`rec2`, `merge2`):
    // the menu that follows it comes up on that list. A new run clears it.
    bool replay_from_list = false;

    GameSettings* settings = nullptr;  // the program's, bound to the cvars
    GameHooks hooks;
};

// Makes a game with nothing loaded, reading and writing `settings` (which
// must outlive it; the console binds them to their cvars); ERR_MEMORY when
// it cannot. game_destroy frees it (null is ignored).
[[nodiscard]] ErrorCode game_init(Game** out, GameSettings* settings);
void game_destroy(Game* game);
// Installs the hooks (null removes them all).
void game_set_hooks(Game* game, const GameHooks* hooks);

const LevelFile& game_level(const Game* game);
const LevelCollision& game_collision(const Game* game);
// The replay followed by the camera and the status line.
const Replay& game_viewed_replay(const Game* game);

void game_update(Game* game, float frame_time);

void game_request_play(Game* game);
void game_request_reset(Game* game);

// Loading levels: ERR_OK, or the loader's result (ERR_NOT_FOUND when the
// level is missing, ERR_GENERAL for another failure).
[[nodiscard]] ErrorCode game_load_level(Game* game, const LevelRef& ref, int source, bool free_camera);
[[nodiscard]] ErrorCode game_load_level_path(Game* game, const char* path, bool free_camera);
void game_set_free_camera(Game* game, bool on);

// Ghost, replay and merge: ERR_OK; GAME_LEVEL_MISSING with the level in *missing
// (which may be null); or another error already reported.
[[nodiscard]] ErrorCode game_ghost(Game* game, const char* name, LevelRef* missing);
void game_unghost(Game* game);
// One more ghost beside the first, from "%s.rec" in recdir or from memory:
// the first ghost when none rides yet; refused (and said) when the replay is
// of another level or GHOSTS_MAX ride already.
[[nodiscard]] ErrorCode game_add_ghost(Game* game, const char* name);
[[nodiscard]] ErrorCode game_add_ghost_memory(Game* game, const void* bytes, size_t size, const char* name);
[[nodiscard]] ErrorCode game_replay(Game* game, const char* name, LevelRef* missing);
[[nodiscard]] ErrorCode game_replay_path(Game* game, const char* path, LevelRef* missing);
[[nodiscard]] ErrorCode game_replay_memory(Game* game, const void* bytes, size_t size, const char* name, LevelRef* missing);
[[nodiscard]] ErrorCode game_merge(Game* game, const char* name_a, const char* name_b, LevelRef* missing);
[[nodiscard]] ErrorCode game_merge_memory(Game* game, const void* bytes_a, size_t size_a, const char* name_a, const void* bytes_b,
                            size_t size_b, const char* name_b, LevelRef* missing);
void game_replay_restart(Game* game);
void game_replay_to_end(Game* game);
void game_merge_view_toggle(Game* game);
void game_merge_view_reset(Game* game);
[[nodiscard]] ErrorCode game_save_replay(Game* game, const char* name);
// The default name for saving replay A, from the recfmt template.
void replay_default_name(Game* game, char (&out)[REPLAY_NAME_SIZE]);

void game_set_seed(Game* game, uint8_t seed);
void game_set_kuski_id(Game* game, int32_t id);
void game_refresh_kuski(Game* game);
// Online: the game reports its level, runs and inputs on `eev` (the online
// client's queue) until game_online_end.
void game_online_begin(Game* game, EevQueue* eev);
void game_online_end(Game* game);
// Recomputes battle_level (also when a battle starts or ends).
void game_recompute_battle_level(Game* game);
bool game_is_replay_mode(const Game* game);

// The post-run key lock's side of the death delay.
int game_run_end_pending(const Game* game);
void game_set_run_end_pending(Game* game, int state);
void game_run_end_ack(Game* game);
void game_end_message(Game* game, bool from_reset);

void game_clear_level_changed(Game* game);
bool game_replay_finished(const Game* game);
