// The web pages' costs with a realistic table: 10,000 finished runs on the
// first internal level by 1,000 players (ten each), in SQLite as the server
// stores them. LevelTablePage builds the level's table page in the process
// (the database read and the HTML); LevelTableOverHttp asks the running
// web service for it over loopback, keep-alive, from several client
// threads: its items_per_second is the requests answered a second.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "server/http_service.h"
#include "server/http_text.h"
#include "server/store.h"

namespace {

// Seeds a SQLite file with players and runs, starts the web service on it, and times one level's
// table page in two ways. seeded() builds the database and the service on first use; both
// benchmarks then share them until the program exits. LevelTablePage calls http_route directly in
// the process, while LevelTableOverHttp sends its requests through a socket. A setup step that
// returns early leaves ok false, and the benchmarks then skip instead of timing an error.
constexpr int kPlayers = 1000;
constexpr int kRunsEach = 10;

struct Seeded {
    std::string dir;
    HttpService web;
    LevelRef level = level_ref_make("BENCHLEV", 0x12345678);
    bool ok = false;
    // The order matters: the store is opened and closed first so that its tables exist for the raw
    // inserts, and the service starts only once the rows are committed.
    Seeded() {
        char tmpl[] = "/tmp/vurix-bench-http-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        const std::string db = dir + "/vurix.db";
        Store store;
        if (store_open(&store, ("sqlite:" + db).c_str(), nullptr) > 0) return;
        store_close(&store);
        // One transaction for all of it: the store's own calls sync each run.
        sqlite3* h = nullptr;
        if (sqlite3_open(db.c_str(), &h) != SQLITE_OK) return;
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* user = nullptr;
        sqlite3_stmt* run = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO users (name, name_key, team_id, admin, password, created) VALUES (?, ?, 0, 0, 'x', 0)",
                           -1, &user, nullptr);
        sqlite3_prepare_v2(h,
                           "INSERT INTO replays (kuski, battle, level_name, level_identity, time, date, public, data,"
                           " finished) VALUES (?, -1, ?, ?, ?, ?, 1, x'00', 1)",
                           -1, &run, nullptr);
        uint32_t seed = 12345;
        for (int p = 1; p <= kPlayers; ++p) {
            char name[32];
            std::snprintf(name, sizeof name, "rider%04d", p);
            // SQLITE_TRANSIENT makes SQLite copy the text while binding, so the buffer can be
            // rewritten for the next player.
            sqlite3_bind_text(user, 1, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(user, 2, name, -1, SQLITE_TRANSIENT);
            sqlite3_step(user);
            sqlite3_reset(user);
            for (int r = 0; r < kRunsEach; ++r) {
                // The fixed seed gives the same times in every run of the program. The product
                // wraps at 32 bits, and its upper 16 bits modulo 20000 give times from 5000 to
                // 24999: the first seed becomes 3554416254, its upper half is 54236, and the time
                // is 19236.
                seed = seed * 1103515245u + 12345u;
                // The loop's p is used as the user's id, which relies on the new table numbering
                // its users 1, 2, 3 and so on in insertion order.
                sqlite3_bind_int(run, 1, p);
                sqlite3_bind_text(run, 2, level.name, -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(run, 3, level.identity);
                sqlite3_bind_int(run, 4, 5000 + static_cast<int>(seed >> 16) % 20000);
                sqlite3_bind_int(run, 5, 530000000 + p * 100 + r);
                sqlite3_step(run);
                sqlite3_reset(run);
            }
        }
        sqlite3_finalize(user);
        sqlite3_finalize(run);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        HttpOptions o;
        o.host = "127.0.0.1";
        o.db_url = "sqlite:" + db;
        o.data_dir = dir;
        o.rate = 0;  // the benchmark is one address asking as fast as it can
        ok = http_start(&web, o) <= 0;
    }
    // The service stops before the directory holding its database is deleted. An empty dir means
    // that mkdtemp failed and there is nothing to delete.
    ~Seeded() {
        http_stop(&web);
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

// A local static is built once even when several client threads arrive together: the others wait
// until the first has finished.
Seeded& seeded() {
    static Seeded s;
    return s;
}

void LevelTablePage(benchmark::State& state) {
    Seeded& s = seeded();
    if (!s.ok) return state.SkipWithError("no seeded database");
    HttpRequest q;
    q.path = "/levels/" + level_key(s.level);
    size_t bytes = 0;
    for (auto _ : state) {
        HttpReply r;
        http_route(&s.web, q, &r);
        if (r.status != 200) return state.SkipWithError("the page did not answer");
        bytes = r.body.size();
        benchmark::DoNotOptimize(r.body.data());
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LevelTablePage)->Unit(benchmark::kMicrosecond);

// One keep-alive connection per client thread.
struct Connection {
    int fd = -1;
    std::string buf;
    explicit Connection(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        // Without TCP_NODELAY the kernel may hold a small request back to join it with later data,
        // and that wait would count as the server's time.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~Connection() {
        if (fd >= 0) close(fd);
    }
    // One request and its whole answer; its status or 0.
    int ask(const std::string& request) {
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that
        // ends the program. A partial send counts as a failure too.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return 0;
        char chunk[65536];
        for (;;) {
            size_t head = buf.find("\r\n\r\n");
            if (head != std::string::npos) {
                size_t at = buf.find("Content-Length: ");
                if (at == std::string::npos || at > head) return 0;
                // The header's name, colon and space are 16 characters. With the blank line found
                // at 120 and a length of 5000, the answer is whole at 5124 bytes; until then the
                // loop receives more.
                size_t length = std::strtoul(buf.c_str() + at + 16, nullptr, 10);
                if (buf.size() >= head + 4 + length) {
                    // The status code follows "HTTP/1.1 ", which is 9 characters long.
                    int status = std::atoi(buf.c_str() + 9);
                    buf.erase(0, head + 4 + length);
                    return status;
                }
            }
            ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return 0;
            buf.append(chunk, static_cast<size_t>(n));
        }
    }
};

void LevelTableOverHttp(benchmark::State& state) {
    Seeded& s = seeded();
    if (!s.ok) return state.SkipWithError("no seeded database");
    Connection c(s.web.port);
    if (c.fd < 0) return state.SkipWithError("cannot connect");
    const std::string request = "GET /levels/" + level_key(s.level) + " HTTP/1.1\r\nHost: bench\r\n\r\n";
    for (auto _ : state) {
        if (c.ask(request) != 200) return state.SkipWithError("the page did not answer");
    }
    state.SetItemsProcessed(state.iterations());
}
// Real time is used because the server's threads do the work: a client's own CPU time leaves out
// the wait for the answer.
BENCHMARK(LevelTableOverHttp)->Threads(1)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
