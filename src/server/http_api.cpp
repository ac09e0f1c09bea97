// The same data as the pages, as JSON for community tools. Times are given
// both in steps of 1/500 s ("time") and as the game shows them
// ("time_text"); dates in ISO 8601, UTC; a replay's address only when it is
// served.
#include <cstdio>

#include "server/client.h"
#include "server/http_pages.h"
#include "server/http_text.h"
#include "server/store.h"

namespace {

// Writes JSON by appending, with `first` as its only state: an opening bracket or a key sets it, a
// finished value or a closing bracket clears it. So open('{').num("a", 1).num("b", 2).close('}')
// gives {"a":1,"b":2}. Brackets are not counted or matched; each caller closes what it opened,
// with the right character.
struct Json {
    std::string out;
    bool first = true;  // no comma before the next member
    // Leaves `first` as it was, unlike str() and num(), so whoever writes a value through it
    // clears the flag before the next member.
    Json& raw(const char* t) {
        out += t;
        return *this;
    }
    void comma() {
        if (!first) out += ',';
        first = false;
    }
    Json& key(const char* k) {
        comma();
        json_append_string(&out, k);
        out += ':';
        first = true;  // the value follows without a comma
        return *this;
    }
    Json& str(const char* k, const std::string& v) {
        key(k);
        json_append_string(&out, v);
        first = false;
        return *this;
    }
    Json& num(const char* k, int64_t v) {
        key(k);
        out += std::to_string(v);
        first = false;
        return *this;
    }
    Json& open(char c) {
        out += c;
        first = true;
        return *this;
    }
    Json& close(char c) {
        out += c;
        first = false;
        return *this;
    }
    // An element of an array.
    Json& element() {
        comma();
        // Keeps the comma before the element from being followed by a second one when the
        // element's own bracket is opened; closing that bracket clears the flag for the next
        // element.
        first = true;
        return *this;
    }
};

// Adds its members to an object the caller has already opened, and leaves it open for more.
void level_fields(Json* j, const LevelRef& level) {
    char identity[16];
    // Padded to eight digits, so 0x1A2B is written as "00001A2B" and the text has one length for
    // every level.
    std::snprintf(identity, sizeof identity, "%08X", level.identity);
    j->str("level", level.name).str("identity", identity).str("key", level_key(level)).str("title", web_level_title(level));
}

void run_object(Json* j, const WebRun& run, const std::vector<OnlinePlayer>& online) {
    j->open('{').str("player", run.name);
    level_fields(j, run.level);
    j->num("time", run.time).str("time_text", race_time(run.time)).str("date", date_iso(run.date));
    j->key("replay");
    if (web_replay_served(run, online)) json_append_string(&j->out, "/replays/" + std::to_string(run.replay_id) + ".rec");
    else j->out += "null";
    j->first = false;
    j->close('}');
}

// An empty list still gives the member, as an empty array, so readers need not test for it.
void runs_array(Json* j, const char* k, const std::vector<WebRun>& runs, const std::vector<OnlinePlayer>& online) {
    j->key(k).open('[');
    for (const WebRun& run : runs) {
        j->element();
        run_object(j, run, online);
    }
    j->close(']');
}

// Moves the text out, so the Json is spent afterwards. The status is not touched here; api_error
// sets its own.
void finish(Json* j, HttpReply* r) {
    r->type = "application/json";
    r->body = std::move(j->out);
    r->body += '\n';
}

}  // namespace

void api_error(HttpReply* r, int status, const char* message) {
    Json j;
    j.open('{').str("error", message).close('}');
    finish(&j, r);
    r->status = status;
}

void api_summary(HttpService* s, HttpReply* r) {
    WebTotals totals;
    std::vector<WebRun> records, finishes;
    {
        // The lease ends with this block, before the online list is copied and the JSON is built,
        // so the connection is held for the queries alone.
        SqlLease db(&s->db);
        // The first query that fails skips the others, and the reply is then an error as a whole,
        // not a summary with parts left out.
        if (web_totals(&db, &totals) > 0 || web_recent_records(&db, WEB_RECENT_SIZE, &records) > 0 ||
            web_recent_finishes(&db, WEB_RECENT_SIZE, &finishes) > 0)
            return api_error(r, 503, "the records cannot be read just now");
    }
    const std::vector<OnlinePlayer> online = online_snapshot(&s->online);
    Json j;
    j.open('{').key("totals").open('{').num("players", totals.players).num("levels", totals.levels);
    j.num("finishes", totals.finishes).close('}');
    j.key("online").open('[');
    for (const OnlinePlayer& p : online) {
        // Players visible only to their team are left out along with the hidden ones, since the
        // reader of this list has no known team.
        if (p.visibility != VISIBLE_ALL) continue;
        j.element().open('{').str("player", p.name);
        // Players on other servers are published without a level, so they get no "key" member but
        // do get "server".
        if (p.on_level && p.level.name[0]) j.str("key", level_key(p.level));
        if (!p.server.empty()) j.str("server", p.server);
        j.close('}');
    }
    j.close(']');
    runs_array(&j, "recent_records", records, online);
    runs_array(&j, "recent_finishes", finishes, online);
    j.close('}');
    finish(&j, r);
}

void api_levels(HttpService* s, const HttpRequest& q, HttpReply* r) {
    std::vector<WebLevel> levels;
    {
        SqlLease db(&s->db);
        if (web_known_levels(s, &db, &levels) > 0) return api_error(r, 503, "the records cannot be read just now");
    }
    web_sort_levels(&levels, q.sort);
    const std::vector<OnlinePlayer> online = online_snapshot(&s->online);
    Json j;
    j.open('{').key("levels").open('[');
    for (const WebLevel& l : levels) {
        j.element().open('{');
        level_fields(&j, l.level);
        j.num("finishers", l.finishers).key("record");
        // A replay_id of 0 marks a level nobody has finished: its record is null, while the level
        // itself stays in the list.
        if (l.record.replay_id) run_object(&j, l.record, online);
        else j.raw("null").first = false;
        j.close('}');
    }
    j.close(']').close('}');
    finish(&j, r);
}

void api_level(HttpService* s, const LevelRef& level, HttpReply* r) {
    std::vector<WebRun> table;
    int32_t finishers = 0;
    {
        SqlLease db(&s->db);
        // The order matters: the table must be filled before its size is passed to web_finishers,
        // and || evaluates from left to right.
        if (web_level_table(&db, level, WEB_TABLE_SIZE, &table) > 0 ||
            web_finishers(s, &db, level, table.size(), &finishers) > 0)
            return api_error(r, 503, "the records cannot be read just now");
    }
    std::string file;
    const bool have_file = web_level_file(s, level, &file);
    // Either source is enough. A level with a file but no runs answers with an empty "times", one
    // with runs but no file with a null "file".
    if (table.empty() && !have_file) return api_error(r, 404, "no such level");
    const std::vector<OnlinePlayer> online = online_snapshot(&s->online);
    Json j;
    j.open('{');
    level_fields(&j, level);
    j.num("finishers", finishers).key("file");
    if (have_file) json_append_string(&j.out, "/levels/" + url_segment(level_key(level)) + ".lev");
    else j.out += "null";
    // The value went straight into `out`, so the flag key() set is cleared by hand; otherwise
    // "times" would follow without a comma.
    j.first = false;
    runs_array(&j, "times", table, online);
    j.close('}');
    finish(&j, r);
}

void api_player(HttpService* s, const std::string& name, HttpReply* r) {
    WebPlayer player;
    const ErrorCode e = web_find_player(s, name, &player);
    // Tested ahead of the general failure, so that an unknown name answers 404 and the other
    // errors 503.
    if (e == ERR_NOT_FOUND) return api_error(r, 404, "no such player");
    if (e > 0) return api_error(r, 503, "the records cannot be read just now");
    const std::vector<OnlinePlayer> online = online_snapshot(&s->online);
    // Summed in 64 bits: in steps of 1/500 s, 32 bits would be full after about 49 days of riding.
    int64_t total = 0;
    int records = 0;
    for (const WebPlayerBest& b : player.bests) {
        total += b.run.time;
        records += b.rank == 1;
    }
    Json j;
    j.open('{').str("player", player.name).str("team", player.team).num("records", records);
    j.num("levels", static_cast<int64_t>(player.bests.size())).num("total_time", total);
    j.key("bests").open('[');
    for (const WebPlayerBest& b : player.bests) {
        j.element();
        run_object(&j, b.run, online);
        // Rank and finishers inside the run's object.
        j.out.pop_back();
        j.first = false;
        j.num("rank", b.rank).num("finishers", b.finishers).close('}');
    }
    j.close(']').close('}');
    finish(&j, r);
}
