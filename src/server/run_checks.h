// The end of a run: the server's own simulation of it judges the finish the
// client claims, a verified run is stored with its replay, and only once its
// transaction has committed do the rider and the others hear of the time.
#pragma once
#include "server/world.h"

void run_check_finish(World* w, Client* c, const MsgCFin& m);
