/*
 * Registers the commands and fills the hooks of the session, file and battle parts, first storing
 * the client where their callbacks look for it.
 */
#include "net/net_wiring.h"

#include "console/cmd_game.h"
#include "net/net_battle.h"
#include "net/net_commands.h"
#include "net/net_files.h"
#include "net/online_client.h"
#include "sim/game.h"

ErrorCode net_register_online_commands(OnlineClient* client, Csys* cs) {
    // Set first, because the commands find their client through online_client_of. A failed
    // registration skips the rest.
    console_of(cs)->online = client;
    TRY(net_register_commands(cs));
    TRY(net_files_register_commands(client, cs));
    return net_battle_register_commands(cs);
}

void net_fill_online_game_hooks(OnlineClient* client, GameHooks* hooks) {
    hooks->user = client;
    net_fill_game_hooks(hooks);
    net_files_fill_game_hooks(hooks);
    net_battle_fill_game_hooks(hooks);
}

void net_fill_online_command_hooks(OnlineClient* client, GameCommandHooks* hooks) {
    hooks->user = client;
    net_fill_command_hooks(hooks);
    net_files_fill_command_hooks(hooks);
}
