// The server's public web pages: records, level tables, players and their
// replays, as plain HTML for a browser and as JSON for community tools
// (docs/server.md lists the addresses). Read-only. libmicrohttpd parses
// HTTP on a small pool of its own threads; every page reads the database
// through the pool of read connections in server/http_sql.h and who is
// online through the copy in server/http_online.h, so no page waits on the
// game loop and the game loop never waits on a page.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/errors.h"
#include "server/http_online.h"
#include "server/http_rate.h"
#include "server/http_sql.h"

struct MHD_Daemon;

struct HttpOptions {
    std::string host = "0.0.0.0";
    int port = 0;  // 0: a free one (tests)
    int threads = 4;
    std::string db_url = "sqlite:";
    std::string data_dir = "data";
    // Requests a second per address, and the burst allowed above it.
    double rate = 20;
    double burst = 60;
};

struct HttpService {
    HttpOptions options;
    MHD_Daemon* daemon = nullptr;
    int port = 0;  // the port bound
    SqlPool db;
    OnlineBoard online;
    HttpRates rates;
    std::string level_dir;  // the data folder's "levels"
    // The internal levels' files, read at start on the starting thread,
    // since the resource archive belongs to it.
    std::map<std::string, std::string> internal_files;  // by level key
    // How many players finished a level with a full table, remembered for
    // a few seconds: counting them reads every run of the level, the table
    // itself only its top.
    struct Counted {
        int32_t finishers = 0;
        int64_t at_ms = 0;
    };
    std::mutex counted_lock;
    std::map<std::string, Counted> counted;
};

// Opens the read connections and starts listening. ERR_RESOLVE for an
// address that does not resolve, ERR_IO when the database or the port cannot
// be opened.
[[nodiscard]] ErrorCode http_start(HttpService* s, const HttpOptions& options);
void http_stop(HttpService* s);

// One request as the pages see it, and what they answer.
struct HttpRequest {
    std::string path;  // decoded
    std::string sort;  // the "sort" argument
    std::string address;
};

struct HttpReply {
    int status = 200;
    std::string type = "text/html; charset=utf-8";
    std::string body;
    // Cache-Control: seconds a copy may be used without asking again; 0
    // makes every use ask (ETag revalidation), -1 forbids keeping it.
    int max_age = 10;
    std::string download_name;  // non-empty: served as an attachment
};

// Routes a request to its page (server/http_pages.cpp, http_api.cpp).
void http_route(HttpService* s, const HttpRequest& request, HttpReply* reply);
