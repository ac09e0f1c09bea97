// Decoded client messages handed to the world's concerns, the periodic work
// and the background work the socket loop calls between its passes.
#pragma once
#include <cstdint>

#include "server/world.h"

// Handles one decoded message.
void world_receive(World* w, Client* c, uint8_t code, const NetMessage& m);
// Takes the complete frames of c's receive half; a malformed frame drops c.
// Stops while c's login waits for its password check.
void world_take_frames(World* w, Client* c);
// Finishes the logins whose password checks are done.
void world_password_results(World* w);
// Periodic work: battles' clocks, login timeouts, transfer chunks.
void world_tick(World* w);
// The work that may wait for the sockets, the live runs' simulation, for
// about budget_us. True while work is left.
bool world_background(World* w, int64_t budget_us);
// Tells every player the server is going down.
void world_announce_shutdown(World* w);
