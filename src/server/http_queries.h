// What the web pages show, read from the database: the levels with their
// records, a level's table (each player's best, fastest first, ordered as
// the game's own tables are), a player's bests with their ranks, the newest
// records and finishes, the totals, and replays with their publicity.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "server/http_sql.h"
#include "sim/level_file.h"

struct WebRun {
    int64_t replay_id = 0;
    int32_t kuski = 0;
    std::string name;  // the driver's
    LevelRef level;
    int32_t time = 0;  // steps of 1/500 s
    int32_t date = 0;  // seconds since 2010-01-01 UTC
    uint8_t public_state = 0;
};

struct WebLevel {
    LevelRef level;
    int32_t finishers = 0;
    WebRun record;  // replay_id 0: nobody has finished it
};

struct WebPlayerBest {
    WebRun run;
    int32_t rank = 0;       // 1 for the record
    int32_t finishers = 0;  // on that level
};

struct WebPlayer {
    int32_t kuski = 0;
    std::string name;
    std::string team;
    std::vector<WebPlayerBest> bests;  // by level name
};

struct WebTotals {
    int64_t players = 0;
    int64_t levels = 0;    // levels with a finish
    int64_t finishes = 0;  // finished runs
};

struct WebReplay {
    WebRun run;
    bool finished = true;
    std::string data;  // the file's bytes
};

// Every level with a finished run, by name then identity.
[[nodiscard]] ErrorCode web_levels(SqlLease* db, std::vector<WebLevel>* out);
// The best run of each player on a level, fastest first (ties: earliest).
[[nodiscard]] ErrorCode web_level_table(SqlLease* db, const LevelRef& level, int limit, std::vector<WebRun>* out);
// The number of players who finished a level.
[[nodiscard]] ErrorCode web_level_finishers(SqlLease* db, const LevelRef& level, int32_t* out);
// ERR_NOT_FOUND when there is no such account (names compared without case).
[[nodiscard]] ErrorCode web_player(SqlLease* db, const char* name, WebPlayer* out);
// The newest finished runs, and the newest that were a level's record when made.
[[nodiscard]] ErrorCode web_recent_finishes(SqlLease* db, int limit, std::vector<WebRun>* out);
[[nodiscard]] ErrorCode web_recent_records(SqlLease* db, int limit, std::vector<WebRun>* out);
[[nodiscard]] ErrorCode web_totals(SqlLease* db, WebTotals* out);
// ERR_NOT_FOUND when there is no such replay.
[[nodiscard]] ErrorCode web_replay(SqlLease* db, int64_t id, WebReplay* out);
