// The end of a run: the server's own simulation of it judges the finish the
// client claims, a verified run is stored with its replay, and only once its
// transaction has committed do the rider and the others hear of the time.
// A run that ends before the server has its level (the rider is uploading
// it) is held with its inputs and judged once the upload ends.
#pragma once
#include "server/world.h"

// cfin. A run on a level the rider is still uploading waits for the upload.
void run_check_finish(World* w, Client* c, const MsgCFin& m);
// The upload of ref ended: stored, every run held for it is judged; failed or
// refused, the runs that waited for the uploader's copy are refused.
void run_check_level_arrived(World* w, const LevelRef& ref, bool stored, Client* uploader);
// The store worker's answer for a finish: committed (the time is news),
// kept in the journal, or lost; c is null when the rider has gone. A kept
// run is answered again once it is committed.
void run_check_stored(World* w, Client* c, const StoreFinish& f);
