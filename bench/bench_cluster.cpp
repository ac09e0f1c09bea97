// How far the cluster's LISTEN/NOTIFY carries: two links (each a server's
// PostgreSQL connection on its own thread, as the servers use them) on a
// throwaway PostgreSQL cluster started for the run, one sending and one
// listening. NotifyThroughput sends batches of stored-time messages (the
// largest common news) as fast as the link takes them: items_per_second is
// the notifications that arrive a second. NotifyLatency sends one and
// waits until the other link has it: the time per iteration is the way
// from one server's loop to another's.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/strings.h"
#include "server/cluster_codec.h"
#include "server/cluster_link.h"

namespace {

struct Pg {
    std::string state = "/tmp/vurix-bench-cluster-" + std::to_string(getpid());
    std::string url;
    ClusterLink sender, listener;
    bool ok = false;
    Pg() {
        std::string cmd = "bash " VURIX_SOURCE_DIR "/tests/server/pg_cluster.sh start " + state;
        if (std::system(cmd.c_str()) != 0) return;
        std::ifstream in(state);
        std::string dir, params;
        std::getline(in, dir);
        std::getline(in, params);
        url = "postgresql:///postgres?" + params;
        ok = cluster_link_start(&listener, url) <= 0 && cluster_link_start(&sender, url) <= 0;
    }
    ~Pg() {
        cluster_link_stop(&sender);
        cluster_link_stop(&listener);
        std::string cmd = "bash " VURIX_SOURCE_DIR "/tests/server/pg_cluster.sh stop " + state;
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "the benchmark's cluster was not stopped\n");
    }
};

Pg& pg() {
    static Pg p;
    return p;
}

// The database merges identical notifications of one transaction: every
// payload carries its own count, as the servers' do.
std::string time_payload(uint32_t seq) {
    ClusterMessage m;
    m.seq = seq;
    m.kind = CLUSTER_TIME;
    m.instance = 42;
    copy_bounded(m.server, "eu-1");
    m.time.run.replay_id = 123456789;
    m.time.run.kuski = 4711;
    m.time.run.level = level_ref_make("SomeLevelName", 0x12345678);
    m.time.run.time = 123456;
    m.time.run.date = 535000000;
    copy_bounded(m.time.name, "a_long_player_name");
    std::string p;
    if (cluster_encode(m, &p) > 0) std::abort();
    return p;
}

// Waits until the listener holds n notifications; takes them.
void receive(Pg& p, size_t n) {
    size_t got = 0;
    while (got < n) {
        pollfd fd{p.listener.event_fd, POLLIN, 0};
        if (poll(&fd, 1, 10000) == 0) {
            std::fprintf(stderr, "%zu of %zu notifications arrived (%llu sent, %llu received, %llu not sent)\n", got, n, (unsigned long long)p.sender.sent, (unsigned long long)p.listener.received,
                         static_cast<unsigned long long>(p.sender.dropped));
            std::abort();
        }
        bool reconnected = false;
        got += cluster_link_take(&p.listener, &reconnected).size();
    }
}

void NotifyThroughput(benchmark::State& state) {
    Pg& p = pg();
    if (!p.ok) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<std::string> payloads;
    for (size_t i = 0; i < n; ++i) payloads.push_back(time_payload(static_cast<uint32_t>(i)));
    const std::string& payload = payloads[0];
    for (auto _ : state) {
        for (const std::string& one : payloads) cluster_link_send(&p.sender, one);
        receive(p, n);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n * payload.size()));
}
BENCHMARK(NotifyThroughput)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void NotifyLatency(benchmark::State& state) {
    Pg& p = pg();
    if (!p.ok) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    const std::string payload = time_payload(0);
    for (auto _ : state) {
        cluster_link_send(&p.sender, payload);
        receive(p, 1);
    }
}
BENCHMARK(NotifyLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
