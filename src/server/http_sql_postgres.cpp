// PostgreSQL connections for the web pages: values travel as parameters,
// results as text, byte columns unescaped into their raw bytes.
#include <libpq-fe.h>

#include <cstring>

#include "base/log.h"
#include "server/http_sql.h"

namespace {

constexpr Oid kByteaOid = 17;

ErrorCode query(void* conn, const char* sql, const std::vector<SqlValue>& values, SqlRows* out) {
    PGconn* c = static_cast<PGconn*>(conn);
    if (PQstatus(c) != CONNECTION_OK) PQreset(c);
    // These point into the strings of `values`, which outlive the call. Each is sent as text and
    // so ends at its first zero byte.
    std::vector<const char*> params;
    for (const SqlValue& v : values) params.push_back(v.text.c_str());
    const std::string text = sql_numbered_placeholders(sql);
    // With no types given the server infers each parameter's type from the query. The last 0 asks
    // for text results, which is why byte columns arrive escaped.
    PGresult* r = PQexecParams(c, text.c_str(), static_cast<int>(params.size()), nullptr, params.data(), nullptr,
                               nullptr, 0);
    // A query that finds no rows still has this status. A null result counts as a fatal error
    // here, and PQclear accepts it.
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        log_error("postgresql (web): %s", PQerrorMessage(c));
        PQclear(r);
        return ERR_IO;
    }
    out->columns = PQnfields(r);
    out->cells.clear();
    const int rows = PQntuples(r);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < out->columns; ++col) {
            const char* v = PQgetvalue(r, row, col);
            // A database NULL comes back as an empty string of length 0, so callers cannot tell it
            // from empty text.
            if (PQftype(r, col) != kByteaOid) {
                out->cells.emplace_back(v, static_cast<size_t>(PQgetlength(r, row, col)));
                continue;
            }
            // Escaped text such as \x4142 becomes the two bytes "AB"; libpq allocates them, so
            // PQfreemem must release them once they are copied.
            size_t n = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
            out->cells.emplace_back(reinterpret_cast<const char*>(bytes), bytes ? n : 0);
            PQfreemem(bytes);
        }
    }
    PQclear(r);
    return ERR_OK;
}

void close_conn(void* conn) { PQfinish(static_cast<PGconn*>(conn)); }

const SqlConnOps kOps = {query, close_conn};

}  // namespace

ErrorCode sql_open_postgres(SqlConn* out, const char* conninfo) {
    PGconn* c = PQconnectdb(conninfo);
    // A failed attempt still returns a connection object, which holds the error text and has to be
    // finished.
    if (PQstatus(c) != CONNECTION_OK) {
        log_error("cannot reach the database for the web pages: %s", PQerrorMessage(c));
        PQfinish(c);
        return ERR_IO;
    }
    // The pages only read; a stray write would be a fault.
    PGresult* r = PQexec(c, "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    PQclear(r);
    out->ops = &kOps;
    out->conn = c;
    return ERR_OK;
}
