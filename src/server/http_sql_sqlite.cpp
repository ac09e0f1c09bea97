// Read-only SQLite connections for the web pages. The game writes the file
// in write-ahead-log mode, so these readers never wait for its writes, nor
// it for them.
#include <sqlite3.h>

#include <new>

#include "base/log.h"
#include "server/http_sql.h"

namespace {

ErrorCode query(void* conn, const char* sql, const std::vector<SqlValue>& values, SqlRows* out) {
    sqlite3* db = static_cast<sqlite3*>(conn);
    sqlite3_stmt* st = nullptr;
    // sqlite3 keeps no cache of its own; the few page queries are cheap to
    // prepare next to what they read.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        log_error("sqlite (web): %s", sqlite3_errmsg(db));
        return ERR_IO;
    }
    for (size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].text.c_str(), static_cast<int>(values[i].text.size()),
                          SQLITE_TRANSIENT);
    out->columns = sqlite3_column_count(st);
    out->cells.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < out->columns; ++c) {
            const char* p = static_cast<const char*>(sqlite3_column_type(st, c) == SQLITE_BLOB
                                                          ? sqlite3_column_blob(st, c)
                                                          : static_cast<const void*>(sqlite3_column_text(st, c)));
            int n = sqlite3_column_bytes(st, c);
            out->cells.emplace_back(p ? p : "", p ? static_cast<size_t>(n) : 0);
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        log_error("sqlite (web): %s", sqlite3_errmsg(db));
        return ERR_IO;
    }
    return ERR_OK;
}

void close_conn(void* conn) { sqlite3_close(static_cast<sqlite3*>(conn)); }

const SqlConnOps kOps = {query, close_conn};

}  // namespace

ErrorCode sql_open_sqlite(SqlConn* out, const char* path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        log_error("cannot open database \"%s\" for the web pages: %s", path, db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return ERR_IO;
    }
    sqlite3_busy_timeout(db, 5000);
    out->ops = &kOps;
    out->conn = db;
    return ERR_OK;
}
