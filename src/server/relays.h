// Runs relayed live: a player's join of a level, the start of a run and its
// input blocks go at once to the players on the same level who may see the
// rider, and the server's own copy of each run is simulated in slices after
// the socket work, so a watcher who comes mid-run gets its current state.
#pragma once
#include <cstdint>

#include "server/world.h"

// Sends a run message to the players on the driver's level who may see it:
// framed once, to the driver's room.
template <typename Msg>
void relay(World* w, Client* driver, uint8_t code, const Msg& m) {
    LevelRoom* room = driver->room;
    if (!room) return;
    WorldFrame f;
    if (!world_frame(code, &m, &f)) return;
    // By index: a watcher dropped for a full queue leaves a hole, never a gap.
    for (size_t i = 0; i < room->players.size(); ++i) {
        Client* o = room->players[i];
        if (o && o != driver && !o->dead && world_can_see(*o, *driver)) world_send_frame(w, o, f);
    }
}

// sjoin: where `of` is; with later it is news that may wait.
void relay_send_sjoin(World* w, Client* to, const Client& of, bool later = false);
// The current state of of's run for a watcher who missed its start.
void relay_send_dstate(World* w, Client* to, Client& of);
// Brings c's run up to at least max_steps more of its received inputs.
void relay_simulate(World* w, Client* c, int64_t max_steps);

void relay_join(World* w, Client* c, const MsgCJoin& m);
void relay_begin(World* w, Client* c, const MsgCBeg& m);
void relay_inputs(World* w, Client* c, const MsgCInp& m);
// The live runs' simulation for about budget_us; true while work is left.
bool relay_background(World* w, int64_t budget_us);
// c's run has blocks the server has not stepped: on the background's list.
void relay_mark_behind(World* w, Client* c);
// A level arrived: every live run on it is followed from its start.
void relay_level_arrived(World* w, const LevelRef& ref);
