// The online client's parts (session commands, file transfers, battles) as
// one: their commands and their hooks into the game and the game commands,
// in the order the program installs them. Tests that run the real client
// wire it through these too, so they run what the program runs.
#pragma once
#include "base/errors.h"
#include "console/csys.h"

struct GameCommandHooks;
struct GameHooks;

struct OnlineClient;

// The commands act on client (the console keeps it for them); the hooks'
// user pointer becomes the client, so one client serves each game.
[[nodiscard]] ErrorCode net_register_online_commands(OnlineClient* client, Csys* cs);
void net_fill_online_game_hooks(OnlineClient* client, GameHooks* hooks);
void net_fill_online_command_hooks(OnlineClient* client, GameCommandHooks* hooks);
