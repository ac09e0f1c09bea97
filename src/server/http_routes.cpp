// Which page answers which address, the two kinds of file downloads, and
// what the pages and the API share.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/files.h"
#include "server/client.h"
#include "server/monotonic.h"
#include "server/http_pages.h"
#include "server/http_text.h"
#include "server/store.h"
#include "sim/internal_levels.h"
#include "sim/level_names.h"

// Decides from the run's own state and, for runs public only while their driver is visible, from
// the list of online players.
bool web_replay_served(const WebRun& run, const std::vector<OnlinePlayer>& online) {
    if (run.public_state == REPLAY_PUBLIC) return true;
    if (run.public_state != REPLAY_PUBLIC_TO_VISIBLE) return false;
    for (const OnlinePlayer& p : online)
        if (p.kuski == run.kuski) return p.visibility == VISIBLE_ALL;
    // The driver is not online, so there is no visibility setting to hide the run.
    return true;
}

std::string web_level_title(const LevelRef& level) {
    int number = level_internal_number(level);
    if (number < 0) return level.name;
    char name[LEVEL_NAME_SIZE];
    level_display_name(name, level);
    return std::string(name) + " - " + level_internal_title(number);
}

// Starts from the levels with finished runs, then adds internal levels and files in the level
// folder that are not listed yet. The added ones keep replay_id 0 and finishers 0, which
// web_sort_levels relies on.
ErrorCode web_known_levels(HttpService* s, SqlLease* db, std::vector<WebLevel>* out) {
    TRY(web_levels(db, out));
    std::vector<LevelRef> more;
    std::span<const uint32_t> ids = internal_level_identities();
    for (size_t i = 0; i < ids.size(); ++i) {
        char name[LEVEL_NAME_SIZE];
        // Numbers start at 1, so index 0 becomes QWQUU001. read_internal_levels builds its names
        // the same way, and the two must agree for the file lookup by key to work.
        std::snprintf(name, sizeof name, "QWQUU0%02d", static_cast<int>(i + 1));
        more.push_back(level_ref_make(name, ids[i]));
    }
    struct Scan {
        std::vector<LevelRef>* more;
    } scan{&more};
    list_directory(
        s->level_dir.c_str(), "*.lev",
        [](void* user, const char* file) -> ErrorCode {
            std::string key = file;
            LevelRef ref;
            // Cuts the four characters of ".lev" and skips files whose remaining name is not a
            // level key.
            if (key.size() > 4 && level_key_parse(key.substr(0, key.size() - 4), &ref))
                static_cast<Scan*>(user)->more->push_back(ref);
            return 0;
        },
        &scan);
    for (const LevelRef& ref : more) {
        // Searches the growing list, so a level that is both internal and in the folder is added
        // once.
        bool known = std::any_of(out->begin(), out->end(), [&](const WebLevel& l) { return level_ref_equal(l.level, ref); });
        if (known) continue;
        WebLevel l;
        l.level = ref;
        out->push_back(l);
    }
    return ERR_OK;
}

// Overlong names are turned away before a database lease is made.
ErrorCode web_find_player(HttpService* s, const std::string& url_name, WebPlayer* out) {
    if (url_name.size() >= 3 * STORE_NAME_SIZE) return ERR_NOT_FOUND;
    SqlLease db(&s->db);
    const std::string name = name_from_url(url_name);
    ErrorCode e = web_player(&db, name.c_str(), out);
    // Tries the text as it came when name_from_url changed it and the changed name has no account.
    // Other errors are returned without a second try.
    if (e == ERR_NOT_FOUND && name != url_name) e = web_player(&db, url_name.c_str(), out);
    return e;
}

// Looks in the internal files loaded at start, then in the level folder. bytes is written only on
// success.
bool web_level_file(HttpService* s, const LevelRef& level, std::string* bytes) {
    const std::string key = level_key(level);
    auto it = s->internal_files.find(key);
    if (it != s->internal_files.end()) {
        *bytes = it->second;
        return true;
    }
    // An internal level that was not loaded is reported as missing, without a look in the folder.
    if (level_is_internal(level)) return false;
    // level_key_parse checked the name against the level-name rules, so the
    // path stays inside the folder.
    const std::string path = s->level_dir + "/" + key + ".lev";
    uint64_t size = 0;
    void* data = file_exists(path.c_str()) ? read_whole_file(path.c_str(), &size) : nullptr;
    if (!data) return false;
    bytes->assign(static_cast<const char*>(data), static_cast<size_t>(size));
    free_whole_file(data);
    return true;
}

// table_rows must be the size of a table fetched with limit WEB_TABLE_SIZE. A shorter table
// already holds every finisher, so its size is the answer; a full one may be cut off and needs the
// cached or fresh count.
ErrorCode web_finishers(HttpService* s, SqlLease* db, const LevelRef& level, size_t table_rows, int32_t* out) {
    if (table_rows < static_cast<size_t>(WEB_TABLE_SIZE)) {
        *out = static_cast<int32_t>(table_rows);
        return ERR_OK;
    }
    const std::string key = level_key(level);
    const int64_t now = monotonic_ms();
    {
        // The lock is released before the query, so a slow count does not hold up other threads.
        // Two threads may then count the same level, and the later one overwrites the entry.
        std::lock_guard<std::mutex> hold(s->counted_lock);
        auto it = s->counted.find(key);
        if (it != s->counted.end() && now - it->second.at_ms < WEB_COUNT_KEEP_MS) {
            *out = it->second.finishers;
            return ERR_OK;
        }
    }
    TRY(web_level_finishers(db, level, out));
    std::lock_guard<std::mutex> hold(s->counted_lock);
    if (s->counted.size() > 4096) s->counted.clear();  // a crawler's worth of levels: start again
    s->counted[key] = HttpService::Counted{*out, now};
    return ERR_OK;
}

// Any key other than the three named ones sorts by name. Equal values also fall back to name and
// identity, which keeps the order fixed between requests.
void web_sort_levels(std::vector<WebLevel>* levels, const std::string& key) {
    auto by_name = [](const WebLevel& a, const WebLevel& b) {
        int c = std::strcmp(a.level.name, b.level.name);
        return c != 0 ? c < 0 : a.level.identity < b.level.identity;
    };
    // Levels nobody finished go last in the orders by record.
    auto finished = [](const WebLevel& l) { return l.record.replay_id != 0; };
    if (key == "record") {
        std::stable_sort(levels->begin(), levels->end(), [&](const WebLevel& a, const WebLevel& b) {
            // An unfinished level has record time 0 and would otherwise come before every real
            // record.
            if (finished(a) != finished(b)) return finished(a);
            return a.record.time != b.record.time ? a.record.time < b.record.time : by_name(a, b);
        });
    } else if (key == "finishers") {
        std::stable_sort(levels->begin(), levels->end(), [&](const WebLevel& a, const WebLevel& b) {
            return a.finishers != b.finishers ? a.finishers > b.finishers : by_name(a, b);
        });
    } else if (key == "date") {
        std::stable_sort(levels->begin(), levels->end(), [&](const WebLevel& a, const WebLevel& b) {
            if (finished(a) != finished(b)) return finished(a);
            return a.record.date != b.record.date ? a.record.date > b.record.date : by_name(a, b);
        });
    } else {
        std::stable_sort(levels->begin(), levels->end(), by_name);
    }
}

namespace {

// Needs at least one character before the suffix, so ".lev" alone is refused. text is left as it
// was on failure.
bool take_suffix(std::string* text, const char* suffix) {
    size_t n = std::strlen(suffix);
    if (text->size() <= n || text->compare(text->size() - n, n, suffix) != 0) return false;
    text->resize(text->size() - n);
    return true;
}

// rest may come out empty when the path is just the prefix; callers that need a name check for
// that.
bool take_prefix(const std::string& path, const char* prefix, std::string* rest) {
    size_t n = std::strlen(prefix);
    if (path.compare(0, n, prefix) != 0) return false;
    *rest = path.substr(n);
    return true;
}

// A file name safe in a header: the name's letters, digits and - _ only.
std::string file_name_part(const std::string& text) {
    std::string out;
    // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. The test below 0x80
    // keeps out letters that isalnum may accept in some locales. Quotes and line breaks are
    // replaced too, which matters because send puts the name between quotes in
    // Content-Disposition.
    for (char c : text) out += (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) || c == '-' || c == '_' ? c : '_';
    return out;
}

void level_download(HttpService* s, const std::string& key, HttpReply* r) {
    LevelRef level;
    std::string bytes;
    if (!level_key_parse(key, &level) || !web_level_file(s, level, &bytes)) {
        page_missing(r, "This server has no such level file.");
        return;
    }
    r->type = "application/octet-stream";
    r->body = std::move(bytes);
    r->max_age = 86400;  // a level's identity names its contents
    r->download_name = file_name_part(level.name) + ".lev";
}

void replay_download(HttpService* s, const std::string& id_text, HttpReply* r) {
    char* end = nullptr;
    long long id = std::strtoll(id_text.c_str(), &end, 10);
    // Requires the whole text to be a positive number. At most 18 characters keeps the value under
    // 10^18, well within 64 bits, so strtoll cannot overflow.
    if (id_text.empty() || *end || id <= 0 || id_text.size() > 18) {
        page_missing(r, "No such replay.");
        return;
    }
    WebReplay replay;
    ErrorCode e;
    {
        // The block gives the lease back before the online list is copied and the answer is built.
        SqlLease db(&s->db);
        e = web_replay(&db, id, &replay);
    }
    // The run is examined only when the query succeeded, since replay is not filled otherwise.
    // Remaining errors get the failure page below.
    if (e == ERR_NOT_FOUND || (e <= 0 && !web_replay_served(replay.run, online_snapshot(&s->online)))) {
        // A replay kept from view is answered as one that does not exist.
        page_missing(r, "No such replay.");
        return;
    }
    if (e > 0) {
        page_failed(r);
        return;
    }
    r->type = "application/octet-stream";
    r->body = std::move(replay.data);
    r->max_age = 0;  // its driver may hide it: every use asks again
    r->download_name = file_name_part(replay.run.level.name) + "-" + file_name_part(replay.run.name) + "-" +
                       std::to_string(replay.run.replay_id) + ".rec";
}

}  // namespace

// Tests run from top to bottom and the first match answers, so exact paths and longer prefixes
// must stand before the general ones.
void http_route(HttpService* s, const HttpRequest& q, HttpReply* r) {
    std::string rest;
    const std::string& p = q.path;
    if (p == "/") return page_front(s, q, r);
    if (p == "/style.css") {
        r->type = "text/css; charset=utf-8";
        r->body = WEB_STYLESHEET;
        r->max_age = 3600;
        return;
    }
    if (p == "/levels" || p == "/levels/") return page_levels(s, q, r);
    if (take_prefix(p, "/levels/", &rest)) {
        // The file test comes before the page, because both share the prefix; take_suffix has
        // already cut ".lev" when the key is passed on.
        if (take_suffix(&rest, ".lev")) return level_download(s, rest, r);
        LevelRef level;
        if (!level_key_parse(rest, &level)) return page_missing(r, "No such level.");
        return page_level(s, level, r);
    }
    // With nothing after the prefix, the path falls through to the missing page at the end.
    if (take_prefix(p, "/players/", &rest) && !rest.empty()) return page_player(s, rest, r);
    if (take_prefix(p, "/replays/", &rest) && take_suffix(&rest, ".rec")) return replay_download(s, rest, r);
    if (p == "/api/summary") return api_summary(s, r);
    if (p == "/api/levels") return api_levels(s, q, r);
    if (take_prefix(p, "/api/levels/", &rest)) {
        LevelRef level;
        if (!level_key_parse(rest, &level)) return api_error(r, 404, "no such level");
        return api_level(s, level, r);
    }
    if (take_prefix(p, "/api/players/", &rest) && !rest.empty()) return api_player(s, rest, r);
    // Must stay after the other API paths: it catches whatever is left under /api/ and answers
    // through api_error, not with a web page.
    if (take_prefix(p, "/api/", &rest)) return api_error(r, 404, "no such address");
    page_missing(r, "There is no page at this address.");
}
