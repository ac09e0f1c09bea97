// The embedded storage backend: one SQLite file in write-ahead-log mode.
// Every change runs in its own IMMEDIATE transaction with full syncing, so a
// committed run survives the process being killed right after.
#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <unordered_map>

#include "base/log.h"
#include "base/strings.h"
#include "server/store.h"

namespace {

// The open database with its prepared statements: the same few queries run
// for every login and finished run, and parsing their SQL each time cost more
// than running them.
struct SqliteDb {
    // The map and its busy flags have no lock, so one SqliteDb must be used by one thread at a
    // time; SQLite's own mutex covers only the connection.
    sqlite3* db = nullptr;
    struct Cached {
        sqlite3_stmt* s = nullptr;
        bool busy = false;  // held by a Stmt now
    };
    // Keyed by the full SQL text and kept until close_db, so values belong in bound parameters:
    // SQL with values written into it would add an entry per value.
    std::unordered_map<std::string, Cached> statements;
};

// A statement for the lifetime of the record: the database's prepared copy
// of this SQL, reset and unbound afterwards, or a fresh one that is kept for
// next time (or finalised, when that copy is held by an enclosing Stmt).
struct Stmt {
    sqlite3_stmt* s = nullptr;
    int next_param = 1;
    SqliteDb::Cached* cached = nullptr;
    // An idle prepared copy is reused; a new entry, or one whose earlier prepare failed, is
    // prepared and filled; a copy in use is left alone and this Stmt prepares its own. In that
    // last case cached stays null, which tells the destructor to finalise.
    Stmt(SqliteDb* d, const char* sql) {
        auto [it, fresh] = d->statements.try_emplace(sql);
        if (!fresh && it->second.busy) {
            prepare(d->db, sql);  // the same query nested: a copy of its own
            return;
        }
        if (!it->second.s && !prepare(d->db, sql)) return;
        if (!it->second.s) it->second.s = s;
        s = it->second.s;
        // Inserting into an unordered_map does not move its elements, so this pointer holds while
        // nested Stmts add entries.
        cached = &it->second;
        cached->busy = true;
    }
    ~Stmt() {
        if (!cached) {
            sqlite3_finalize(s);
            return;
        }
        // Without the reset a finished reader would keep its read of the database open. Reset
        // alone keeps the bound values, so they are cleared separately.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        cached->busy = false;
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return s != nullptr; }
    bool prepare(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) return true;
        log_error("sqlite: %s", sqlite3_errmsg(db));
        s = nullptr;
        return false;
    }
    // SQLite numbers parameters from 1, while the col_ readers count columns from 0.
    // SQLITE_TRANSIENT copies the bytes during the call, so name_key(...).c_str() may be passed
    // although that temporary is gone before step runs.
    Stmt& text(const char* v) {
        sqlite3_bind_text(s, next_param++, v, -1, SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& i64(int64_t v) {
        sqlite3_bind_int64(s, next_param++, v);
        return *this;
    }
    Stmt& blob(const uint8_t* v, size_t n) {
        // SQLite binds a null pointer as SQL NULL whatever the length, so empty input passes a
        // non-null pointer and is stored as a zero-length blob.
        sqlite3_bind_blob64(s, next_param++, n ? v : reinterpret_cast<const uint8_t*>(""), n, SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return sqlite3_step(s); }
    int64_t col_i64(int i) { return sqlite3_column_int64(s, i); }
    // The pointer belongs to SQLite and lasts only until the next step or reset of this statement.
    const char* col_text(int i) {
        const unsigned char* t = sqlite3_column_text(s, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
};

SqliteDb* handle(void* db) { return static_cast<SqliteDb*>(db); }

// Takes several statements separated by semicolons, stops at the first that fails and discards any
// rows.
ErrorCode exec(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        log_error("sqlite: %s", msg ? msg : sqlite3_errmsg(db));
        sqlite3_free(msg);
        return ERR_IO;
    }
    return ERR_OK;
}

// BEGIN IMMEDIATE ... COMMIT, rolled back unless committed.
struct Tx {
    sqlite3* db;
    bool open = false;
    // IMMEDIATE takes the write lock here, so waiting for another writer happens before anything
    // is read. SQLite does not nest BEGIN, so helpers such as team_id rely on their caller's Tx.
    // Declare a Tx before its Stmts: they are then reset before the rollback.
    explicit Tx(sqlite3* d) : db(d) { open = exec(db, "BEGIN IMMEDIATE") <= 0; }
    ~Tx() {
        if (open) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ErrorCode commit() {
        if (!open) return ERR_IO;
        // Cleared first so that the destructor does not roll back again. A failed COMMIT can leave
        // the transaction open, which would make the next BEGIN fail, hence the ROLLBACK below.
        open = false;
        if (exec(db, "COMMIT") > 0) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return ERR_IO;
        }
        return ERR_OK;
    }
};

// Names are matched in this form: "Bob" and "BOB" both give "bob". Stored keys were made by it, so
// a change here would stop them matching. The cast matters because tolower is undefined for
// negative values, which a plain char can hold.
std::string name_key(const char* name) {
    std::string k = name;
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

ErrorCode step_done(sqlite3* db, Stmt& st) {
    int rc = st.step();
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return ERR_OK;
    if (rc == SQLITE_CONSTRAINT) return ERR_EXISTS;  // a unique key is taken
    log_error("sqlite: %s", sqlite3_errmsg(db));
    return ERR_IO;
}

// The team's id, made on first use; 0 for no team.
ErrorCode team_id(SqliteDb* d, const char* team, int32_t* id) {
    *id = 0;
    if (!team[0]) return ERR_OK;
    {
        // Does nothing when the team exists. The id is then selected by name, because an ignored
        // insert leaves sqlite3_last_insert_rowid at some earlier row.
        Stmt ins(d, "INSERT OR IGNORE INTO teams (name) VALUES (?)");
        if (!ins) return ERR_IO;
        TRY(step_done(d->db, ins.text(team)));
    }
    Stmt sel(d, "SELECT id FROM teams WHERE name = ?");
    if (!sel || sel.text(team).step() != SQLITE_ROW) return ERR_IO;
    *id = static_cast<int32_t>(sel.col_i64(0));
    return ERR_OK;
}

// read_user reads these columns by position. The LEFT JOIN keeps users whose team_id matches no
// team, such as the 0 for no team.
constexpr const char* kUserColumns =
    "SELECT u.id, u.name, COALESCE(t.name, ''), u.team_id, u.admin, u.password FROM users u"
    " LEFT JOIN teams t ON t.id = u.team_id ";

void read_user(Stmt& st, StoreUser* u) {
    u->id = static_cast<int32_t>(st.col_i64(0));
    copy_bounded(u->name, st.col_text(1));
    copy_bounded(u->team, st.col_text(2));
    u->team_id = static_cast<int32_t>(st.col_i64(3));
    u->admin = st.col_i64(4) != 0;
    copy_bounded(u->password, st.col_text(5));
}

// Team and user share one transaction, so a taken name also undoes a team created for it. The ids
// are filled in before the commit and count only when ERR_OK is returned.
ErrorCode user_add(void* db, StoreUser* user) {
    SqliteDb* d = handle(db);
    sqlite3* h = d->db;
    Tx tx(h);
    TRY(team_id(d, user->team, &user->team_id));
    Stmt st(d, "INSERT INTO users (name, name_key, team_id, admin, password, created) VALUES (?, ?, ?, ?, ?, ?)");
    if (!st) return ERR_IO;
    st.text(user->name).text(name_key(user->name).c_str()).i64(user->team_id).i64(user->admin ? 1 : 0);
    st.text(user->password).i64(static_cast<int64_t>(std::time(nullptr)));
    TRY(step_done(h, st));
    user->id = static_cast<int32_t>(sqlite3_last_insert_rowid(h));
    return tx.commit();
}

// One transaction with an outcome per user: if only the second of three names is taken, each holds
// ERR_OK, ERR_EXISTS, ERR_OK and the other two are committed. Any other failure undoes the whole
// batch, and the outcomes and ids already written then count for nothing.
ErrorCode users_add(void* db, StoreUser* users, size_t n, ErrorCode* each) {
    SqliteDb* d = handle(db);
    sqlite3* h = d->db;
    Tx tx(h);
    if (!tx.open) return ERR_IO;
    for (size_t i = 0; i < n; ++i) {
        StoreUser* user = &users[i];
        ErrorCode e = team_id(d, user->team, &user->team_id);
        if (e <= 0) {
            // A taken name fails only its own statement; the others stay.
            Stmt st(d, "INSERT INTO users (name, name_key, team_id, admin, password, created) VALUES (?, ?, ?, ?, ?, ?)");
            if (!st) return ERR_IO;
            st.text(user->name).text(name_key(user->name).c_str()).i64(user->team_id).i64(user->admin ? 1 : 0);
            st.text(user->password).i64(static_cast<int64_t>(std::time(nullptr)));
            e = step_done(h, st);
            // After a refused insert the last rowid would belong to an earlier row, perhaps the
            // team's, so the id is left alone.
            if (e <= 0) user->id = static_cast<int32_t>(sqlite3_last_insert_rowid(h));
        }
        if (e > 0 && e != ERR_EXISTS) return e;
        each[i] = e;
    }
    return tx.commit();
}

// The where text must hold exactly one placeholder: a non-null name is bound to it as its key,
// otherwise id is. out is written only when a row is found.
ErrorCode user_find(SqliteDb* d, const char* where, int64_t id, const char* name, StoreUser* out) {
    std::string sql = std::string(kUserColumns) + where;
    Stmt st(d, sql.c_str());
    if (!st) return ERR_IO;
    if (name) st.text(name_key(name).c_str());
    else st.i64(id);
    int rc = st.step();
    if (rc == SQLITE_DONE) return ERR_NOT_FOUND;
    if (rc != SQLITE_ROW) return ERR_IO;
    read_user(st, out);
    return ERR_OK;
}

ErrorCode user_by_name(void* db, const char* name, StoreUser* out) {
    return user_find(handle(db), "WHERE u.name_key = ?", 0, name, out);
}

ErrorCode user_by_id(void* db, int32_t id, StoreUser* out) {
    return user_find(handle(db), "WHERE u.id = ?", id, nullptr, out);
}

ErrorCode user_set_password(void* db, const char* name, const char* password) {
    SqliteDb* d = handle(db);
    sqlite3* h = d->db;
    Tx tx(h);
    Stmt st(d, "UPDATE users SET password = ? WHERE name_key = ?");
    if (!st) return ERR_IO;
    TRY(step_done(h, st.text(password).text(name_key(name).c_str())));
    // An UPDATE that matches no row still succeeds, so only the change count reveals an unknown
    // name.
    if (sqlite3_changes(h) == 0) return ERR_NOT_FOUND;
    return tx.commit();
}

ErrorCode user_delete(void* db, const char* name) {
    SqliteDb* d = handle(db);
    sqlite3* h = d->db;
    Tx tx(h);
    StoreUser u;
    // The lookup runs inside the transaction, so no other writer can change the account before its
    // runs and row are deleted together.
    TRY(user_find(d, "WHERE u.name_key = ?", 0, name, &u));
    Stmt runs(d, "DELETE FROM replays WHERE kuski = ?");
    Stmt del(d, "DELETE FROM users WHERE id = ?");
    if (!runs || !del) return ERR_IO;
    TRY(step_done(h, runs.i64(u.id)));
    TRY(step_done(h, del.i64(u.id)));
    return tx.commit();
}

// Appends without clearing out; after an error the rows read so far remain in it.
ErrorCode user_list(void* db, std::vector<StoreUser>* out) {
    std::string sql = std::string(kUserColumns) + "ORDER BY u.name_key";
    Stmt st(handle(db), sql.c_str());
    if (!st) return ERR_IO;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        StoreUser u;
        read_user(st, &u);
        out->push_back(u);
    }
    return rc == SQLITE_DONE ? ERR_OK : ERR_IO;
}

ErrorCode run_add(void* db, StoreRun* run, const uint8_t* data, size_t size) {
    SqliteDb* d = handle(db);
    sqlite3* h = d->db;
    Tx tx(h);
    Stmt st(d,
            "INSERT INTO replays (kuski, battle, level_name, level_identity, time, date, public, data, finished)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!st) return ERR_IO;
    st.i64(run->kuski).i64(run->battle).text(run->level.name).i64(run->level.identity).i64(run->time);
    st.i64(run->date).i64(run->public_state).blob(data, size).i64(run->finished ? 1 : 0);
    TRY(step_done(h, st));
    run->replay_id = sqlite3_last_insert_rowid(h);
    return tx.commit();
}

// Eight columns are read from first on, in the order id to public. replay_get and kTimeColumns
// must both select them so; their extra columns begin at 8.
void read_run(Stmt& st, int first, StoreRun* r) {
    r->replay_id = st.col_i64(first);
    r->kuski = static_cast<int32_t>(st.col_i64(first + 1));
    r->battle = static_cast<int32_t>(st.col_i64(first + 2));
    r->level = level_ref_make(st.col_text(first + 3), static_cast<uint32_t>(st.col_i64(first + 4)));
    r->time = static_cast<int32_t>(st.col_i64(first + 5));
    r->date = static_cast<int32_t>(st.col_i64(first + 6));
    r->public_state = static_cast<uint8_t>(st.col_i64(first + 7));
}

ErrorCode replay_get(void* db, int64_t id, StoreRun* run, std::vector<uint8_t>* data) {
    Stmt st(handle(db), "SELECT id, kuski, battle, level_name, level_identity, time, date, public, data, finished"
                        " FROM replays WHERE id = ?");
    if (!st) return ERR_IO;
    int rc = st.i64(id).step();
    if (rc == SQLITE_DONE) return ERR_NOT_FOUND;
    if (rc != SQLITE_ROW) return ERR_IO;
    read_run(st, 0, run);
    run->finished = st.col_i64(9) != 0;
    // SQLite gives a null pointer for a zero-length blob; the length is then taken as 0 and data
    // becomes empty. The bytes are copied here because they go away when st is reset.
    const uint8_t* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st.s, 8));
    int n = sqlite3_column_bytes(st.s, 8);
    data->assign(bytes, bytes + (bytes ? n : 0));
    return ERR_OK;
}

ErrorCode replay_set_public(void* db, int64_t id, int32_t kuski, uint8_t state) {
    SqliteDb* d = handle(db);
    sqlite3* h = d->db;
    Tx tx(h);
    Stmt st(d, "UPDATE replays SET public = ? WHERE id = ? AND kuski = ?");
    if (!st) return ERR_IO;
    TRY(step_done(h, st.i64(state).i64(id).i64(kuski)));
    // A run of another kuski matches nothing and looks the same as an unknown id. SQLite counts
    // matched rows even if the value stays the same, so setting the current state again succeeds.
    if (sqlite3_changes(h) == 0) return ERR_NOT_FOUND;
    return tx.commit();
}

constexpr const char* kTimeColumns =
    "SELECT r.id, r.kuski, r.battle, r.level_name, r.level_identity, r.time, r.date, r.public, u.name, u.team_id"
    " FROM replays r JOIN users u ON u.id = r.kuski ";

ErrorCode read_times(Stmt& st, std::vector<StoreTime>* out) {
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        StoreTime t;
        read_run(st, 0, &t.run);
        copy_bounded(t.name, st.col_text(8));
        t.team_id = static_cast<int32_t>(st.col_i64(9));
        out->push_back(t);
    }
    return rc == SQLITE_DONE ? ERR_OK : ERR_IO;
}

// Gives one row per rider: the subquery picks the rider's fastest finished run on the level, the
// lowest id breaking ties. With runs 3 (time 5000), 5 (4800) and 9 (4800), only run 5 stays. The
// limit therefore counts riders, not runs.
ErrorCode best_times(void* db, const LevelRef& level, int limit, std::vector<StoreTime>* out) {
    std::string sql = std::string(kTimeColumns) +
                      "WHERE r.finished = 1 AND r.level_name = ? AND r.level_identity = ? AND r.id = (SELECT b.id FROM replays b"
                      " WHERE b.finished = 1 AND b.kuski = r.kuski AND b.level_name = r.level_name AND b.level_identity ="
                      " r.level_identity ORDER BY b.time, b.id LIMIT 1) ORDER BY r.time, r.id LIMIT ?";
    Stmt st(handle(db), sql.c_str());
    if (!st) return ERR_IO;
    st.text(level.name).i64(level.identity).i64(limit);
    return read_times(st, out);
}

ErrorCode personal_times(void* db, const LevelRef& level, int32_t kuski, int limit, std::vector<StoreTime>* out) {
    std::string sql = std::string(kTimeColumns) +
                      "WHERE r.finished = 1 AND r.level_name = ? AND r.level_identity = ? AND r.kuski = ? ORDER BY r.time, r.id LIMIT ?";
    Stmt st(handle(db), sql.c_str());
    if (!st) return ERR_IO;
    st.text(level.name).i64(level.identity).i64(kuski).i64(limit);
    return read_times(st, out);
}

// 0 means either that there is no version row or that it could not be read.
int schema_version(void* db) {
    Stmt st(handle(db), "SELECT version FROM schema_version");
    if (!st || st.step() != SQLITE_ROW) return 0;
    return static_cast<int>(st.col_i64(0));
}

void close_db(void* db) {
    SqliteDb* d = static_cast<SqliteDb*>(db);
    // sqlite3_close refuses while statements are unfinalised, so the cache goes first. Null
    // statements and a null db are accepted, which lets store_open_sqlite call this after a failed
    // open.
    for (auto& [sql, cached] : d->statements) sqlite3_finalize(cached.s);
    sqlite3_close(d->db);
    delete d;
}

// Filled by position, so the order must follow the members of StoreOps. A local file has no
// connection to lose, so the two lambdas return constants.
const StoreOps kOps = {user_add,   user_by_name,  user_by_id,     user_set_password, user_delete,
                       user_list,  run_add,       replay_get,     replay_set_public, best_times,
                       personal_times, schema_version, close_db,
                       [](void*) { return true; }, [](void*) -> ErrorCode { return ERR_OK; }, users_add};

// The migration at index v takes the schema from version v to v + 1: a stored 1 with a target of 3
// runs entries 1 and 2 and records 2, then 3. All steps share one transaction, so a failure in one
// of them undoes those before it.
ErrorCode migrate(SqliteDb* d) {
    sqlite3* h = d->db;
    TRY(exec(h, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
    Tx tx(h);
    int version = 0;
    bool have_row = false;
    {
        // Scoped so that this read is reset before the migrations run; an unfinished SELECT can
        // make SQLite refuse to drop a table.
        Stmt st(d, "SELECT version FROM schema_version");
        if (!st) return ERR_IO;
        if (st.step() == SQLITE_ROW) {
            version = static_cast<int>(st.col_i64(0));
            have_row = true;
        }
    }
    if (version > STORE_SCHEMA_VERSION) {
        log_error("database schema %d is newer than this server's %d", version, STORE_SCHEMA_VERSION);
        return ERR_UNSUPPORTED;
    }
    if (!have_row) TRY(exec(h, "INSERT INTO schema_version (version) VALUES (0)"));
    for (; version < STORE_SCHEMA_VERSION; ++version) {
        TRY(exec(h, store_migration_sql(STORE_MIGRATIONS[version].sql, false).c_str()));
        Stmt up(d, "UPDATE schema_version SET version = ?");
        if (!up) return ERR_IO;
        TRY(step_done(h, up.i64(version + 1)));
        log_info("database schema migrated to version %d", version + 1);
    }
    return tx.commit();
}

}  // namespace

ErrorCode store_open_sqlite(Store* store, const char* path) {
    SqliteDb* d = new (std::nothrow) SqliteDb;
    if (!d) return ERR_MEMORY;
    // SQLite usually hands back a handle even when opening fails; it carries the error text and
    // must still be closed.
    if (sqlite3_open_v2(path, &d->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        log_error("cannot open database \"%s\": %s", path, d->db ? sqlite3_errmsg(d->db) : "out of memory");
        close_db(d);
        return ERR_IO;
    }
    // Set before the first statements that need a lock, so that a file in use by another process
    // is waited for, up to 5000 ms.
    sqlite3_busy_timeout(d->db, 5000);
    ErrorCode err = exec(d->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL");
    if (err <= 0) err = migrate(d);
    if (err > 0) {
        close_db(d);
        return err;
    }
    store->ops = &kOps;
    store->db = d;
    return ERR_OK;
}
