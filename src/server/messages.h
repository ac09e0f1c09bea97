// Decoded client messages handed to the world's concerns, the periodic work
// and the background work the socket loop calls between its passes.
#pragma once
#include <cstdint>

#include "server/world.h"

// Handles one decoded message.
void world_receive(World* w, Client* c, uint8_t code, const NetMessage& m);
// (world_take_frames, declared in server/world.h, takes the complete frames
// of c's receive half; a malformed frame drops c. It stops while c's login
// waits for its password check or its account.)
// Finishes the logins whose password checks are done.
void world_password_results(World* w);
// Hands the store worker's answers to those who wait for them.
void world_store_results(World* w);
// Periodic work: battles' clocks, login timeouts, transfer chunks.
void world_tick(World* w);
// The work that may wait for the sockets, the live runs' simulation, for
// about budget_us. True while work is left.
bool world_background(World* w, int64_t budget_us);
// Tells every player the server is going down.
void world_announce_shutdown(World* w);
