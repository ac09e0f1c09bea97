// The HTML pages: written out on the server, one small stylesheet, no
// scripts and nothing loaded from elsewhere, so they read the same in any
// browser and on a phone. Every text from a player is escaped.
#include <cstdio>

#include "server/client.h"
#include "server/http_pages.h"
#include "server/http_text.h"
#include "server/store.h"

// The adjacent literals join into one string. The class names are the ones the page functions
// below write, so a rename must be made in both places. Colours are variables, which lets the dark
// scheme replace them in one block. The `extern` declaration in the header is what makes this
// const array visible to other sources; a const at namespace scope is otherwise local to its own.
const char WEB_STYLESHEET[] =
    ":root{color-scheme:light dark;--fg:#1b1f23;--bg:#f6f5f1;--dim:#6a6f75;--line:#d9d6cc;--link:#0b5cad;--head:#2d4a22}"
    "@media(prefers-color-scheme:dark){:root{--fg:#e6e4de;--bg:#16181a;--dim:#9aa0a6;--line:#34373a;--link:#7ab7ff;"
    "--head:#a6d38b}}"
    "*{box-sizing:border-box}"
    "body{margin:0;font:16px/1.45 system-ui,sans-serif;color:var(--fg);background:var(--bg)}"
    "header{display:flex;flex-wrap:wrap;gap:.4em 1.2em;align-items:baseline;padding:.7em 1em;"
    "border-bottom:2px solid var(--head)}"
    "header .home{font-weight:700;font-size:1.25em;color:var(--head);text-decoration:none}"
    "main{max-width:56em;margin:0 auto;padding:0 1em 2em}"
    "h1{font-size:1.5em;margin:.8em 0 .2em}h2{font-size:1.15em;margin:1.4em 0 .4em;color:var(--head)}"
    "a{color:var(--link)}p.meta{color:var(--dim);margin:.2em 0 .8em}"
    ".totals{display:flex;flex-wrap:wrap;gap:.5em 1.5em;padding:0;list-style:none}"
    ".totals b{font-size:1.3em}"
    ".scroll{overflow-x:auto}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{text-align:left;padding:.3em .6em;border-bottom:1px solid var(--line);white-space:nowrap}"
    "th{font-weight:600;color:var(--dim)}th a{color:inherit}th.on{color:var(--fg)}"
    "td.num,th.num{text-align:right}td.time{font-variant-numeric:tabular-nums;font-family:ui-monospace,monospace}"
    "ul.online{padding-left:1.2em}"
    "footer{color:var(--dim);font-size:.85em;text-align:center;padding:1em}"
    "@media(max-width:40em){th,td{padding:.25em .35em;white-space:normal}td.time{white-space:nowrap}"
    "body{font-size:15px}.hide-narrow{display:none}}";

namespace {

// Collects a page as text. raw() appends unchanged and is for markup, numbers and text already
// encoded for an address; text() escapes and is for names, titles and whatever else came from
// outside. Choosing raw() for a player's text would let it become markup.
struct Html {
    std::string out;
    Html& raw(const char* text) {
        out += text;
        return *this;
    }
    Html& raw(const std::string& text) {
        out += text;
        return *this;
    }
    Html& text(const std::string& t) {
        html_append(&out, t);
        return *this;
    }
    Html& num(int64_t v) {
        out += std::to_string(v);
        return *this;
    }
};

// Opens the document and leaves <main> open: the caller writes the content, and end() closes what
// was opened here. The two are called once each, in this order.
void begin(Html* h, const std::string& title) {
    h->raw("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>")
        .text(title)
        .raw(" - vurix</title><link rel=\"stylesheet\" href=\"/style.css\"></head><body>"
             "<header><a class=\"home\" href=\"/\">vurix</a><nav><a href=\"/levels\">Levels</a></nav></header><main>");
}

// Moves the text into the reply, so the Html is spent. Status and type stay as they were, which is
// why the two error pages set the status themselves.
void end(Html* h, HttpReply* r) {
    h->raw("</main><footer>Times verified by the server. Data also as JSON under <a href=\"/api/summary\">/api/</a>."
           "</footer></body></html>\n");
    r->body = std::move(h->out);
}

// The level goes in twice, encoded differently: its key as a URL segment for the address, its
// title escaped for HTML as the text shown.
void level_link(Html* h, const LevelRef& level) {
    h->raw("<a href=\"/levels/").raw(url_segment(level_key(level))).raw("\">").text(web_level_title(level)).raw("</a>");
}

// The same name needs both encodings: a slash in it must not split the address, and a < must not
// start a tag in the text.
void player_link(Html* h, const std::string& name) {
    h->raw("<a href=\"/players/").raw(url_segment(name)).raw("\">").text(name).raw("</a>");
}

// The online list is needed because a replay may depend on whether its driver is online and hidden
// at this moment. A replay that is not served still gets a cell, so the row keeps its width.
void replay_cell(Html* h, const WebRun& run, const std::vector<OnlinePlayer>& online) {
    if (web_replay_served(run, online))
        h->raw("<td><a class=\"replay\" href=\"/replays/").num(run.replay_id).raw(".rec\">replay</a></td>");
    else
        h->raw("<td class=\"dim\">-</td>");
}

// A list of runs: level, player, time, date (and the replay).
void runs_table(Html* h, const std::vector<WebRun>& runs, const std::vector<OnlinePlayer>& online) {
    // Without runs a sentence stands in for the table, so no header is shown over nothing.
    if (runs.empty()) {
        h->raw("<p class=\"meta\">None yet.</p>");
        return;
    }
    h->raw("<div class=\"scroll\"><table><tr><th>Level</th><th>Player</th><th class=\"num\">Time</th>"
           "<th class=\"hide-narrow\">Date</th><th>Replay</th></tr>");
    for (const WebRun& run : runs) {
        h->raw("<tr><td>");
        level_link(h, run.level);
        h->raw("</td><td>");
        player_link(h, run.name);
        // Times and dates go through raw() since the server formats them itself from numbers.
        h->raw("</td><td class=\"num time\">").raw(race_time(run.time)).raw("</td><td class=\"hide-narrow\">");
        h->raw(date_text(run.date)).raw("</td>");
        replay_cell(h, run, online);
        h->raw("</tr>");
    }
    h->raw("</table></div>");
}

}  // namespace

// `what` is escaped like other text, so a caller may pass words that contain markup characters.
void page_missing(HttpReply* r, const char* what) {
    Html h;
    begin(&h, "Not found");
    h.raw("<h1>Not found</h1><p>").text(what).raw("</p><p><a href=\"/\">The front page</a></p>");
    end(&h, r);
    r->status = 404;
}

// Reads nothing from the database, so it can be built when the database is the thing that failed.
void page_failed(HttpReply* r) {
    Html h;
    begin(&h, "Unavailable");
    h.raw("<h1>Unavailable</h1><p>The records cannot be read just now. Try again in a moment.</p>");
    end(&h, r);
    r->status = 503;
}

void page_front(HttpService* s, const HttpRequest&, HttpReply* r) {
    WebTotals totals;
    std::vector<WebRun> records, finishes;
    {
        // The lease covers the queries only. Leaving through page_failed ends it as well, after
        // the error page is built.
        SqlLease db(&s->db);
        if (web_totals(&db, &totals) > 0 || web_recent_records(&db, WEB_RECENT_SIZE, &records) > 0 ||
            web_recent_finishes(&db, WEB_RECENT_SIZE, &finishes) > 0)
            return page_failed(r);
    }
    const std::vector<OnlinePlayer> online = online_snapshot(&s->online);
    // These point into `online`, which is const and lives to the end of the function, so they stay
    // valid while the page is written. The count in the totals and the list below both come from
    // here and therefore agree.
    std::vector<const OnlinePlayer*> shown;
    for (const OnlinePlayer& p : online)
        if (p.visibility == VISIBLE_ALL) shown.push_back(&p);
    Html h;
    begin(&h, "Records");
    h.raw("<h1>Records</h1><ul class=\"totals\"><li><b>").num(totals.players).raw("</b> players</li><li><b>");
    h.num(totals.levels).raw("</b> levels ridden</li><li><b>").num(totals.finishes).raw("</b> finished runs</li><li><b>");
    h.num(static_cast<int64_t>(shown.size())).raw("</b> online now</li></ul>");
    h.raw("<h2>Online now</h2>");
    if (shown.empty()) {
        h.raw("<p class=\"meta\">Nobody is online on this server.</p>");
    } else {
        h.raw("<ul class=\"online\">");
        for (const OnlinePlayer* p : shown) {
            h.raw("<li>");
            player_link(&h, p->name);
            // A player from another server has no level on the board, so the line shows the name
            // and the server alone.
            if (p->on_level && p->level.name[0]) {
                h.raw(" on ");
                level_link(&h, p->level);
            }
            if (!p->server.empty()) h.raw(" <span class=\"meta\">on server ").text(p->server).raw("</span>");
            h.raw("</li>");
        }
        h.raw("</ul>");
    }
    h.raw("<h2>Newest records</h2>");
    // Takes the full online list, not `shown`: the check for a replay must know of the hidden
    // drivers, and with the filtered list they would look as if they were offline.
    runs_table(&h, records, online);
    h.raw("<h2>Newest finishes</h2>");
    runs_table(&h, finishes, online);
    end(&h, r);
}

void page_levels(HttpService* s, const HttpRequest& q, HttpReply* r) {
    std::vector<WebLevel> levels;
    {
        SqlLease db(&s->db);
        if (web_known_levels(s, &db, &levels) > 0) return page_failed(r);
    }
    // Any other value, or none, becomes "name", so the order and the marked heading match:
    // /levels?sort=abc is shown like /levels?sort=name. A new sortable column must be added here
    // as well as to the headings.
    const std::string sort = q.sort == "record" || q.sort == "finishers" || q.sort == "date" ? q.sort : "name";
    web_sort_levels(&levels, sort);
    Html h;
    begin(&h, "Levels");
    h.raw("<h1>Levels</h1><p class=\"meta\">").num(static_cast<int64_t>(levels.size())).raw(" levels. Sort by a column's name.</p>");
    // Writes one heading that links to its own order. `key` is both the query's value and what is
    // compared with the current order: with sort "date", the Since heading gets the class
    // "hide-narrow on" and a small triangle after its label. The arguments go in unescaped, so
    // they must be literals such as those below.
    auto head = [&](const char* key, const char* label, const char* cls) {
        h.raw("<th class=\"").raw(cls).raw(sort == key ? " on" : "").raw("\"><a href=\"/levels?sort=").raw(key).raw("\">");
        h.raw(label).raw(sort == key ? " &#9662;" : "").raw("</a></th>");
    };
    h.raw("<div class=\"scroll\"><table><tr>");
    head("name", "Level", "");
    head("record", "Record", "num");
    h.raw("<th>Holder</th>");
    head("date", "Since", "hide-narrow");
    head("finishers", "Finishers", "num");
    h.raw("</tr>");
    for (const WebLevel& l : levels) {
        h.raw("<tr><td>");
        level_link(&h, l.level);
        // Both branches close the level's cell and write three more, for time, holder and date, so
        // the finishers' cell that follows lands in the right column.
        if (l.record.replay_id) {
            h.raw("</td><td class=\"num time\">").raw(race_time(l.record.time)).raw("</td><td>");
            player_link(&h, l.record.name);
            h.raw("</td><td class=\"hide-narrow\">").raw(date_text(l.record.date)).raw("</td>");
        } else {
            h.raw("</td><td class=\"num\">-</td><td></td><td class=\"hide-narrow\"></td>");
        }
        h.raw("<td class=\"num\">").num(l.finishers).raw("</td></tr>");
    }
    h.raw("</table></div>");
    end(&h, r);
}

void page_level(HttpService* s, const LevelRef& level, HttpReply* r) {
    std::vector<WebRun> table;
    int32_t finishers = 0;
    {
        SqlLease db(&s->db);
        // The finisher count uses the number of rows just read, so the table has to be loaded
        // first. With WEB_TABLE_SIZE at 100, a level with 100 or more finishers fills the table
        // and its size no longer tells the count.
        if (web_level_table(&db, level, WEB_TABLE_SIZE, &table) > 0 ||
            web_finishers(s, &db, level, table.size(), &finishers) > 0)
            return page_failed(r);
    }
    std::string file;
    const bool have_file = web_level_file(s, level, &file);
    // A level without finishes still has a page when its file is here, and one with finishes keeps
    // its page when the file is not.
    if (table.empty() && !have_file) return page_missing(r, "This server knows no such level.");
    const std::vector<OnlinePlayer> online = online_snapshot(&s->online);
    Html h;
    const std::string title = web_level_title(level);
    begin(&h, title);
    h.raw("<h1>").text(title).raw("</h1><p class=\"meta\">").text(level.name);
    char identity[16];
    std::snprintf(identity, sizeof identity, "%08X", level.identity);
    // The identity is only hexadecimal digits and needs no escaping. A count of 1 reads "1 player
    // finished it", while 0 and the rest take the plural.
    h.raw(", identity ").raw(identity).raw(" &middot; ").num(finishers).raw(finishers == 1 ? " player" : " players");
    h.raw(" finished it");
    if (have_file)
        h.raw(" &middot; <a class=\"level-file\" href=\"/levels/").raw(url_segment(level_key(level))).raw(".lev\">the level file</a>");
    h.raw("</p>");
    if (table.empty()) {
        h.raw("<p>Nobody has finished this level yet.</p>");
    } else {
        h.raw("<div class=\"scroll\"><table class=\"times\"><tr><th class=\"num\">#</th><th>Player</th>"
              "<th class=\"num\">Time</th><th class=\"hide-narrow\">Date</th><th>Replay</th></tr>");
        // The rank is the row's place in the table, so the order of the query decides it. Two
        // equal times in the first rows are numbered 1 and 2.
        int rank = 0;
        for (const WebRun& run : table) {
            h.raw("<tr><td class=\"num\">").num(++rank).raw("</td><td class=\"player\">");
            player_link(&h, run.name);
            h.raw("</td><td class=\"num time\">").raw(race_time(run.time)).raw("</td><td class=\"hide-narrow\">");
            h.raw(date_text(run.date)).raw("</td>");
            replay_cell(&h, run, online);
            h.raw("</tr>");
        }
        h.raw("</table></div>");
    }
    end(&h, r);
}

void page_player(HttpService* s, const std::string& name, HttpReply* r) {
    WebPlayer player;
    const ErrorCode e = web_find_player(s, name, &player);
    // An unknown name is told apart from a failed lookup, so that a reader is asked to try again
    // only when that may help.
    if (e == ERR_NOT_FOUND) return page_missing(r, "No player of that name.");
    if (e > 0) return page_failed(r);
    const std::vector<OnlinePlayer> online = online_snapshot(&s->online);
    int64_t total = 0;
    int records = 0;
    for (const WebPlayerBest& b : player.bests) {
        total += b.run.time;
        // The comparison counts as 0 or 1, so this adds up the levels where the player is first.
        records += b.rank == 1;
    }
    Html h;
    begin(&h, player.name);
    // The name shown is the one found, not the one in the address, which may have been typed in
    // another encoding.
    h.raw("<h1>").text(player.name).raw("</h1>");
    if (!player.team.empty()) h.raw("<p class=\"meta\">Team ").text(player.team).raw("</p>");
    h.raw("<ul class=\"totals\"><li><b>").num(static_cast<int64_t>(player.bests.size())).raw("</b> levels finished</li>");
    h.raw("<li><b>").num(records).raw("</b> records held</li><li><b>");
    // The sum is kept in 64 bits but race_time is given 32, so it is capped before the cast: a
    // total of 3000000000 is shown as 2147483647 steps instead of wrapping to a negative time.
    h.raw(race_time(total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total))).raw("</b> total of best times</li></ul>");
    if (player.bests.empty()) {
        h.raw("<p>No finished runs yet.</p>");
    } else {
        h.raw("<div class=\"scroll\"><table><tr><th>Level</th><th class=\"num\">Time</th><th class=\"num\">Rank</th>"
              "<th class=\"hide-narrow\">Date</th><th>Replay</th></tr>");
        for (const WebPlayerBest& b : player.bests) {
            h.raw("<tr><td>");
            level_link(&h, b.run.level);
            // Rank and finishers share a cell, such as "3 of 40". They come with each best from
            // the lookup and are not counted here, unlike the ranks on a level's page.
            h.raw("</td><td class=\"num time\">").raw(race_time(b.run.time)).raw("</td><td class=\"num\">").num(b.rank);
            h.raw(" of ").num(b.finishers).raw("</td><td class=\"hide-narrow\">").raw(date_text(b.run.date)).raw("</td>");
            replay_cell(&h, b.run, online);
            h.raw("</tr>");
        }
        h.raw("</table></div>");
    }
    end(&h, r);
}
