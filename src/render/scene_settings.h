// The settings the scene reads: the program console's cvar values when it
// runs, else (tests, tools) one record holding every cvar's default.
#pragma once

struct CvarValues;

// A record of defaults, filled from the cvar table on first use.
const CvarValues& cvar_defaults();
