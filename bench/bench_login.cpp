// Where a login's time goes on the server: the Argon2id check of the
// password at the cost stored hashes have (on 1 to 15 threads at once, the
// way the password pool runs them), and the store's share on SQLite (a file
// in /tmp, synced as the server syncs it) and on a throwaway PostgreSQL
// cluster: the account's look-up, a batch of registrations in one commit,
// and a finished run's commit. items_per_second is logins (or accounts, or
// runs) a second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/strings.h"
#include "server/password.h"
#include "server/store.h"
#include "server/store_worker.h"

namespace {

// Times the password check by itself and then three store operations, each on SQLite and on
// PostgreSQL. The store benchmarks get their database from db(), which opens a backend on its
// first use and keeps it until the program exits. They therefore share one growing set of
// accounts: Db starts it with 1000, and Register adds more. A database that could not be opened or
// filled makes them skip.
const char* kReceived = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The hash is shared by the threads. Thread 0 makes it on the first run, and later runs find it
// filled and reuse it. The other threads may go on without waiting here, because the library
// starts the timed loop on all threads together.
void PasswordCheck(benchmark::State& state) {
    static char stored[STORE_HASH_SIZE];
    if (state.thread_index() == 0 && !stored[0]) {
        if (password_start() > 0 || password_hash(stored, sizeof stored, kReceived) > 0) std::abort();
    }
    for (auto _ : state) benchmark::DoNotOptimize(password_check(stored, kReceived));
    state.SetItemsProcessed(state.iterations());
}
// The range gives 1, 2, 4, 8 and 16 threads; the run with 15 is added to it.
BENCHMARK(PasswordCheck)->ThreadRange(1, 16)->Threads(15)->Unit(benchmark::kMillisecond)->UseRealTime();

// A database with 1000 accounts, opened once per backend.
struct Db {
    Store store;
    bool ok = false;
    // Path of the file in which the cluster script leaves its connection details. It stays empty
    // for SQLite, and the destructor chooses its clean-up by that.
    std::string pg_state;
    // Runs on across calls of add, so that no name comes twice.
    int next_user = 0;
    explicit Db(bool postgres) {
        std::string url;
        if (postgres) {
            pg_state = "/tmp/vurix-bench-login-" + std::to_string(getpid());
            std::string cmd = "bash " VURIX_SOURCE_DIR "/tests/server/pg_cluster.sh start " + pg_state;
            if (std::system(cmd.c_str()) != 0) return;
            std::ifstream in(pg_state);
            std::string dir, params;
            // The first line is read only to reach the second, which holds the connection
            // parameters.
            std::getline(in, dir);
            std::getline(in, params);
            url = "postgresql:///postgres?" + params;
        } else {
            std::string file = "/tmp/vurix-bench-login-" + std::to_string(getpid()) + ".db";
            std::remove(file.c_str());
            url = "sqlite:" + file;
        }
        if (store_open(&store, url.c_str(), "/tmp") > 0) return;
        ok = add(1000) <= 0;
    }
    // The store closes first, while its cluster or file is still there. SQLite may leave "-wal"
    // and "-shm" files beside the database; removing one that does not exist does no harm.
    ~Db() {
        store_close(&store);
        if (!pg_state.empty()) {
            std::string cmd = "bash " VURIX_SOURCE_DIR "/tests/server/pg_cluster.sh stop " + pg_state;
            if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "the benchmark's cluster was not stopped\n");
        } else {
            std::string file = "/tmp/vurix-bench-login-" + std::to_string(getpid()) + ".db";
            for (const char* end : {"", "-wal", "-shm"}) std::remove((file + end).c_str());
        }
    }
    ErrorCode add(size_t n) {
        std::vector<StoreUser> users(n);
        std::vector<ErrorCode> each(n);
        for (StoreUser& u : users) {
            std::snprintf(u.name, sizeof u.name, "u%d", next_user++);
            // A ready-made hash text keeps the cost of Argon2id out of the registration figures.
            copy_bounded(u.password, "$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA");
        }
        return store.ops->users_add(store.db, users.data(), n, each.data());
    }
};

// The cluster is started only when a PostgreSQL benchmark first asks for it, so a run limited to
// SQLite does without one.
Db& db(bool postgres) {
    static Db sqlite(false);
    if (!postgres) return sqlite;
    static Db pg(true);
    return pg;
}

void Lookup(benchmark::State& state) {
    Db& d = db(state.range(0) != 0);
    if (!d.ok) return state.SkipWithError("no database");
    int i = 0;
    for (auto _ : state) {
        char name[STORE_NAME_SIZE];
        // Cycles through u0 to u999, the accounts that the constructor added, so every look-up
        // asks for an existing name.
        std::snprintf(name, sizeof name, "u%d", i++ % 1000);
        StoreUser u;
        if (d.store.ops->user_by_name(d.store.db, name, &u) > 0) return state.SkipWithError("look-up failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Lookup)->ArgName("postgres")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Register(benchmark::State& state) {
    Db& d = db(state.range(0) != 0);
    if (!d.ok) return state.SkipWithError("no database");
    const size_t batch = static_cast<size_t>(state.range(1));
    for (auto _ : state)
        if (d.add(batch) > 0) return state.SkipWithError("registration failed");
    // Counts accounts, not commits: 10 iterations with a batch of 32 are 320 items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
}
BENCHMARK(Register)
    ->ArgNames({"postgres", "batch"})
    ->ArgsProduct({{0, 1}, {1, 32}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void Finish(benchmark::State& state) {
    Db& d = db(state.range(0) != 0);
    if (!d.ok) return state.SkipWithError("no database");
    StoreUser u;
    if (d.store.ops->user_by_name(d.store.db, "u1", &u) > 0) return state.SkipWithError("no account");
    // Counts down by one for each run, so within one call every run is faster than the one before:
    // 100000, 99999, 99998.
    int32_t t = 100000;
    for (auto _ : state) {
        StoreFinish f;
        f.record.time.run.kuski = u.id;
        f.record.time.run.level = level_ref_make("Bench", 1);
        f.record.time.run.time = t--;
        copy_bounded(f.record.time.name, u.name);
        f.record.rec.assign(2000, 7);
        if (store_finish_run(&d.store, &f) > 0) return state.SkipWithError("finish failed");
    }
    state.SetItemsProcessed(state.iterations());
}
// Real time includes the waits for the disk and for the PostgreSQL server, which this thread's CPU
// time would miss.
BENCHMARK(Finish)->ArgName("postgres")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
