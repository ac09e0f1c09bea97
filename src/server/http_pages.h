// The pages and the API behind http_route, and what they share: the levels
// the server knows, a level's shown name, and whether a replay is served.
#pragma once
#include <string>
#include <vector>

#include "server/http_queries.h"
#include "server/http_service.h"

constexpr int WEB_TABLE_SIZE = 100;
constexpr int WEB_RECENT_SIZE = 15;

// Whether anyone on the web may download a replay: as the game decides for
// a player who is not its driver, has no team and is no admin: public ones,
// and public-to-visible ones unless the driver is online here and hidden.
bool web_replay_served(const WebRun& run, const std::vector<OnlinePlayer>& online);
// "Internal 01 - Title" for the internal levels, the name for the others.
std::string web_level_title(const LevelRef& level);
// Every level with a finish, and the internal levels and the files of the
// level folder without one.
[[nodiscard]] ErrorCode web_known_levels(HttpService* s, SqlLease* db, std::vector<WebLevel>* out);
// The level's file, when this server has it.
[[nodiscard]] bool web_level_file(HttpService* s, const LevelRef& level, std::string* bytes);
// The number of players who finished a level whose table (at most
// WEB_TABLE_SIZE rows) has table_rows of them: exact below a full table,
// otherwise counted at most WEB_COUNT_KEEP_MS ago.
constexpr int64_t WEB_COUNT_KEEP_MS = 5000;
[[nodiscard]] ErrorCode web_finishers(HttpService* s, SqlLease* db, const LevelRef& level, size_t table_rows,
                                      int32_t* out);
// The player an address names: links carry names in UTF-8, and an address
// typed with the game's own bytes is found as well. ERR_NOT_FOUND for no
// such player (or a name too long to be one).
[[nodiscard]] ErrorCode web_find_player(HttpService* s, const std::string& url_name, WebPlayer* out);
// Sorts levels by "name" (the default), "record", "finishers" or "date".
void web_sort_levels(std::vector<WebLevel>* levels, const std::string& key);

// HTML (server/http_pages.cpp).
void page_front(HttpService* s, const HttpRequest& q, HttpReply* r);
void page_levels(HttpService* s, const HttpRequest& q, HttpReply* r);
void page_level(HttpService* s, const LevelRef& level, HttpReply* r);
void page_player(HttpService* s, const std::string& name, HttpReply* r);
void page_missing(HttpReply* r, const char* what);
void page_failed(HttpReply* r);
extern const char WEB_STYLESHEET[];

// JSON (server/http_api.cpp).
void api_summary(HttpService* s, HttpReply* r);
void api_levels(HttpService* s, const HttpRequest& q, HttpReply* r);
void api_level(HttpService* s, const LevelRef& level, HttpReply* r);
void api_player(HttpService* s, const std::string& name, HttpReply* r);
void api_error(HttpReply* r, int status, const char* message);
