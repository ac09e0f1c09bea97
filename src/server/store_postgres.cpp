// The shared storage backend: a PostgreSQL database reached through libpq,
// for several server processes that share accounts, replays and times.
// Statements are sent with their values as separate parameters, never
// spliced into the SQL text. Migrations take an advisory lock, so processes
// starting together bring the schema up once.
#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "base/log.h"
#include "base/strings.h"
#include "server/store.h"

namespace {

// Server processes sharing a database must use the same key, or their migrations would not exclude
// each other.
constexpr int64_t kMigrationLock = 0x76757269;  // "vuri"

struct PgDb {
    PGconn* conn = nullptr;
};

PGconn* conn_of(void* db) { return static_cast<PgDb*>(db)->conn; }

// One statement's result, cleared on scope exit.
struct Result {
    // Owned by this object, so a Result is passed by pointer or reference; a copy would clear the
    // same PGresult twice. PQclear accepts null, so one that was not filled may go out of scope
    // too.
    PGresult* r = nullptr;
    ~Result() { PQclear(r); }
    int rows() const { return PQntuples(r); }
    const char* text(int row, int col) const { return PQgetvalue(r, row, col); }
    // Flags are stored as 0 or 1 and read through here as well. An SQL NULL reads as 0, because
    // libpq gives empty text for it.
    int64_t i64(int row, int col) const { return std::strtoll(PQgetvalue(r, row, col), nullptr, 10); }
};

// Values of one statement, as text except for byte blobs.
struct Params {
    // Room for ten values, with no check in the adders; the longest statement here, run_add, uses
    // nine. The order of the calls gives the numbers: the first value is $1.
    std::string text[10];
    const char* values[10] = {};
    int lengths[10] = {};
    int formats[10] = {};
    int n = 0;
    Params& s(const char* v) {
        text[n] = v;
        // Points into this object's own copy of the text, so the caller's string may be a
        // temporary. A copied Params would still point into the source, which is why it is passed
        // by reference.
        values[n] = text[n].c_str();
        ++n;
        return *this;
    }
    Params& i(int64_t v) { return s(std::to_string(v).c_str()); }
    Params& bytes(const uint8_t* v, size_t size) {
        // The bytes are not copied and must outlive the statement. A null entry would be sent as
        // SQL NULL, which the data column refuses, so a null v is replaced by a valid pointer.
        values[n] = reinterpret_cast<const char*>(v ? v : reinterpret_cast<const uint8_t*>(""));
        lengths[n] = static_cast<int>(size);
        formats[n] = 1;
        ++n;
        return *this;
    }
};

// Runs one statement. ERR_EXISTS for a unique-key clash, ERR_IO for any other
// failure.
ErrorCode run(PGconn* c, const char* sql, const Params& p, Result* out) {
    // The null type list lets the server infer each parameter's type from its place in the SQL.
    // The final 0 asks for results as text, which Result::i64 and PQunescapeBytea rely on.
    out->r = PQexecParams(c, sql, p.n, nullptr, p.values, p.lengths, p.formats, 0);
    ExecStatusType st = PQresultStatus(out->r);
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return ERR_OK;
    const char* state = PQresultErrorField(out->r, PG_DIAG_SQLSTATE);
    // A clash is an ordinary answer and is not logged. The state is null when the error did not
    // come from the server, as with a lost connection, and that ends as ERR_IO.
    if (state && std::strcmp(state, "23505") == 0) return ERR_EXISTS;
    log_error("postgresql: %s", PQerrorMessage(c));
    return ERR_IO;
}

ErrorCode run(PGconn* c, const char* sql) {
    Result r;
    return run(c, sql, Params{}, &r);
}

// A transaction tied to a scope: leaving without commit(), as an early return on an error does,
// rolls everything back. When BEGIN failed, open stays false and commit() answers ERR_IO.
struct Tx {
    PGconn* c;
    bool open = false;
    explicit Tx(PGconn* conn) : c(conn) { open = run(c, "BEGIN") <= 0; }
    ~Tx() {
        if (open) run(c, "ROLLBACK");
    }
    ErrorCode commit() {
        if (!open) return ERR_IO;
        // Cleared before the COMMIT is sent, so the destructor does not add a ROLLBACK whatever
        // the answer is.
        open = false;
        return run(c, "COMMIT");
    }
};

// The form of a name that the unique name_key column holds: "Bob" and "BOB" both become "bob" and
// clash. Lookups by name must pass through here too. The cast matters because tolower is undefined
// for negative char values.
std::string name_key(const char* name) {
    std::string k = name;
    for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return k;
}

// The column order is what read_user expects by number. The LEFT JOIN keeps users with team_id 0,
// who match no team, and COALESCE gives them an empty team name. Callers append their own WHERE or
// ORDER BY.
constexpr const char* kUserColumns =
    "SELECT u.id, u.name, COALESCE(t.name, ''), u.team_id, u.admin, u.password FROM users u"
    " LEFT JOIN teams t ON t.id = u.team_id ";

void read_user(const Result& r, int row, StoreUser* u) {
    u->id = static_cast<int32_t>(r.i64(row, 0));
    copy_bounded(u->name, r.text(row, 1));
    copy_bounded(u->team, r.text(row, 2));
    u->team_id = static_cast<int32_t>(r.i64(row, 3));
    u->admin = r.i64(row, 4) != 0;
    copy_bounded(u->password, r.text(row, 5));
}

// The team a new account names, made when it is new (no team: 0).
ErrorCode user_team(PGconn* c, StoreUser* user) {
    user->team_id = 0;
    if (!user->team[0]) return ERR_OK;
    Result ins, sel;
    // With DO NOTHING an existing team is no error, but its id is not answered either, so the
    // SELECT that follows finds it for old and new teams alike.
    TRY(run(c, "INSERT INTO teams (name) VALUES ($1) ON CONFLICT DO NOTHING", Params{}.s(user->team), &ins));
    TRY(run(c, "SELECT id FROM teams WHERE name = $1", Params{}.s(user->team), &sel));
    if (sel.rows() != 1) return ERR_IO;
    user->team_id = static_cast<int32_t>(sel.i64(0, 0));
    return ERR_OK;
}

// The account's row, answering its id; or_nothing: a taken name inserts
// nothing and answers no row, instead of failing the statement.
ErrorCode user_insert(PGconn* c, const StoreUser& user, bool or_nothing, Result* r) {
    return run(c,
               or_nothing ? "INSERT INTO users (name, name_key, team_id, admin, password, created)"
                            " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING RETURNING id"
                          : "INSERT INTO users (name, name_key, team_id, admin, password, created)"
                            " VALUES ($1, $2, $3, $4, $5, $6) RETURNING id",
               Params{}
                   .s(user.name)
                   .s(name_key(user.name).c_str())
                   .i(user.team_id)
                   .i(user.admin ? 1 : 0)
                   .s(user.password)
                   .i(static_cast<int64_t>(std::time(nullptr))),
               r);
}

// The team and the account belong to one transaction, so a taken name, which fails the INSERT with
// ERR_EXISTS, also undoes a team made for it. The id is set before the commit and counts only when
// the result is ERR_OK.
ErrorCode user_add(void* db, StoreUser* user) {
    PGconn* c = conn_of(db);
    Tx tx(c);
    TRY(user_team(c, user));
    Result r;
    TRY(user_insert(c, *user, false, &r));
    user->id = static_cast<int32_t>(r.i64(0, 0));
    return tx.commit();
}

ErrorCode users_add(void* db, StoreUser* users, size_t n, ErrorCode* each) {
    PGconn* c = conn_of(db);
    Tx tx(c);
    // Without a transaction each INSERT would commit by itself, and a later failure could not undo
    // the earlier ones.
    if (!tx.open) return ERR_IO;
    for (size_t i = 0; i < n; ++i) {
        StoreUser* user = &users[i];
        TRY(user_team(c, user));
        // A taken name inserts nothing (a failed statement would end the
        // whole transaction).
        Result r;
        TRY(user_insert(c, *user, true, &r));
        // No row means the name was taken, also by an earlier entry of the same batch: of "Ann"
        // and "ann" the first gets an id and the second ERR_EXISTS. These answers hold only if the
        // commit succeeds.
        each[i] = r.rows() == 1 ? ERR_OK : ERR_EXISTS;
        if (r.rows() == 1) user->id = static_cast<int32_t>(r.i64(0, 0));
    }
    return tx.commit();
}

// The where text is joined into the SQL, so it must be a fixed string with placeholders; values
// belong in p. When no row matches, out is left untouched.
ErrorCode user_find(PGconn* c, const char* where, const Params& p, StoreUser* out) {
    Result r;
    TRY(run(c, (std::string(kUserColumns) + where).c_str(), p, &r));
    if (r.rows() == 0) return ERR_NOT_FOUND;
    read_user(r, 0, out);
    return ERR_OK;
}

ErrorCode user_by_name(void* db, const char* name, StoreUser* out) {
    return user_find(conn_of(db), "WHERE u.name_key = $1", Params{}.s(name_key(name).c_str()), out);
}

ErrorCode user_by_id(void* db, int32_t id, StoreUser* out) {
    return user_find(conn_of(db), "WHERE u.id = $1", Params{}.i(id), out);
}

ErrorCode user_set_password(void* db, const char* name, const char* password) {
    Result r;
    TRY(run(conn_of(db), "UPDATE users SET password = $1 WHERE name_key = $2",
            Params{}.s(password).s(name_key(name).c_str()), &r));
    // An UPDATE answers no rows, so the count of rows it matched is read from the command's
    // status, which libpq gives as text.
    return std::strcmp(PQcmdTuples(r.r), "0") == 0 ? ERR_NOT_FOUND : ERR_OK;
}

ErrorCode user_delete(void* db, const char* name) {
    PGconn* c = conn_of(db);
    Tx tx(c);
    StoreUser u;
    // Replays refer to the account by id, so the name is resolved first, and an unknown one ends
    // here with ERR_NOT_FOUND. The schema declares no foreign key, so the replays must be deleted
    // explicitly; the shared transaction keeps the two deletions together.
    TRY(user_find(c, "WHERE u.name_key = $1", Params{}.s(name_key(name).c_str()), &u));
    Result a, b;
    TRY(run(c, "DELETE FROM replays WHERE kuski = $1", Params{}.i(u.id), &a));
    TRY(run(c, "DELETE FROM users WHERE id = $1", Params{}.i(u.id), &b));
    return tx.commit();
}

ErrorCode user_list(void* db, std::vector<StoreUser>* out) {
    Result r;
    TRY(run(conn_of(db), (std::string(kUserColumns) + "ORDER BY u.name_key").c_str(), Params{}, &r));
    for (int i = 0; i < r.rows(); ++i) {
        StoreUser u;
        read_user(r, i, &u);
        out->push_back(u);
    }
    return ERR_OK;
}

// A single INSERT outside a transaction block commits by itself, so no Tx is needed. The new id
// comes back through RETURNING.
ErrorCode run_add(void* db, StoreRun* run_record, const uint8_t* data, size_t size) {
    Result r;
    TRY(run(conn_of(db),
            "INSERT INTO replays (kuski, battle, level_name, level_identity, time, date, public, data, finished)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING id",
            Params{}
                .i(run_record->kuski)
                .i(run_record->battle)
                .s(run_record->level.name)
                .i(run_record->level.identity)
                .i(run_record->time)
                .i(run_record->date)
                .i(run_record->public_state)
                .bytes(data, size)
                .i(run_record->finished ? 1 : 0),
            &r));
    run_record->replay_id = r.i64(0, 0);
    return ERR_OK;
}

// Reads columns 0 to 7, which replay_get and kTimeColumns both select in this order; from column 8
// on they differ. The finished flag is not set here: replay_get reads it itself, while the time
// queries select only finished runs and keep the default true.
void read_run(const Result& r, int row, StoreRun* out) {
    out->replay_id = r.i64(row, 0);
    out->kuski = static_cast<int32_t>(r.i64(row, 1));
    out->battle = static_cast<int32_t>(r.i64(row, 2));
    out->level = level_ref_make(r.text(row, 3), static_cast<uint32_t>(r.i64(row, 4)));
    out->time = static_cast<int32_t>(r.i64(row, 5));
    out->date = static_cast<int32_t>(r.i64(row, 6));
    out->public_state = static_cast<uint8_t>(r.i64(row, 7));
}

ErrorCode replay_get(void* db, int64_t id, StoreRun* out, std::vector<uint8_t>* data) {
    Result r;
    TRY(run(conn_of(db),
            "SELECT id, kuski, battle, level_name, level_identity, time, date, public, data, finished FROM replays WHERE id = $1",
            Params{}.i(id), &r));
    if (r.rows() == 0) return ERR_NOT_FOUND;
    read_run(r, 0, out);
    out->finished = r.i64(0, 9) != 0;
    size_t n = 0;
    // The column arrives as text, such as \x0aff for two bytes. libpq decodes it into a buffer of
    // its own, which must go back through PQfreemem; null means that allocation failed.
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(r.text(0, 8)), &n);
    if (!bytes) return ERR_MEMORY;
    data->assign(bytes, bytes + n);
    PQfreemem(bytes);
    return ERR_OK;
}

ErrorCode replay_set_public(void* db, int64_t id, int32_t kuski, uint8_t state) {
    Result r;
    TRY(run(conn_of(db), "UPDATE replays SET public = $1 WHERE id = $2 AND kuski = $3",
            Params{}.i(state).i(id).i(kuski), &r));
    // PostgreSQL counts matched rows even when the value stays the same, so setting a state twice
    // is still ERR_OK. Zero means an unknown id or another kuski's replay.
    return std::strcmp(PQcmdTuples(r.r), "0") == 0 ? ERR_NOT_FOUND : ERR_OK;
}

// The inner join drops runs whose kuski has no account row.
constexpr const char* kTimeColumns =
    "SELECT r.id, r.kuski, r.battle, r.level_name, r.level_identity, r.time, r.date, r.public, u.name, u.team_id"
    " FROM replays r JOIN users u ON u.id = r.kuski ";

ErrorCode read_times(PGconn* c, const std::string& sql, const Params& p, std::vector<StoreTime>* out) {
    Result r;
    TRY(run(c, sql.c_str(), p, &r));
    for (int i = 0; i < r.rows(); ++i) {
        StoreTime t;
        read_run(r, i, &t.run);
        copy_bounded(t.name, r.text(i, 8));
        t.team_id = static_cast<int32_t>(r.i64(i, 9));
        out->push_back(t);
    }
    return ERR_OK;
}

// The subquery picks one run per kuski: the lowest time, and the lower id on a tie. With times
// 5200 (id 4), 5000 (id 9) and 5000 (id 12), only id 9 is listed. The limit therefore counts
// kuskis, not runs.
ErrorCode best_times(void* db, const LevelRef& level, int limit, std::vector<StoreTime>* out) {
    return read_times(conn_of(db),
                      std::string(kTimeColumns) +
                          "WHERE r.finished = 1 AND r.level_name = $1 AND r.level_identity = $2 AND r.id = (SELECT b.id FROM replays b"
                          " WHERE b.finished = 1 AND b.kuski = r.kuski AND b.level_name = r.level_name AND b.level_identity ="
                          " r.level_identity ORDER BY b.time, b.id LIMIT 1) ORDER BY r.time, r.id LIMIT $3",
                      Params{}.s(level.name).i(level.identity).i(limit), out);
}

ErrorCode personal_times(void* db, const LevelRef& level, int32_t kuski, int limit, std::vector<StoreTime>* out) {
    return read_times(conn_of(db),
                      std::string(kTimeColumns) +
                          "WHERE r.finished = 1 AND r.level_name = $1 AND r.level_identity = $2 AND r.kuski = $3"
                          " ORDER BY r.time, r.id LIMIT $4",
                      Params{}.s(level.name).i(level.identity).i(kuski).i(limit), out);
}

int schema_version(void* db) {
    Result r;
    // A failed query and an empty table both answer 0.
    if (run(conn_of(db), "SELECT version FROM schema_version", Params{}, &r) > 0 || r.rows() == 0) return 0;
    return static_cast<int>(r.i64(0, 0));
}

// Also used for a connection that failed to open: PQfinish must still free its object, and it
// accepts null.
void close_db(void* db) {
    PgDb* d = static_cast<PgDb*>(db);
    PQfinish(d->conn);
    delete d;
}

void quiet_notice(void*, const char*) {}

// Reports the state libpq last saw and sends nothing, so a loss shows only after a statement has
// failed on it.
bool reachable(void* db) { return PQstatus(conn_of(db)) == CONNECTION_OK; }

// The server restarted or the network broke: libpq connects again with the
// same parameters. A connection that comes back is used at once.
ErrorCode reconnect(void* db) {
    PGconn* c = conn_of(db);
    // Resets the same PGconn in place, so the pointer kept in PgDb stays valid.
    PQreset(c);
    if (PQstatus(c) != CONNECTION_OK) return ERR_IO;
    PQsetNoticeProcessor(c, quiet_notice, nullptr);
    return ERR_OK;
}

// Filled by position: the order must follow the fields of StoreOps.
const StoreOps kOps = {user_add,   user_by_name,  user_by_id,     user_set_password, user_delete,
                       user_list,  run_add,       replay_get,     replay_set_public, best_times,
                       personal_times, schema_version, close_db, reachable, reconnect, users_add};

// All steps run in one transaction, and PostgreSQL can roll back table changes, so a failure
// leaves the database at its old version. A new database starts at 0, runs steps 0 and 1 and ends
// at 2.
ErrorCode migrate(PGconn* c) {
    Tx tx(c);
    {
        Result lock;
        // Held until the transaction ends. A second process waits here, then reads the version the
        // first one committed and finds nothing to do.
        TRY(run(c, "SELECT pg_advisory_xact_lock($1)", Params{}.i(kMigrationLock), &lock));
    }
    TRY(run(c, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
    int version = 0;
    {
        Result r;
        TRY(run(c, "SELECT version FROM schema_version", Params{}, &r));
        // The UPDATE after each step needs a row to change.
        if (r.rows() == 0) TRY(run(c, "INSERT INTO schema_version (version) VALUES (0)"));
        else version = static_cast<int>(r.i64(0, 0));
    }
    if (version > STORE_SCHEMA_VERSION) {
        log_error("database schema %d is newer than this server's %d", version, STORE_SCHEMA_VERSION);
        return ERR_UNSUPPORTED;
    }
    for (; version < STORE_SCHEMA_VERSION; ++version) {
        // libpq runs several statements in one simple query.
        Result r;
        r.r = PQexec(c, store_migration_sql(STORE_MIGRATIONS[version].sql, true).c_str());
        // PQexec returns the last result only, but the server stops at the first failing
        // statement, so this one status covers the whole step.
        if (PQresultStatus(r.r) != PGRES_COMMAND_OK) {
            log_error("postgresql: %s", PQerrorMessage(c));
            return ERR_IO;
        }
        Result up;
        TRY(run(c, "UPDATE schema_version SET version = $1", Params{}.i(version + 1), &up));
        log_info("database schema migrated to version %d", version + 1);
    }
    return tx.commit();
}

}  // namespace

ErrorCode store_open_postgres(Store* store, const char* conninfo) {
    PgDb* d = new (std::nothrow) PgDb;
    if (!d) return ERR_MEMORY;
    d->conn = PQconnectdb(conninfo);
    if (!d->conn || PQstatus(d->conn) != CONNECTION_OK) {
        log_error("cannot connect to the database: %s", d->conn ? PQerrorMessage(d->conn) : "out of memory");
        close_db(d);
        return ERR_IO;
    }
    // "relation already exists, skipping" and the like are not for the log.
    PQsetNoticeProcessor(d->conn, quiet_notice, nullptr);
    ErrorCode err = migrate(d->conn);
    // The store is filled in only after the migration succeeded; until then the connection is
    // closed here on failure.
    if (err > 0) {
        close_db(d);
        return err;
    }
    store->ops = &kOps;
    store->db = d;
    return ERR_OK;
}
