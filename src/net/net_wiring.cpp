/*
 * Passes one console or hooks record through the session, file and battle parts in turn:
 * registration stops at the first failure, and a hook set twice keeps the later value.
 */
#include "net/net_wiring.h"

#include "net/net_battle.h"
#include "net/net_commands.h"
#include "net/net_files.h"

ErrorCode net_register_online_commands(Csys* cs) {
    TRY(net_register_commands(cs));
    TRY(net_files_register_commands(cs));
    return net_battle_register_commands(cs);
}

void net_fill_online_game_hooks(GameHooks* hooks) {
    net_fill_game_hooks(hooks);
    net_files_fill_game_hooks(hooks);
    net_battle_fill_game_hooks(hooks);
}

void net_fill_online_command_hooks(GameCommandHooks* hooks) {
    net_fill_command_hooks(hooks);
    net_files_fill_command_hooks(hooks);
}
