// The game's commands: the held inputs of the bike, the replay speed keys
// and the free-spy camera, and the commands that load levels, play, ghost,
// merge, save and delete replays and levels. They act on the game controller
// (sim/game.h) and ask the layers above through ConsoleHooks (dialogs, list
// refreshes) and GameCommandHooks (downloads, the online spy cursor).
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "console/csys.h"
#include "console/game_command_hooks.h"

// Installs the hooks in the console whose commands use them (null removes
// them); console_create keeps them.
struct Console;
void game_commands_set_hooks(Console* console, const GameCommandHooks* hooks);

// Registers the game's commands in the command table's order, from the bike
// inputs (`throttle`) through `deleterec`.
[[nodiscard]] ErrorCode game_register_commands(Csys* cs);

// `rec2` and `merge2` mark the replay they show as picked in the replay
// list (the game's replay_from_list), for the focus of the lists.
