/*
 * Builds the SQL behind the web pages and unpacks the rows into the Web structs. Queries that
 * return runs begin their select list with kRunColumns, so read_run can take those columns and the
 * caller reads its own extras from index kRunColumnCount on. Values that vary, such as level,
 * name, id and limit, are bound to the ? marks in order and are not pasted into the text. Runs are
 * ranked by time and then by lower replay id, so one order decides records, tables and ranks
 * alike.
 */
#include "server/http_queries.h"

#include <cctype>

namespace {

// The order here is the order read_run counts in, and the aliases r (replays) and u (users) must
// exist in each query that uses the list.
constexpr const char* kRunColumns =
    "r.id, r.kuski, u.name, r.level_name, r.level_identity, r.time, r.date, r.public";
// Must equal the number of columns above: they take indexes 0 to 7, so a query's first extra
// column is at 8.
constexpr int kRunColumnCount = 8;

// first is the index at which kRunColumns begins in the row; a column added to the list needs its
// line here too.
void read_run(const SqlRows& rows, size_t row, int first, WebRun* r) {
    r->replay_id = rows.i64(row, first);
    r->kuski = static_cast<int32_t>(rows.i64(row, first + 1));
    r->name = rows.at(row, first + 2);
    r->level = level_ref_make(rows.at(row, first + 3).c_str(), static_cast<uint32_t>(rows.i64(row, first + 4)));
    r->time = static_cast<int32_t>(rows.i64(row, first + 5));
    r->date = static_cast<int32_t>(rows.i64(row, first + 6));
    r->public_state = static_cast<uint8_t>(rows.i64(row, first + 7));
}

// Name first, then identity, as the ? marks of the callers' queries expect. The identity is
// widened to 64 bits, so one such as 4000000000 stays positive.
std::vector<SqlValue> level_values(const LevelRef& level) {
    return {SqlValue::of(level.name), SqlValue::of(static_cast<int64_t>(level.identity))};
}

// Makes the form that is compared with users.name_key. The cast to unsigned char is needed because
// tolower is undefined for negative values, which bytes above 127 can be in a plain char.
std::string lower(const char* s) {
    std::string k = s;
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

}  // namespace

// The subquery m finds the best time per level, and joining it back on that time gives the runs
// that reached it, several if they tie.
ErrorCode web_levels(SqlLease* db, std::vector<WebLevel>* out) {
    // Each level's record is its fastest run, the earliest of equal ones;
    // the finishers come with the level's aggregate.
    const std::string sql = std::string("SELECT ") + kRunColumns +
                            ", m.finishers FROM replays r JOIN users u ON u.id = r.kuski"
                            " JOIN (SELECT level_name, level_identity, MIN(time) AS best, COUNT(DISTINCT kuski) AS finishers"
                            " FROM replays WHERE finished = 1 GROUP BY level_name, level_identity) m"
                            " ON m.level_name = r.level_name AND m.level_identity = r.level_identity AND m.best = r.time"
                            " WHERE r.finished = 1 ORDER BY r.level_name, r.level_identity, r.id";
    SqlRows rows;
    TRY(db->query(sql.c_str(), {}, &rows));
    out->clear();
    for (size_t i = 0; i < rows.count(); ++i) {
        WebLevel l;
        read_run(rows, i, 0, &l.record);
        // Relies on ORDER BY putting a level's rows together, lowest id first: with runs 7 and 9
        // both at the best time, 7 is stored and 9 skipped.
        if (!out->empty() && level_ref_equal(out->back().level, l.record.level)) continue;  // a later tie
        l.level = l.record.level;
        l.finishers = static_cast<int32_t>(rows.i64(i, kRunColumnCount));
        out->push_back(std::move(l));
    }
    return ERR_OK;
}

// The inner SELECT picks one replay id per player and level, so a player takes one row even with
// several equal best times, and the limit counts players.
ErrorCode web_level_table(SqlLease* db, const LevelRef& level, int limit, std::vector<WebRun>* out) {
    const std::string sql =
        std::string("SELECT ") + kRunColumns +
        " FROM replays r JOIN users u ON u.id = r.kuski"
        " WHERE r.finished = 1 AND r.level_name = ? AND r.level_identity = ? AND r.id = (SELECT b.id FROM replays b"
        " WHERE b.finished = 1 AND b.kuski = r.kuski AND b.level_name = r.level_name AND b.level_identity ="
        " r.level_identity ORDER BY b.time, b.id LIMIT 1) ORDER BY r.time, r.id LIMIT ?";
    std::vector<SqlValue> values = level_values(level);
    // The LIMIT mark is the last in the text, so its value goes after the level's two.
    values.push_back(SqlValue::of(limit));
    SqlRows rows;
    TRY(db->query(sql.c_str(), values, &rows));
    out->clear();
    for (size_t i = 0; i < rows.count(); ++i) {
        WebRun r;
        read_run(rows, i, 0, &r);
        out->push_back(std::move(r));
    }
    return ERR_OK;
}

ErrorCode web_level_finishers(SqlLease* db, const LevelRef& level, int32_t* out) {
    SqlRows rows;
    // COUNT without GROUP BY gives one row even when nothing matches, so an unplayed level yields
    // 0 and no error.
    TRY(db->query("SELECT COUNT(DISTINCT kuski) FROM replays WHERE finished = 1 AND level_name = ? AND level_identity = ?",
                  level_values(level), &rows));
    *out = rows.count() ? static_cast<int32_t>(rows.i64(0, 0)) : 0;
    return ERR_OK;
}

// Finds the account first, then its bests by the id found. An account without finished runs
// succeeds with an empty list.
ErrorCode web_player(SqlLease* db, const char* name, WebPlayer* out) {
    SqlRows user;
    // The LEFT JOIN keeps players who have no team; COALESCE turns their missing team name into an
    // empty string.
    TRY(db->query("SELECT u.id, u.name, COALESCE(t.name, '') FROM users u LEFT JOIN teams t ON t.id = u.team_id"
                  " WHERE u.name_key = ?",
                  {SqlValue::of(lower(name).c_str())}, &user));
    if (user.count() == 0) return ERR_NOT_FOUND;
    out->kuski = static_cast<int32_t>(user.i64(0, 0));
    out->name = user.at(0, 1);
    out->team = user.at(0, 2);
    // The player's best run per level; its rank is one more than the
    // players with a run before it in the tables' order (time, then id).
    const std::string sql =
        std::string("SELECT ") + kRunColumns +
        ", (SELECT COUNT(DISTINCT o.kuski) FROM replays o WHERE o.finished = 1 AND o.level_name = r.level_name"
        " AND o.level_identity = r.level_identity AND o.kuski <> r.kuski AND (o.time < r.time OR (o.time = r.time"
        " AND o.id < r.id))),"
        " (SELECT COUNT(DISTINCT f.kuski) FROM replays f WHERE f.finished = 1 AND f.level_name = r.level_name"
        " AND f.level_identity = r.level_identity)"
        " FROM replays r JOIN users u ON u.id = r.kuski"
        " WHERE r.finished = 1 AND r.kuski = ? AND r.id = (SELECT b.id FROM replays b WHERE b.finished = 1"
        " AND b.kuski = r.kuski AND b.level_name = r.level_name AND b.level_identity = r.level_identity"
        " ORDER BY b.time, b.id LIMIT 1) ORDER BY r.level_name, r.level_identity";
    SqlRows rows;
    TRY(db->query(sql.c_str(), {SqlValue::of(out->kuski)}, &rows));
    out->bests.clear();
    for (size_t i = 0; i < rows.count(); ++i) {
        WebPlayerBest b;
        read_run(rows, i, 0, &b.run);
        // Other players are counted once each, however many faster runs they have. With A at 5000
        // (id 3), B at 5000 (id 8) and C at 5200, B has one player before it and ranks 2, C has
        // two and ranks 3.
        b.rank = static_cast<int32_t>(rows.i64(i, kRunColumnCount)) + 1;
        b.finishers = static_cast<int32_t>(rows.i64(i, kRunColumnCount + 1));
        out->bests.push_back(std::move(b));
    }
    return ERR_OK;
}

namespace {

// where is pasted into the statement, so it must be constant text that starts with " AND" and
// holds no ? mark, since only the limit is bound. Newest means highest id, not latest date.
ErrorCode recent(SqlLease* db, const char* where, int limit, std::vector<WebRun>* out) {
    const std::string sql = std::string("SELECT ") + kRunColumns +
                            " FROM replays r JOIN users u ON u.id = r.kuski WHERE r.finished = 1" + where +
                            " ORDER BY r.id DESC LIMIT ?";
    SqlRows rows;
    TRY(db->query(sql.c_str(), {SqlValue::of(limit)}, &rows));
    out->clear();
    for (size_t i = 0; i < rows.count(); ++i) {
        WebRun r;
        read_run(rows, i, 0, &r);
        out->push_back(std::move(r));
    }
    return ERR_OK;
}

}  // namespace

ErrorCode web_recent_finishes(SqlLease* db, int limit, std::vector<WebRun>* out) { return recent(db, "", limit, out); }

// Equalling an earlier time does not count: of runs 1, 2 and 3 with times 6000, 6000 and 5900,
// runs 3 and 1 are listed. A record that has since been beaten stays in the list.
ErrorCode web_recent_records(SqlLease* db, int limit, std::vector<WebRun>* out) {
    // A record when made: no earlier finished run on the level was as fast.
    return recent(db,
                  " AND NOT EXISTS (SELECT 1 FROM replays b WHERE b.finished = 1 AND b.level_name = r.level_name"
                  " AND b.level_identity = r.level_identity AND b.time <= r.time AND b.id < r.id)",
                  limit, out);
}

ErrorCode web_totals(SqlLease* db, WebTotals* out) {
    SqlRows rows;
    // Players counts all accounts, with or without a finish. Finishes joins users as the run lists
    // do, so a run without an account row is left out of both.
    TRY(db->query("SELECT (SELECT COUNT(*) FROM users),"
                  " (SELECT COUNT(*) FROM (SELECT DISTINCT level_name, level_identity FROM replays WHERE finished = 1) l),"
                  " (SELECT COUNT(*) FROM replays r JOIN users u ON u.id = r.kuski WHERE r.finished = 1)",
                  {}, &rows));
    if (rows.count() != 1) return ERR_IO;
    out->players = rows.i64(0, 0);
    out->levels = rows.i64(0, 1);
    out->finishes = rows.i64(0, 2);
    return ERR_OK;
}

// Finds unfinished runs too and does not look at public_state; the caller must ask
// web_replay_served before handing out the data.
ErrorCode web_replay(SqlLease* db, int64_t id, WebReplay* out) {
    const std::string sql = std::string("SELECT ") + kRunColumns +
                            ", r.finished, r.data FROM replays r JOIN users u ON u.id = r.kuski WHERE r.id = ?";
    SqlRows rows;
    TRY(db->query(sql.c_str(), {SqlValue::of(id)}, &rows));
    if (rows.count() == 0) return ERR_NOT_FOUND;
    read_run(rows, 0, 0, &out->run);
    out->finished = rows.i64(0, kRunColumnCount) != 0;
    out->data = rows.at(0, kRunColumnCount + 1);
    return ERR_OK;
}
