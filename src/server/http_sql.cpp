/*
 * Lends a fixed set of database connections out one at a time. Opening fills `all` completely
 * before `idle` gets pointers into it, and a failed opening closes what was opened before it. A
 * lease takes a pointer from `idle`, blocking while there is none, and hands it back in its
 * destructor. Closing takes no lock and waits for nobody, so every lease must have ended first.
 */
#include "server/http_sql.h"

#include <cstdlib>

#include "base/log.h"
#include "base/strings.h"
#include "server/store.h"

int64_t SqlRows::i64(size_t row, int col) const { return std::strtoll(at(row, col).c_str(), nullptr, 10); }

ErrorCode sql_pool_open(SqlPool* pool, const char* url, const char* data_dir, int size) {
    const bool sqlite = has_prefix(url, "sqlite:");
    if (!sqlite && !has_prefix(url, "postgresql://") && !has_prefix(url, "postgres://")) return ERR_INVALID;
    const std::string path = store_sqlite_path(url, data_dir);
    pool->all.reserve(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        SqlConn c;
        ErrorCode e = sqlite ? sql_open_sqlite(&c, path.c_str()) : sql_open_postgres(&c, url);
        if (e > 0) {
            sql_pool_close(pool);
            return e;
        }
        pool->all.push_back(c);
    }
    // Pointers into `all` are taken only now, since they hold only while that vector no longer
    // grows.
    for (SqlConn& c : pool->all) pool->idle.push_back(&c);
    return ERR_OK;
}

void sql_pool_close(SqlPool* pool) {
    for (SqlConn& c : pool->all) c.ops->close(c.conn);
    pool->all.clear();
    pool->idle.clear();
}

SqlLease::SqlLease(SqlPool* p) : pool(p) {
    std::unique_lock<std::mutex> hold(pool->lock);
    pool->returned.wait(hold, [&] { return !pool->idle.empty(); });
    conn = pool->idle.back();
    pool->idle.pop_back();
}

SqlLease::~SqlLease() {
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        pool->idle.push_back(conn);
    }
    pool->returned.notify_one();
}

// For example "a = ? AND b = '?' AND c = ?" becomes "a = $1 AND b = '?' AND c = $2". A doubled
// quote inside a literal flips the flag twice, which leaves it right.
std::string sql_numbered_placeholders(const char* sql) {
    std::string out;
    int n = 0;
    bool quoted = false;
    for (const char* p = sql; *p; ++p) {
        if (*p == '\'') quoted = !quoted;
        if (*p == '?' && !quoted) out += "$" + std::to_string(++n);
        else out += *p;
    }
    return out;
}
