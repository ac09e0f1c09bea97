// Battles from the server's side: a player asks for one on a level, it
// starts at once or waits in the queue, everyone hears of its start, the
// standings go out as they change (stime type 3, one entry per kuski), and
// at its end the winner is the first of the standings, whose stored replay
// anyone may download. Types: 0 normal (fastest finish), 1 first finish
// (the first verified finish wins and ends it), 2 apple (most apples; runs
// started with the apple-battle flag have no flower).
#pragma once
#include <cstdint>

#include "net/proto/codec.h"
#include "server/battle_state.h"

struct World;
struct Client;

// cbtl: start or queue a battle; a level the server lacks is asked for first.
void battle_request(World* w, Client* c, const MsgCBtl& m);
// cset 7: 0 stop, 1 abort (the starter or an admin), 2 abort a queued battle.
void battle_control(World* w, Client* c, int64_t value);
// The admin's "battle stop" and "battle abort".
[[nodiscard]] bool battle_admin_end(World* w, bool aborted);
// A newcomer learns of the running battle, its standings and the queue.
void battle_introduce(World* w, Client* c);
// Whether a run of c that began at begun_ms counts for the running battle.
bool battle_counts(const World& w, const Client& c, int64_t begun_ms);
// A stored run of the battle: the standings change when it improves its
// kuski's entry; a first-finish battle ends with it.
void battle_result(World* w, const StoreTime& t);
// Ends the battle when its time is up, and corrects the clients' clocks.
void battle_tick(World* w);
// Another server of the cluster started a battle: unless one runs here
// already, this server's players take part in it as well.
struct ClusterBattle;
void battle_remote_begin(World* w, const ClusterBattle& b, uint64_t instance);
// Another server ended the battle id.
void battle_remote_end(World* w, int32_t id, bool aborted);
// A level asked for a battle arrived.
void battle_level_arrived(World* w, Client* c, const LevelRef& ref);
