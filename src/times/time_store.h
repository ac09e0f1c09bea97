// The local store of finished runs: for every level (its file name and
// identity) the ten best times with the rider's name and date, and each
// rider's own best ten. It lives in one SQLite file in the game's data folder
// and is what the play menu's tables show while offline, what the level lists
// mark as finished, and what `vurix-tool times` prints.
//
// Every change is one transaction, so a kill at any moment loses at most the
// run being written. A file SQLite cannot read as a sound database is moved
// aside as "<file>.bad", reported once on the console's error channel, and a
// new empty store is started in its place.
//
// The folder sits above sim (it names levels by LevelRef) and below the
// console, so the headless tool links it and every floor above (commands,
// lists, online panels, the program) reads the same record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/errors.h"
#include "base/files.h"
#include "sim/level_file.h"

struct sqlite3;
struct sqlite3_stmt;

constexpr size_t TIME_STORE_TOP = 10;  // best times kept per level, and per rider
constexpr int TIME_STORE_NAME_SIZE = 20;
constexpr const char* TIME_STORE_FILE = "times.db";

struct StoredTime {
    char name[TIME_STORE_NAME_SIZE] = {};
    int32_t time = 0;   // simulation steps of 1/500 s, as run results count
    uint32_t date = 0;  // seconds since 2010-01-01 00:00:00 UTC
    uint32_t identity = 0;
};

// One level's summary for the lists: its name and its best time.
struct LevelBest {
    char level[LEVEL_NAME_SIZE + 1] = {};
    int32_t time = 0;
    int32_t runs = 0;  // finished runs counted, the kept ones only
};

// What adding a finished run changed.
struct TimeAdded {
    bool personal_best = false;  // faster than the rider's earlier best, or the first
    bool level_best = false;     // first of the level's table
    int32_t previous_personal = -1;  // the rider's best before, -1 when none
};

struct TimeStore {
    sqlite3* db = nullptr;
    char path[PATH_SIZE] = {};
    bool damage_reported = false;
    // Prepared once per open, by the order of time_store.cpp's statement list.
    sqlite3_stmt* statements[8] = {};
};

// Opens (or creates) the store at path. A damaged file is moved to
// "<path>.bad" and replaced by a new store; the result is ERR_OK then too.
// Other failures (the folder not writable) are ERR_IO, with the store closed.
[[nodiscard]] ErrorCode time_store_open(TimeStore* store, const char* path);
void time_store_close(TimeStore* store);
bool time_store_is_open(const TimeStore& store);

// Adds a finished run of `time` steps by `name` on `level` at `date`
// and keeps only the level's best ten and each rider's best ten.
[[nodiscard]] ErrorCode time_store_add(TimeStore* store, const LevelRef& level, const char* name, int32_t time,
                                       uint32_t date, TimeAdded* added);

// The level's best times (fastest first, at most TIME_STORE_TOP), and those
// of one rider. Empty when the store is closed or has none.
std::vector<StoredTime> time_store_best(TimeStore* store, const LevelRef& level);
std::vector<StoredTime> time_store_personal(TimeStore* store, const LevelRef& level, const char* name);

// Every level with a kept time, by name (case-insensitive order, any
// identity), with its best time.
std::vector<LevelBest> time_store_levels(TimeStore* store);
// Every kept run of the level name, of any identity: by identity, then time.
std::vector<StoredTime> time_store_level_rows(TimeStore* store, const char* level);
// The entry of `name` in a summary from time_store_levels, or null.
[[nodiscard]] const LevelBest* time_store_find_level(const std::vector<LevelBest>& levels, const char* name);
