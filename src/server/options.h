// The command line of vurix-server:
//   vurix-server [--listen HOST:PORT] [--http HOST:PORT] [--db URL] [--data DIR] [--open-registration]
//                [--seed N] [--cluster NAME|off]
//   vurix-server --help
//   vurix-server [--db URL] [--data DIR] user ...
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "server/password.h"

constexpr int SERVER_DEFAULT_PORT = 4000;

struct ServerOptions {
    std::string host = "0.0.0.0";
    int port = SERVER_DEFAULT_PORT;
    // The public web pages (server/http_service.h): off unless --http names an address.
    bool http = false;
    std::string http_host = "0.0.0.0";
    int http_port = 0;
    std::string db_url = "sqlite:";
    // Connections of their own for the reads of logins and joins, beside
    // the one that writes (0: every read on it too). The program takes
    // store_readers_default(); the tests, which hand the server a store of
    // their own, ask for readers when they want them.
    size_t store_readers = 0;
    std::string data_dir = "data";
    bool data_given = false;  // --data named the folder
    bool open_registration = false;
    PasswordCost password_cost = PasswordCost::Interactive;
    // How far a run's inputs may run ahead of real time, in steps: a client
    // further ahead is making up its run (tests that send recorded runs at
    // once raise it).
    int64_t run_ahead_steps = 500 * 10;
    // The seeds handed to connections in turn; empty: a random one each.
    // Recorded rides (tests, load runs with vurix-bots) carry the seed they
    // were ridden with, so they verify only on a server that hands it out.
    std::vector<uint8_t> seeds;
    // On PostgreSQL the servers sharing the database make one world
    // (server/cluster.h) unless this is off; the name shows in the other
    // servers' players lists (empty: the host name).
    bool cluster = true;
    std::string cluster_name;
    int64_t cluster_beat_ms = 1000;
    int64_t cluster_expiry_ms = 5000;  // a server not heard from this long is taken for dead
    // A connection that has not logged in by then is closed.
    int64_t login_timeout_ms = 30000;
    // From this many connections on, news for everyone is queued side by
    // side on the pool (world_news). Off: on a machine whose cores are
    // taken, a pool thread preempted in the middle of one line's copies held
    // the loop up, and 5000 clients fell seconds behind; tests set it low to
    // keep the path working.
    size_t news_on_pool_from = SIZE_MAX;
    bool help = false;  // --help: print the usage and stop
    // What follows "user": the account subcommand and its arguments.
    bool user_command = false;
    std::vector<char*> user_args;
};

// 0 on success; 2 after printing the usage (or a message) to err.
int options_parse(ServerOptions* options, int argc, char** argv, FILE* err);
// The usage and what each option does, for --help.
void options_print_help(FILE* out);
// HOST:PORT, [IPV6]:PORT, or PORT alone.
[[nodiscard]] bool options_parse_listen(const char* text, std::string* host, int* port);
