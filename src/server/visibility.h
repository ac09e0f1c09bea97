// Who sees whom as players change their "hidden" setting: the players who
// lose sight of a rider are told it left, the ones who gain sight get the
// whole picture (world_can_see holds the rule itself).
#pragma once
#include "server/world.h"

// Everything a viewer needs to know about a subject it has just come to see.
void visibility_introduce(World* w, Client* viewer, Client& subject);
// c's setting becomes visibility (VISIBLE_ALL, VISIBLE_TEAM, VISIBLE_NONE).
void visibility_set(World* w, Client* c, int visibility);
