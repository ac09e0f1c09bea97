// cset: a player's settings — who may see them, the public state of their
// new replays and of a stored one, a kuski's name asked by id, and the
// battle controls.
#pragma once
#include "server/world.h"

void setting_change(World* w, Client* c, const MsgCSet& m);
