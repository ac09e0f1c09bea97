/*
 * Hands tests the URL of a database to work in and removes that database afterwards. The cluster's
 * connection parameters are looked up on first use and kept for the process; a PostgreSQL TestDb
 * then creates its database over a short administrative connection and drops it the same way. The
 * process id and a shared counter keep names apart, and a failed setup shows as an empty url.
 */
#include "test_db.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Stays empty when VURIX_TEST_PG_STATE names the cluster, so a cluster this process did not start
// is not stopped at exit.
std::string g_own_state;

void stop_own_cluster() {
    if (g_own_state.empty()) return;
    std::string cmd = "bash " VURIX_SOURCE_DIR "/tests/server/pg_cluster.sh stop " + g_own_state;
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not stop the test cluster\n");
}

// "host=...&port=...&user=..." of the cluster, or empty.
const std::string& cluster_params() {
    // Runs once per process: a failed start is remembered as an empty string and not tried again
    // for later databases.
    static std::string params = [] {
        std::string state;
        if (const char* env = std::getenv("VURIX_TEST_PG_STATE")) {
            state = env;
        } else {
            state = "/tmp/vurix_pg_state_" + std::to_string(getpid());
            std::string cmd = "bash " VURIX_SOURCE_DIR "/tests/server/pg_cluster.sh start " + state;
            if (std::system(cmd.c_str()) != 0) return std::string();
            g_own_state = state;
            std::atexit(stop_own_cluster);
        }
        std::ifstream in(state);
        std::string dir, line;
        std::getline(in, dir);
        std::getline(in, line);
        return line;
    }();
    return params;
}

bool admin_exec(const std::string& sql) {
    std::string url = "postgresql:///postgres?" + cluster_params();
    PGconn* c = PQconnectdb(url.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.c_str());
        // CREATE and DROP DATABASE return no rows, hence COMMAND_OK; a query that returns rows
        // would count as a failure here.
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) std::fprintf(stderr, "%s", PQerrorMessage(c));
        PQclear(r);
    } else {
        std::fprintf(stderr, "%s", PQerrorMessage(c));
    }
    PQfinish(c);
    return ok;
}

std::atomic<int> g_counter{0};

}  // namespace

namespace {

bool cluster_command(const char* what, const std::string& state) {
    std::string cmd = std::string("bash " VURIX_SOURCE_DIR "/tests/server/pg_cluster.sh ") + what + " " + state;
    return std::system(cmd.c_str()) == 0;
}

}  // namespace

bool PrivateCluster::start() {
    // Set before the start is tried, so the destructor also runs stop for a cluster that failed to
    // start.
    state = "/tmp/vurix_pg_own_" + std::to_string(getpid()) + "_" + std::to_string(g_counter++);
    if (!cluster_command("start", state)) return false;
    std::ifstream in(state);
    std::string dir, params;
    std::getline(in, dir);
    std::getline(in, params);
    url = "postgresql:///postgres?" + params;
    return true;
}

bool PrivateCluster::halt() { return cluster_command("halt", state); }
bool PrivateCluster::resume() { return cluster_command("resume", state); }

PrivateCluster::~PrivateCluster() {
    if (!state.empty()) cluster_command("stop", state);
}

const char* backend_name(Backend b) { return b == Backend::Sqlite ? "sqlite" : "postgres"; }

TestDb::TestDb(Backend b) : backend(b) {
    if (b == Backend::Sqlite) {
        scratch = std::make_unique<ScratchDir>();
        if (!scratch->path.empty()) url = "sqlite:" + (scratch->path / "test.db").string();
        return;
    }
    if (cluster_params().empty()) return;
    name = "t" + std::to_string(getpid()) + "_" + std::to_string(g_counter++);
    if (admin_exec("CREATE DATABASE " + name)) url = "postgresql:///" + name + "?" + cluster_params();
}

TestDb::~TestDb() {
    // FORCE ends sessions still connected, which would otherwise make the drop fail.
    if (backend == Backend::Postgres && !url.empty()) admin_exec("DROP DATABASE " + name + " WITH (FORCE)");
}
