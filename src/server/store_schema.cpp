// The schema's migrations and the account name rules, shared by both
// storage backends.
#include <cstring>

#include "server/store.h"

// The index is the version a step starts from, so new steps go at the end. Editing a step does not
// reach databases that have already run it.
const StoreMigration STORE_MIGRATIONS[] = {
    // 0 -> 1: accounts, teams and runs with their replays.
    {"CREATE TABLE teams (id {SERIAL} PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
     "CREATE TABLE users (id {SERIAL} PRIMARY KEY, name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE,"
     " team_id INTEGER NOT NULL DEFAULT 0, admin INTEGER NOT NULL DEFAULT 0, password TEXT NOT NULL,"
     " created BIGINT NOT NULL);"
     "CREATE TABLE replays (id {BIGSERIAL} PRIMARY KEY, kuski INTEGER NOT NULL, battle INTEGER NOT NULL,"
     " level_name TEXT NOT NULL, level_identity BIGINT NOT NULL, time INTEGER NOT NULL,"
     " date BIGINT NOT NULL, public INTEGER NOT NULL, data {BLOB} NOT NULL);"
     "CREATE INDEX replays_level ON replays (level_name, level_identity, time);"
     "CREATE INDEX replays_kuski ON replays (kuski, level_name, level_identity, time)"},
    // 1 -> 2: battle runs that did not finish (apple battles) keep their
    // replays too, and stay out of the time tables.
    {"ALTER TABLE replays ADD COLUMN finished INTEGER NOT NULL DEFAULT 1"},
};
// One past the last step, so adding a step raises the version by itself; two steps give 2.
const int STORE_SCHEMA_VERSION = static_cast<int>(sizeof STORE_MIGRATIONS / sizeof STORE_MIGRATIONS[0]);

std::string store_migration_sql(const char* sql, bool postgres) {
    struct Word {
        const char* key;
        const char* sqlite;
        const char* postgres;
    };
    // A replacement must not contain its own key, or the loop below would not end. The braces keep
    // {SERIAL} from matching inside {BIGSERIAL}. In SQLite an INTEGER PRIMARY KEY assigns ids
    // itself.
    static const Word kWords[] = {
        {"{SERIAL}", "INTEGER", "SERIAL"},
        {"{BIGSERIAL}", "INTEGER", "BIGSERIAL"},
        {"{BLOB}", "BLOB", "BYTEA"},
    };
    std::string out = sql;
    for (const Word& w : kWords) {
        size_t at;
        while ((at = out.find(w.key)) != std::string::npos)
            out.replace(at, std::strlen(w.key), postgres ? w.postgres : w.sqlite);
    }
    return out;
}

namespace {

// The limit counts bytes, so a UTF-8 letter outside ASCII uses up more than one.
bool name_chars_valid(const char* s, size_t max) {
    size_t n = std::strlen(s);
    if (n > max) return false;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 128 up do not turn negative and fail the test against the
        // space.
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c <= ' ' || c == 127 || c == '"' || c == '\'' || c == '\\' || c == ';') return false;
    }
    return true;
}

}  // namespace

bool store_user_name_valid(const char* name) {
    // One byte is left for the terminator: 19 bytes pass, 20 do not.
    return name && name[0] && name_chars_valid(name, STORE_NAME_SIZE - 1);
}

// Empty passes, since user_team takes it as no team.
bool store_team_name_valid(const char* team) { return team && name_chars_valid(team, STORE_TEAM_SIZE - 1); }
