// The real online client in a test: the command table of a headless client
// (the window-free commands, the game's and the online client's) and the
// online client's hooks into the game, as the program installs them.
#pragma once
#include "base/errors.h"
#include "console/cmd_config.h"
#include "console/cmd_game.h"
#include "console/csys.h"
#include "net/net_wiring.h"
#include "net/online_client.h"
#include "sim/game.h"

namespace test_online_client {

// The online commands act on the console's client (Console::online, set
// before console_create).
inline ErrorCode register_commands(Csys* cs) {
    TRY(console_register_headless_commands(cs));
    TRY(game_register_commands(cs));
    return net_register_online_commands(online_client_of(cs), cs);
}

// On the client's game (client->game, after game_init) and in the console
// that runs its commands (before or after console_create); undone by
// game_set_hooks(game, nullptr) and the console's destruction.
inline void install_game_hooks(OnlineClient* client, Console* console) {
    GameHooks hooks;
    net_fill_online_game_hooks(client, &hooks);
    game_set_hooks(client->game, &hooks);
    GameCommandHooks command_hooks;
    net_fill_online_command_hooks(client, &command_hooks);
    game_commands_set_hooks(console, &command_hooks);
}

}  // namespace test_online_client
