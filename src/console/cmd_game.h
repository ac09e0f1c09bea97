// The game's commands: the held inputs of the bike, the replay speed keys
// and the free-spy camera, and the commands that load levels, play, ghost,
// merge, save and delete replays and levels. They act on the game controller
// (sim/game.h) and ask the layers above through ConsoleHooks (dialogs, list
// refreshes) and GameCommandHooks (downloads, the online spy cursor).
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "console/csys.h"

struct GameHooks;

enum : int { GAME_DOWNLOAD_LEVEL = 0, GAME_DOWNLOAD_REPLAY = 1 };

// The online client's side of the commands. Every pointer may be null.
struct GameCommandHooks {
    void* user = nullptr;
    // Asks the server for a missing level (by name, and identity when not 0)
    // or replay (by name), and runs follow_up once it has arrived. False when
    // nothing was requested (not connected).
    bool (*download)(void* user, int kind, const char* name, uint32_t identity, const char* follow_up) = nullptr;
    // Moves the spy cursor over the online players: 0 none, +1 next, -1 previous.
    void (*move_spy_cursor)(void* user, int step) = nullptr;
};

// Installs the hooks (null removes them).
void game_commands_set_hooks(const GameCommandHooks* hooks);

// Registers the game's commands in the command table's order, from the bike
// inputs (`throttle`) through `deleterec`.
[[nodiscard]] ErrorCode game_register_commands(Csys* cs);

// The replay list was the source of the replay on show (`rec2`, `merge2`),
// for the focus of the lists; a new run clears it through the game's hooks.
bool game_commands_replay_list_source();
void game_commands_clear_replay_list_source();
// Fills the game hooks that read and clear that flag.
void game_commands_fill_game_hooks(GameHooks* hooks);
