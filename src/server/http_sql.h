// The web pages' own read-only connections to the server's database: the
// same SQLite file or PostgreSQL database the game stores its runs in, so
// that with several servers on one database every server's pages show the
// whole world. A small pool, one connection per page thread, so a slow page
// never holds up the game loop, which keeps its own connection.
//
// A query is SQL with '?' for each value (rewritten to $1, $2, ... for
// PostgreSQL) and its values; the rows come back as text cells (integers in
// decimal, byte blobs as their raw bytes).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/errors.h"

struct SqlValue {
    std::string text;
    static SqlValue of(int64_t v) { return {std::to_string(v)}; }
    static SqlValue of(const char* v) { return {v}; }
};

struct SqlRows {
    int columns = 0;
    std::vector<std::string> cells;  // row-major
    size_t count() const { return columns ? cells.size() / static_cast<size_t>(columns) : 0; }
    const std::string& at(size_t row, int col) const { return cells[row * static_cast<size_t>(columns) + static_cast<size_t>(col)]; }
    int64_t i64(size_t row, int col) const;
};

struct SqlConnOps {
    ErrorCode (*query)(void* conn, const char* sql, const std::vector<SqlValue>& values, SqlRows* out);
    void (*close)(void* conn);
};

struct SqlConn {
    const SqlConnOps* ops = nullptr;
    void* conn = nullptr;
};

struct SqlPool {
    std::mutex lock;
    std::condition_variable returned;
    std::vector<SqlConn> all;
    std::vector<SqlConn*> idle;
};

// Opens `size` connections to the database of a --db URL (resolved against
// data_dir as the store resolves it). SQLite files are opened read-only.
// ERR_INVALID for a URL of another kind, ERR_IO when the database cannot be
// opened.
[[nodiscard]] ErrorCode sql_pool_open(SqlPool* pool, const char* url, const char* data_dir, int size);
void sql_pool_close(SqlPool* pool);

// A connection for the lifetime of the record (waits for one to be free).
struct SqlLease {
    SqlPool* pool;
    SqlConn* conn;
    explicit SqlLease(SqlPool* p);
    ~SqlLease();
    SqlLease(const SqlLease&) = delete;
    SqlLease& operator=(const SqlLease&) = delete;
    [[nodiscard]] ErrorCode query(const char* sql, const std::vector<SqlValue>& values, SqlRows* out) {
        return conn->ops->query(conn->conn, sql, values, out);
    }
};

[[nodiscard]] ErrorCode sql_open_sqlite(SqlConn* out, const char* path);
[[nodiscard]] ErrorCode sql_open_postgres(SqlConn* out, const char* conninfo);
// '?' -> $1, $2, ... outside quoted text.
std::string sql_numbered_placeholders(const char* sql);
