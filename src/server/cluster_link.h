// The cluster's wire: one PostgreSQL connection of its own, on its own
// thread, that LISTENs on the cluster's channel and sends the loop's NOTIFYs.
// The socket loop never waits for it: what the loop sends is queued and
// the thread is woken; what arrives is queued and the loop is woken through
// an eventfd it watches, as with the password and store workers. A lost
// connection is made again with backoff; the loop hears of it (`reconnected`),
// since notifications sent meanwhile are gone and its picture of the other
// servers must be asked for again.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"

// What leaves while the database is away waits, up to this many
// notifications; older ones are dropped (the players lists are asked for
// again after a reconnect anyway).
constexpr size_t CLUSTER_SEND_QUEUE_LIMIT = 20000;

struct ClusterLink {
    std::string conninfo;
    std::thread thread;
    std::mutex lock;
    std::deque<std::string> outgoing, incoming;
    bool stopping = false;
    bool reconnected = false;  // the connection was made again since the loop last looked
    bool up = false;           // listening now
    int event_fd = -1;         // readable while incoming notifications (or news of a reconnect) wait
    int wake_fd = -1;          // the thread's: readable when there is something to send or it should stop
    uint64_t sent = 0, received = 0, dropped = 0;  // notifications, for the log
};

// Connects and listens before it returns (ERR_IO when the database cannot be
// reached: a server that cannot talk to its cluster does not start).
[[nodiscard]] ErrorCode cluster_link_start(ClusterLink* l, const std::string& conninfo);
// Sends what is queued (for at most a moment) and stops.
void cluster_link_stop(ClusterLink* l);
void cluster_link_send(ClusterLink* l, std::string payload);
// Takes the payloads that arrived, and whether the connection was made
// again since the last call (then the caller asks its peers again).
std::vector<std::string> cluster_link_take(ClusterLink* l, bool* reconnected);
