// The online client's parts (session commands, file transfers, battles) as
// one: their commands and their hooks into the game and the game commands,
// in the order the program installs them. Tests that run the real client
// wire it through these too, so they run what the program runs.
#pragma once
#include "base/errors.h"
#include "console/csys.h"

struct GameCommandHooks;
struct GameHooks;

ErrorCode net_register_online_commands(Csys* cs);
void net_fill_online_game_hooks(GameHooks* hooks);
void net_fill_online_command_hooks(GameCommandHooks* hooks);
