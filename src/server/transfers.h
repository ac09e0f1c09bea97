// File transfers from the server's side: levels and replays sent to clients
// in chunks, and levels asked from a client when a player joins one the
// server lacks (server/transfers.cpp).
#pragma once
#include <cstdint>

#include "server/world.h"

void transfer_request(World* w, Client* c, const MsgXReq& m);
void transfer_receive(World* w, Client* c, uint8_t code, const NetMessage& m);
// type 2 asks the external level folder, 3 the offline one first.
void transfer_ask_level(World* w, Client* c, const LevelRef& ref, uint8_t type = 2);
// True while c has been asked for ref and the upload has not ended.
bool transfer_level_pending(const Client& c, const LevelRef& ref);
void transfer_pump(World* w, Client* c);
// An upload of ref ended (kept or not): the level requests that waited for
// it are answered.
void transfer_level_settled(World* w, const LevelRef& ref);
