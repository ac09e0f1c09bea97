// The server process: one thread of non-blocking sockets under epoll that
// alone changes the world, and a pool of threads it hands the work of a pass
// that is the same for many clients (writing their queues, stepping their
// live runs). Every client's bytes are read as they come and its complete
// frames handled at once; the answers of a stretch of reads are written
// together (at most half a millisecond later), so a relayed input block
// leaves in the pass that brought it. A client that does not read is cut
// off when its bounded send queue fills; nobody else waits for it.
#pragma once
#include <atomic>
#include <vector>

#include "base/errors.h"
#include "server/cluster.h"
#include "server/options.h"
#include "server/store.h"
#include "server/messages.h"
#include "server/work_pool.h"
#include "server/world.h"

struct ServerLoop {
    World world;
    int epoll_fd = -1;
    std::vector<int> listen_fds;
    int signal_fd = -1;  // SIGTERM and SIGINT, when the loop owns the signals
    int port = 0;        // the port bound (useful with port 0)
    std::atomic<bool> stop{false};  // another thread's way to stop the loop
    PasswordWorker passwords;
    StoreWorker store_worker;
    WorkPool pool;  // writes the send queues and steps the live runs with the loop
    Cluster cluster;  // started on PostgreSQL unless the options turn it off
    // Called on the loop's thread after every pass (the web pages' copy of
    // who is online); it must be quick.
    void (*after_pass)(void* user, const World* w) = nullptr;
    void* after_pass_user = nullptr;
};

// Binds the listening sockets (port 0 picks a free one) and starts the world.
// With handle_signals the process's SIGTERM and SIGINT stop the loop.
[[nodiscard]] ErrorCode server_open(ServerLoop* s, const ServerOptions& options, Store* store, bool handle_signals);
// Serves until a signal, an admin's shutdown or `stop`; then tells the
// clients, sends what is queued (for at most a few seconds) and closes.
[[nodiscard]] ErrorCode server_run(ServerLoop* s);
void server_close(ServerLoop* s);

// The program's serving path: resources, server_open, server_run.
[[nodiscard]] ErrorCode server_main(const ServerOptions& options, Store* store);
