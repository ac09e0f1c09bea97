// Chat: lines on "#main" go to everyone, any other channel names a player
// for a private line, and "rcon" carries admin commands. Lines are rate
// limited and muted players are refused.
#pragma once
#include "server/world.h"

void chat_line(World* w, Client* c, const MsgCChat& m);
