// Battles in the online client: the program's battle state fed by the
// server's battle messages, its commands (start, stop, abort, abortq,
// battle, spybattle, dlwinrec), the game's question about the apple battle
// on the local level, and the battle status window's data.
#pragma once
#include "base/errors.h"
#include "net/battle.h"

struct OnlineClient;
struct Csys;
struct GameHooks;

[[nodiscard]] ErrorCode net_battle_init(OnlineClient* client);  // with the network layer
void net_battle_free(OnlineClient* client);
Battles& net_battles(OnlineClient* client);
// The session's handlers for sbtlbeg, sbtlend, sbtl and squeue.
void net_battle_register_handlers(OnlineClient* client);
// The session was cleared: no battle, empty queue.
void net_battle_clear(OnlineClient* client);

[[nodiscard]] ErrorCode net_battle_register_commands(Csys* cs);
void net_battle_fill_game_hooks(GameHooks* hooks);

// The battle status window's lines for now and the whole seconds left;
// false when it is hidden.
bool net_battle_status(OnlineClient* client, char (&line1)[BATTLE_LINE_SIZE], char (&line2)[BATTLE_LINE_SIZE], int64_t* seconds_left);
