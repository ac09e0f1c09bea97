// The game in the program: the simulation-state and online-list rows of the
// start-up table, the frame's game update, the user interface's hooks into
// the game, and the game's side of the input dispatch.
#include "base/app_state.h"
#include "base/clock.h"
#include "app/main_entry.h"
#include "console/cmd_game.h"
#include "console/config.h"
#include "platform/input_dispatch.h"
#include "net/net_wiring.h"
#include "net/online_client.h"
#include "net/session.h"
#include "sim/game.h"
#include "ui/editor_screen.h"
#include "ui/ui_create.h"

namespace {

GameSettings program_game_settings;
Game* program_game = nullptr;

int dispatch_game_mode(void*) { return program_game->mode; }
int dispatch_run_end_state(void*) { return game_run_end_pending(program_game); }
void dispatch_set_run_end_state(void*, int state) { game_set_run_end_pending(program_game, state); }
void dispatch_run_end_ack(void*) { game_run_end_ack(program_game); }
bool dispatch_replay_finished(void*) { return game_replay_finished(program_game); }

}  // namespace

Game* entry_game() { return program_game; }
GameSettings* entry_game_settings() { return &program_game_settings; }

ErrorCode entry_game_start() {
    TRY(game_init(&program_game, &program_game_settings));
    program_game->test_mode = app_test_mode(entry_app()->start);
    entry_online()->game = program_game;
    entry_console()->game = program_game;
    GameHooks hooks;
    ui_fill_game_hooks(&hooks);
    net_fill_online_game_hooks(entry_online(), &hooks);
    hooks.run_finished = entry_run_finished;
    hooks.load_personal_best = entry_load_personal_best;
    editor_screen_wrap_game_hooks(&hooks);
    game_set_hooks(program_game, &hooks);
    GameCommandHooks command_hooks;
    net_fill_online_command_hooks(entry_online(), &command_hooks);
    game_commands_set_hooks(entry_console(), &command_hooks);
    return ERR_OK;
}

void entry_game_stop() {
    game_commands_set_hooks(entry_console(), nullptr);
    entry_console()->game = nullptr;
    entry_online()->game = nullptr;
    game_destroy(program_game);
    program_game = nullptr;
}

// The online client's lists, tables and queues (the eev queue among them).
ErrorCode entry_online_lists_start() { return online_lists_init(entry_online()); }
void entry_online_lists_stop() { online_lists_free(entry_online()); }

// A run in progress stands still while a menu or the level editor covers it (the main menu at
// start, a list opened with focus): its timer shows only time ridden. The
// steps it does not take are simply not taken, so replays stay exact.
// The riding keys' hint of the first ride: on while wanted, gone for good
// (ridehint off, saved) with the first riding key.
void update_ride_hint() {
    static bool shown = false;
    bool want = ui_ride_hint_wanted();
    const GameKeys& keys = program_game->keys;
    if (want && (keys.throttle || keys.brake || keys.left || keys.right || keys.turn)) {
        entry_console()->cvars.ridehint = 0;
        want = false;
    }
    if (want != shown) {
        shown = want;
        ui_refresh_status();
    }
}

bool entry_menu_over_still_run() {
    return program_game && program_game->playing && ui_menu_open() && !editor_screen_editing();
}

ErrorCode entry_game_update() {
    if (!program_game) return ERR_OK;
    update_ride_hint();
    if (program_game->playing && (ui_menu_open() || editor_screen_editing())) return ERR_OK;
    game_update(program_game, entry_clock()->frame_time);
    return ERR_OK;
}

void entry_game_dispatch_hooks(DispatchHooks* hooks) {
    hooks->game_mode = dispatch_game_mode;
    hooks->run_end_state = dispatch_run_end_state;
    hooks->set_run_end_state = dispatch_set_run_end_state;
    hooks->run_end_ack = dispatch_run_end_ack;
    hooks->replay_finished = dispatch_replay_finished;
}
