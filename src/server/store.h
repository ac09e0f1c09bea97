// The server's storage: accounts, teams and the verified runs with their
// replay files, behind one small table of operations so that the server
// runs on an embedded SQLite file by default and on a shared PostgreSQL
// database when several server processes serve one community.
//
// Every operation is one transaction: when it returns ERR_OK its change is
// committed and durable, so the server may tell clients about it. Values
// from clients travel only as bound parameters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "sim/level_file.h"

constexpr int STORE_NAME_SIZE = 20;  // user names: at most 19 characters
constexpr int STORE_TEAM_SIZE = 8;   // team names: at most 7 characters
constexpr int STORE_HASH_SIZE = 128; // an encoded Argon2id hash string

// Replay public states, as the client's settings name them.
enum : uint8_t { REPLAY_PRIVATE = 0, REPLAY_PUBLIC = 1, REPLAY_PUBLIC_TO_VISIBLE = 2 };

struct StoreUser {
    int32_t id = 0;  // the kuski id
    char name[STORE_NAME_SIZE] = {};
    char team[STORE_TEAM_SIZE] = {};
    int32_t team_id = 0;  // 0: no team
    bool admin = false;
    char password[STORE_HASH_SIZE] = {};  // the slow hash of the client's password hash
};

// One verified run: its replay and the time it made.
struct StoreRun {
    int64_t replay_id = 0;
    int32_t kuski = 0;
    int32_t battle = -1;  // -1 outside battles
    LevelRef level;
    int32_t time = 0;  // steps of 1/500 s
    int32_t date = 0;  // seconds since 2010-01-01 00:00:00 UTC
    uint8_t public_state = REPLAY_PUBLIC_TO_VISIBLE;
    bool finished = true;  // false: a battle run kept for its apples, not a time
};

// A run as the tables show it: with its driver's name and team.
struct StoreTime {
    StoreRun run;
    char name[STORE_NAME_SIZE] = {};
    int32_t team_id = 0;
};

struct StoreOps {
    // ERR_EXISTS when the name (compared without case) is taken.
    ErrorCode (*user_add)(void* db, StoreUser* user);
    // ERR_NOT_FOUND when there is no such user.
    ErrorCode (*user_by_name)(void* db, const char* name, StoreUser* out);
    ErrorCode (*user_by_id)(void* db, int32_t id, StoreUser* out);
    ErrorCode (*user_set_password)(void* db, const char* name, const char* password);
    // Removes the account and its runs.
    ErrorCode (*user_delete)(void* db, const char* name);
    ErrorCode (*user_list)(void* db, std::vector<StoreUser>* out);
    // Stores a run with its replay bytes; sets run->replay_id.
    ErrorCode (*run_add)(void* db, StoreRun* run, const uint8_t* data, size_t size);
    // ERR_NOT_FOUND when there is no such replay.
    ErrorCode (*replay_get)(void* db, int64_t id, StoreRun* run, std::vector<uint8_t>* data);
    // ERR_NOT_FOUND unless the replay exists and was driven by kuski.
    ErrorCode (*replay_set_public)(void* db, int64_t id, int32_t kuski, uint8_t state);
    // The best finished run of each kuski on a level, fastest first.
    ErrorCode (*best_times)(void* db, const LevelRef& level, int limit, std::vector<StoreTime>* out);
    // One kuski's finished runs on a level, fastest first.
    ErrorCode (*personal_times)(void* db, const LevelRef& level, int32_t kuski, int limit,
                                std::vector<StoreTime>* out);
    // The schema version the database is at.
    int (*schema_version)(void* db);
    void (*close)(void* db);
    // False once the connection to a database server was lost (an embedded
    // file is always reachable).
    bool (*reachable)(void* db);
    // Connects again; ERR_IO while the database cannot be reached.
    ErrorCode (*reconnect)(void* db);
    // Several new accounts in one commit, so that registrations arriving
    // together share one flush of the disk: each[i] is user_add's answer for
    // users[i] (ERR_EXISTS for a taken name). A failure of the whole
    // (ERR_IO) stores none of them.
    ErrorCode (*users_add)(void* db, StoreUser* users, size_t n, ErrorCode* each);
};

struct Store {
    const StoreOps* ops = nullptr;
    void* db = nullptr;
};

// Opens a database by URL: "sqlite:PATH" (an empty PATH means "vurix.db" in
// data_dir; a relative one is taken inside it) or "postgresql://..." /
// "postgres://..." (a libpq connection URI). Brings the schema up to date.
// ERR_INVALID for a URL of another kind; ERR_IO when the database cannot be
// opened; ERR_UNSUPPORTED when it was made by a newer server.
[[nodiscard]] ErrorCode store_open(Store* store, const char* url, const char* data_dir);
// The file a "sqlite:PATH" URL names, as store_open resolves it (the start-up
// line shows it); empty for a URL of another kind.
std::string store_sqlite_path(const char* url, const char* data_dir);
void store_close(Store* store);

[[nodiscard]] ErrorCode store_open_sqlite(Store* store, const char* path);
[[nodiscard]] ErrorCode store_open_postgres(Store* store, const char* conninfo);

// Names of accounts: 1 to 19 characters, printable, no spaces or quotes.
bool store_user_name_valid(const char* name);
bool store_team_name_valid(const char* team);  // empty or 1 to 7 such characters

// The schema's migrations, shared by the backends: step i takes a database
// from version i to i + 1. The dialects differ only in the few types and
// keys written as placeholders, which each backend replaces.
struct StoreMigration {
    const char* sql;  // statements separated by ';'
};
// {BLOB} {SERIAL} {BIGSERIAL} are rewritten per backend.
extern const StoreMigration STORE_MIGRATIONS[];
extern const int STORE_SCHEMA_VERSION;
std::string store_migration_sql(const char* sql, bool postgres);
