// What a server tells the other servers of its cluster as the news is made,
// for the concerns that make it (chat, times, battles, players leaving).
// These know only the cluster's records, not the world: the world's
// concerns call them with w->cluster when it is set (server/cluster.h
// shows the others' news to this server's players).
#pragma once
#include <cstdint>

#include "server/cluster_state.h"
#include "server/store.h"

void cluster_send(Cluster* c, ClusterMessage m);
// A message of kind from this server, to be filled in and sent.
ClusterMessage cluster_message(const Cluster& c, uint8_t kind);

void cluster_tell_offline(Cluster* c, int32_t kuski);
void cluster_tell_chat(Cluster* c, const char* sender, const char* text);
// A stored time (a finish, or a battle run kept for its apples), with the
// rider's visibility, so that a hidden rider stays hidden elsewhere.
void cluster_tell_time(Cluster* c, const StoreTime& t, bool new_best, uint8_t visibility);
// CLUSTER_BATTLE_BEGIN or CLUSTER_BATTLE_END.
void cluster_tell_battle(Cluster* c, uint8_t kind, const ClusterBattle& b);
// A battle id no other server will hand out.
int32_t cluster_battle_id();
