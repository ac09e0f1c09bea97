/*
 * Keeps run times in an SQLite file through one connection and a set of statements prepared when
 * it opens. Opening checks the file first; a damaged one is moved aside and replaced by an empty
 * store. Adding a run reads the earlier bests, inserts the row and prunes the level in one
 * transaction, and is tried once more in a new store if damage shows up then. The readers reuse
 * the same prepared statements, so each use resets its statement before and after. A null db marks
 * a closed store, for which adding returns ERR_IO and the readers return empty lists.
 */
#include "times/time_store.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/console_out.h"
#include "base/log.h"
#include "base/strings.h"

namespace {

// One table: a row per kept run. Level names compare without case, as the
// level lists and the level loader do.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS times ("
    " level TEXT NOT NULL COLLATE NOCASE,"
    " identity INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " time INTEGER NOT NULL,"
    " date INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS times_level ON times(level, identity, time);";

// The values index both kStatements and the prepared slots, so a new statement needs the same
// place in the enum and in the text array, before ST_COUNT.
enum Statement : int {
    ST_INSERT,
    ST_PRUNE,
    ST_BEST,
    ST_PERSONAL,
    ST_MIN_LEVEL,
    ST_MIN_PERSONAL,
    ST_SUMMARY,
    ST_ROWS,
    ST_COUNT,
};

// A run is kept while it is among the level's best ten or its rider's best
// ten; ties go to the earlier run.
constexpr const char* kStatements[ST_COUNT] = {
    "INSERT INTO times(level, identity, name, time, date) VALUES(?1, ?2, ?3, ?4, ?5)",
    "DELETE FROM times WHERE level = ?1 AND identity = ?2 AND rowid NOT IN ("
    " SELECT id FROM (SELECT rowid AS id, ROW_NUMBER() OVER (ORDER BY time, date, rowid) AS n"
    "  FROM times WHERE level = ?1 AND identity = ?2) WHERE n <= ?3"
    " UNION"
    " SELECT id FROM (SELECT rowid AS id, ROW_NUMBER() OVER (PARTITION BY name ORDER BY time, date, rowid) AS n"
    "  FROM times WHERE level = ?1 AND identity = ?2) WHERE n <= ?3)",
    "SELECT name, time, date, identity FROM times WHERE level = ?1 AND identity = ?2"
    " ORDER BY time, date, rowid LIMIT ?3",
    "SELECT name, time, date, identity FROM times WHERE level = ?1 AND identity = ?2 AND name = ?4"
    " ORDER BY time, date, rowid LIMIT ?3",
    "SELECT MIN(time) FROM times WHERE level = ?1 AND identity = ?2",
    "SELECT MIN(time) FROM times WHERE level = ?1 AND identity = ?2 AND name = ?4",
    "SELECT level, MIN(time), COUNT(*) FROM times GROUP BY level ORDER BY level",
    "SELECT name, time, date, identity FROM times WHERE level = ?1 ORDER BY identity, time, date, rowid",
};
// The pruning statement keeps the union of two rankings: a rider's time that is 15th on the level
// but 3rd among that rider's own survives, while one that is 11th in both is deleted.
static_assert(sizeof kStatements / sizeof kStatements[0] == sizeof TimeStore{}.statements / sizeof(sqlite3_stmt*),
              "one prepared slot per statement");

bool damaged_code(int rc) {
    // Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and
    // 779 & 0xFF is 11, SQLITE_CORRUPT.
    rc &= 0xFF;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

void finalize_all(TimeStore* s) {
    for (sqlite3_stmt*& st : s->statements) {
        sqlite3_finalize(st);
        st = nullptr;
    }
}

void close_db(TimeStore* s) {
    // Statements go first, because sqlite3_close refuses to close a connection that still has
    // some. Finalizing a null slot does nothing, so a half-prepared store can be closed as well.
    finalize_all(s);
    if (s->db) sqlite3_close(s->db);
    s->db = nullptr;
}

// 0 sound; SQLITE_CORRUPT when the file is not a database or fails the check;
// another SQLite code when it cannot be opened at all.
int open_checked(TimeStore* s) {
    // SQLite usually hands out a connection even when opening fails, so the callers run close_db
    // after an error here.
    int rc = sqlite3_open_v2(s->path, &s->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Another connection's lock is waited for up to 2000 ms before a call gives up with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(s->db, 2000);
    sqlite3_extended_result_codes(s->db, 1);
    // A quick check reads every page once: the store is small, and a torn or
    // foreign file shows here instead of halfway through a later write.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(s->db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) {
            const unsigned char* answer = sqlite3_column_text(check, 0);
            // A sound file answers with the single row "ok"; other text describes a problem, so
            // the first row is enough to decide.
            rc = answer && std::strcmp(reinterpret_cast<const char*>(answer), "ok") == 0 ? SQLITE_OK : SQLITE_CORRUPT;
        }
    }
    sqlite3_finalize(check);
    // Both damage codes become SQLITE_CORRUPT, the one value time_store_open tests for.
    if (rc != SQLITE_OK) return damaged_code(rc) ? SQLITE_CORRUPT : rc;
    rc = sqlite3_exec(s->db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(s->db, kSchema, nullptr, nullptr, nullptr);
    // Stops at the first statement that fails to prepare, whose code is then returned.
    for (int i = 0; rc == SQLITE_OK && i < ST_COUNT; ++i)
        rc = sqlite3_prepare_v3(s->db, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT, &s->statements[i], nullptr);
    if (rc != SQLITE_OK) return damaged_code(rc) ? SQLITE_CORRUPT : rc;
    return SQLITE_OK;
}

// The damaged file (and its journal, which belongs to it and must not be
// rolled back into the new store) moves to "<path>.bad".
void move_aside(TimeStore* s) {
    char bad[PATH_SIZE + 8], journal[PATH_SIZE + 16], bad_journal[PATH_SIZE + 24];
    std::snprintf(bad, sizeof bad, "%s.bad", s->path);
    std::snprintf(journal, sizeof journal, "%s-journal", s->path);
    std::snprintf(bad_journal, sizeof bad_journal, "%s.bad-journal", s->path);
    // A journal left from earlier damage would otherwise sit beside the newly moved file and look
    // like its own.
    std::remove(bad_journal);
    // If the rename fails the file is deleted, since the path has to be free for the new store.
    if (std::rename(s->path, bad) != 0) std::remove(s->path);
    if (std::rename(journal, bad_journal) != 0) std::remove(journal);
    if (!s->damage_reported)
        console_error("The times store \"%s\" was damaged: kept as \"%s\", a new one is started", s->path, bad);
    s->damage_reported = true;
}

ErrorCode reopen_after_damage(TimeStore* s) {
    // The connection is closed before its file is moved, so that the next open starts on a new
    // file.
    close_db(s);
    move_aside(s);
    // There is no second attempt: if the new store fails too, db ends up null and the store counts
    // as closed.
    int rc = open_checked(s);
    if (rc == SQLITE_OK) return ERR_OK;
    log_error("times store \"%s\": %s", s->path, sqlite3_errstr(rc));
    close_db(s);
    return ERR_IO;
}

// Prepares a statement for its next run with the shared numbering: ?1 level, ?2 identity, ?3 row
// limit, ?4 rider. A statement without one of these numbers makes that bind call return an error,
// which is ignored and changes nothing.
sqlite3_stmt* bound(TimeStore* s, Statement which, const LevelRef& level, const char* name) {
    sqlite3_stmt* st = s->statements[which];
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // The length is bounded because a full-length name has no terminator. SQLITE_TRANSIENT makes
    // SQLite copy the text, so the caller's level may be a temporary.
    sqlite3_bind_text(st, 1, level.name, static_cast<int>(strnlen(level.name, LEVEL_NAME_SIZE)), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, level.identity);
    sqlite3_bind_int64(st, 3, static_cast<int64_t>(TIME_STORE_TOP));
    if (name) sqlite3_bind_text(st, 4, name, -1, SQLITE_TRANSIENT);
    return st;
}

// MIN(time) of the statement, -1 for none.
int step_min(sqlite3_stmt* st, int* rc) {
    *rc = sqlite3_step(st);
    int32_t value = -1;
    if (*rc == SQLITE_ROW) {
        // MIN without GROUP BY gives one row even when nothing matches, and its value is then
        // NULL. That leaves -1 with a good rc, while a failure leaves -1 with an error in rc.
        if (sqlite3_column_type(st, 0) != SQLITE_NULL) value = sqlite3_column_int(st, 0);
        *rc = SQLITE_OK;
    }
    sqlite3_reset(st);
    return value;
}

int exec_step(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    // The reset ends the statement, so it does not stay active when the transaction commits.
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// One transaction: the earlier bests, the new row, the pruning.
int add_once(TimeStore* s, const LevelRef& level, const char* name, int32_t time, uint32_t date, TimeAdded* added) {
    // IMMEDIATE takes the write lock at once, so no other connection can add a time between
    // reading the bests and inserting the row.
    int rc = sqlite3_exec(s->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Both bests are read before the insert; afterwards the minimum would include the new run
    // itself.
    const int32_t level_best = step_min(bound(s, ST_MIN_LEVEL, level, nullptr), &rc);
    int32_t personal = -1;
    if (rc == SQLITE_OK) personal = step_min(bound(s, ST_MIN_PERSONAL, level, name), &rc);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* st = bound(s, ST_INSERT, level, nullptr);
        // Replaces the row limit that bound() put into ?3, because the insert numbers its values
        // differently.
        sqlite3_bind_text(st, 3, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 4, time);
        sqlite3_bind_int64(st, 5, date);
        rc = exec_step(st);
    }
    // The new row may be pruned here if it makes neither top ten; the add still succeeds.
    if (rc == SQLITE_OK) rc = exec_step(bound(s, ST_PRUNE, level, nullptr));
    if (rc == SQLITE_OK) rc = sqlite3_exec(s->db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_exec(s->db, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }
    // Filled only after the commit, so a rolled-back run reports no best. With an earlier best of
    // 4000, a time of 3999 is a new one and 4000 is not; -1 means there was none.
    added->previous_personal = personal;
    added->personal_best = personal < 0 || time < personal;
    added->level_best = level_best < 0 || time < level_best;
    return SQLITE_OK;
}

// Expects the columns name, time, date, identity, so statements read here must select them in that
// order. Any code other than SQLITE_ROW ends the list, an error included.
std::vector<StoredTime> read_times(sqlite3_stmt* st) {
    std::vector<StoredTime> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        StoredTime t;
        const unsigned char* name = sqlite3_column_text(st, 0);
        // The text pointer is valid only until the next step, so the name is copied into the row.
        copy_bounded(t.name, name ? reinterpret_cast<const char*>(name) : "");
        t.time = sqlite3_column_int(st, 1);
        // Read as 64 bits because an unsigned date above 2147483647 does not fit the int that
        // sqlite3_column_int returns.
        t.date = static_cast<uint32_t>(sqlite3_column_int64(st, 2));
        t.identity = static_cast<uint32_t>(sqlite3_column_int64(st, 3));
        out.push_back(t);
    }
    sqlite3_reset(st);
    return out;
}

}  // namespace

ErrorCode time_store_open(TimeStore* store, const char* path) {
    // Closing first reads the old handles, so the store must be initialized even before its first
    // open.
    time_store_close(store);
    store->damage_reported = false;
    // A path that would be cut short is refused, since it would name a different file.
    if (std::snprintf(store->path, sizeof store->path, "%s", path) >= static_cast<int>(sizeof store->path))
        return ERR_NAME;
    int rc = open_checked(store);
    if (rc == SQLITE_OK) return ERR_OK;
    if (rc == SQLITE_CORRUPT) return reopen_after_damage(store);
    log_error("times store \"%s\": %s", path, sqlite3_errstr(rc));
    close_db(store);
    return ERR_IO;
}

void time_store_close(TimeStore* store) { close_db(store); }

bool time_store_is_open(const TimeStore& store) { return store.db != nullptr; }

ErrorCode time_store_add(TimeStore* store, const LevelRef& level, const char* name, int32_t time, uint32_t date,
                         TimeAdded* added) {
    TimeAdded ignored;
    if (!added) added = &ignored;
    *added = TimeAdded{};
    if (!store->db) return ERR_IO;
    int rc = add_once(store, level, name, time, date, added);
    if (damaged_code(rc)) {
        // Damaged under us: the run goes into the new store.
        if (reopen_after_damage(store) > 0) return ERR_IO;
        // The new store is empty, so this run comes out as both the personal and the level best.
        rc = add_once(store, level, name, time, date, added);
    }
    if (rc == SQLITE_OK) return ERR_OK;
    log_error("times store \"%s\": %s", store->path, sqlite3_errstr(rc));
    return ERR_IO;
}

std::vector<StoredTime> time_store_best(TimeStore* store, const LevelRef& level) {
    if (!store->db) return {};
    return read_times(bound(store, ST_BEST, level, nullptr));
}

std::vector<StoredTime> time_store_personal(TimeStore* store, const LevelRef& level, const char* name) {
    if (!store->db) return {};
    // Rider names compare with case, unlike level names, because their column has no NOCASE
    // collation.
    return read_times(bound(store, ST_PERSONAL, level, name));
}

std::vector<LevelBest> time_store_levels(TimeStore* store) {
    std::vector<LevelBest> out;
    if (!store->db) return out;
    // Groups by level name alone, so the identities of one name share an entry, and runs counts
    // the rows that pruning has kept.
    sqlite3_stmt* st = store->statements[ST_SUMMARY];
    sqlite3_reset(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        LevelBest b;
        const unsigned char* level = sqlite3_column_text(st, 0);
        copy_bounded(b.level, level ? reinterpret_cast<const char*>(level) : "");
        b.time = sqlite3_column_int(st, 1);
        b.runs = sqlite3_column_int(st, 2);
        out.push_back(b);
    }
    sqlite3_reset(st);
    return out;
}

std::vector<StoredTime> time_store_level_rows(TimeStore* store, const char* level) {
    if (!store->db) return {};
    // The identity 0 is a filler: this statement filters by name only and sorts the rows by
    // identity, then time.
    return read_times(bound(store, ST_ROWS, level_ref_make(level, 0), nullptr));
}

// The result points into the given vector and is valid only while that vector is unchanged.
const LevelBest* time_store_find_level(const std::vector<LevelBest>& levels, const char* name) {
    for (const LevelBest& b : levels)
        if (strcasecmp(b.level, name) == 0) return &b;
    return nullptr;
}
