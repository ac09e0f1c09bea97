/*
 * Carries payloads between the game loop and the database on a thread of its own, so that sending
 * and taking do not wait for the network. cluster_link_send fills the outgoing queue and
 * cluster_link_take empties the incoming one; run moves both over a single connection, which it
 * alone uses once started. Queues, flags and counters are shared under l->lock. Two eventfds do
 * the waking: wake_fd for the thread, event_fd for the loop.
 */
#include "server/cluster_link.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "base/log.h"
#include "server/cluster_codec.h"
#include "server/monotonic.h"

namespace {

constexpr size_t kBatch = 200;  // notifications per statement (one transaction)
// After a loss the waits are 250, 250, 500, 1000, 2000, 4000 and then 5000 ms, until a connection
// succeeds and resets them.
constexpr int64_t kBackoffFirstMs = 250;
constexpr int64_t kBackoffLastMs = 5000;

void signal_fd(int fd) {
    uint64_t one = 1;
    // The counter cannot overflow here; a failed write only delays the wake-up.
    if (write(fd, &one, sizeof one) < 0) return;
}

// One read sets the counter back to 0 however many signals came, so a wake-up means "look at
// everything", not "one item".
void drain_fd(int fd) {
    uint64_t count = 0;
    if (read(fd, &count, sizeof count) < 0) return;  // nothing was signalled
}

// Keepalives, so that a database machine that vanishes is noticed even
// when nothing is being sent.
PGconn* connect_to(const std::string& conninfo) {
    // Paired with values by position. dbname comes first and is expanded as a conninfo string, so
    // the settings after it override those in conninfo. A silent peer is given up after about 5 +
    // 3 * 2 = 11 seconds.
    const char* keys[] = {"dbname", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
                          "connect_timeout", "application_name", nullptr};
    const char* values[] = {conninfo.c_str(), "1", "5", "2", "3", "5", "vurix-server cluster", nullptr};
    return PQconnectdbParams(keys, values, 1);
}

bool exec_ok(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok) log_warning("cluster: %s", PQerrorMessage(c));
    PQclear(r);
    return ok;
}

// The caller owns the result and must PQfinish it. LISTEN belongs to the session, so each new
// connection has to issue it again.
PGconn* open_listening(const std::string& conninfo) {
    PGconn* c = connect_to(conninfo);
    if (PQstatus(c) != CONNECTION_OK) {
        // libpq hands back an object for a failed connection too, and it must be freed.
        PQfinish(c);
        return nullptr;
    }
    std::string listen = std::string("LISTEN ") + CLUSTER_CHANNEL;
    if (!exec_ok(c, listen.c_str()) || PQsetnonblocking(c, 0) != 0) {
        PQfinish(c);
        return nullptr;
    }
    return c;
}

// One statement for a batch: the payloads are base64url text, which needs
// no quoting inside an array literal.
bool send_batch(PGconn* c, const std::vector<std::string>& batch) {
    std::string array = "{";
    for (size_t i = 0; i < batch.size(); ++i) {
        if (i) array += ',';
        array += '"';
        array += batch[i];
        array += '"';
    }
    array += '}';
    const char* values[2] = {CLUSTER_CHANNEL, array.c_str()};
    // The ordinality keeps the queue's order. As a single statement the batch succeeds or fails
    // whole, which lets run count it as all sent or all dropped.
    PGresult* r = PQexecParams(c, "SELECT pg_notify($1, p) FROM unnest($2::text[]) WITH ORDINALITY AS t(p, i) ORDER BY i",
                               2, nullptr, values, nullptr, nullptr, 0);
    bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok) log_warning("cluster: notify failed: %s", PQerrorMessage(c));
    PQclear(r);
    return ok;
}

// Takes what the connection has brought; false when it is lost.
bool take_notifications(ClusterLink* l, PGconn* c) {
    if (!PQconsumeInput(c)) return false;
    // PostgreSQL also delivers a notification to the session that sent it. Sending and listening
    // share this connection, so its process id picks out our own; it differs after a reconnect and
    // must be asked for anew.
    int own = PQbackendPID(c);
    std::vector<std::string> got;
    while (PGnotify* n = PQnotifies(c)) {
        if (n->be_pid != own) got.emplace_back(n->extra);
        PQfreemem(n);
    }
    if (!got.empty()) {
        std::lock_guard<std::mutex> hold(l->lock);
        for (std::string& p : got) l->incoming.push_back(std::move(p));
        l->received += got.size();
        signal_fd(l->event_fd);
    }
    return PQstatus(c) == CONNECTION_OK;
}

void run(ClusterLink* l, PGconn* c) {
    int64_t backoff = kBackoffFirstMs;
    int64_t retry_at = 0;
    for (;;) {
        bool stopping = false;
        std::vector<std::string> batch;
        {
            std::lock_guard<std::mutex> hold(l->lock);
            stopping = l->stopping;
            // Without a connection nothing leaves the queue, so messages wait there for the next
            // one.
            size_t n = c ? std::min(kBatch, l->outgoing.size()) : 0;
            for (size_t i = 0; i < n; ++i) {
                batch.push_back(std::move(l->outgoing.front()));
                l->outgoing.pop_front();
            }
        }
        if (!c && monotonic_ms() >= retry_at && !stopping) {
            c = open_listening(l->conninfo);
            if (c) {
                log_info("cluster: listening again");
                backoff = kBackoffFirstMs;
                std::lock_guard<std::mutex> hold(l->lock);
                // Notifications sent while we were away are not delivered later; the flag lets the
                // loop know, and the signal wakes it even with no message.
                l->reconnected = true;
                l->up = true;
                signal_fd(l->event_fd);
            } else {
                retry_at = monotonic_ms() + backoff;
                backoff = std::min(backoff * 2, kBackoffLastMs);
            }
        }
        if (c && !batch.empty()) {
            if (send_batch(c, batch)) {
                std::lock_guard<std::mutex> hold(l->lock);
                l->sent += batch.size();
            } else {
                std::lock_guard<std::mutex> hold(l->lock);
                l->dropped += batch.size();
            }
            batch.clear();
        }
        // Must follow the sending and precede the poll: libpq may have read notifications off the
        // socket during the statement, and poll would not report those.
        if (c && !take_notifications(l, c)) {
            log_warning("cluster: the connection to the database was lost; connecting again");
            PQfinish(c);
            c = nullptr;
            retry_at = monotonic_ms() + backoff;
            std::lock_guard<std::mutex> hold(l->lock);
            l->up = false;
        }
        // Stopping still sends what is queued while the connection holds: 450 messages go out as
        // 200, 200 and 50. Without a connection the rest is given up.
        if (stopping) {
            std::lock_guard<std::mutex> hold(l->lock);
            if (l->outgoing.empty() || !c) break;
            continue;
        }
        {
            std::lock_guard<std::mutex> hold(l->lock);
            if (!l->outgoing.empty() && c) continue;
        }
        pollfd fds[2] = {{l->wake_fd, POLLIN, 0}, {c ? PQsocket(c) : -1, POLLIN, 0}};
        // At least 1 ms, since a negative timeout would make poll wait without end and miss the
        // retry.
        int timeout = c ? -1 : static_cast<int>(std::max<int64_t>(1, retry_at - monotonic_ms()));
        if (poll(fds, c ? 2 : 1, timeout) > 0 && (fds[0].revents & POLLIN)) drain_fd(l->wake_fd);
    }
    if (c) PQfinish(c);
}

}  // namespace

// The first connection is made on the caller's thread, so a failure is reported at once. After an
// error cluster_link_stop still has to close the descriptors.
ErrorCode cluster_link_start(ClusterLink* l, const std::string& conninfo) {
    l->conninfo = conninfo;
    l->event_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    l->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (l->event_fd < 0 || l->wake_fd < 0) return ERR_SYSTEM;
    PGconn* c = open_listening(conninfo);
    if (!c) {
        log_error("cluster: cannot listen on the database");
        return ERR_IO;
    }
    l->up = true;
    l->thread = std::thread(run, l, c);
    return ERR_OK;
}

void cluster_link_stop(ClusterLink* l) {
    if (l->thread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(l->lock);
            l->stopping = true;
        }
        signal_fd(l->wake_fd);
        // The thread uses both descriptors until it ends, so they are closed only after the join.
        l->thread.join();
    }
    if (l->event_fd >= 0) close(l->event_fd);
    if (l->wake_fd >= 0) close(l->wake_fd);
    l->event_fd = l->wake_fd = -1;
}

void cluster_link_send(ClusterLink* l, std::string payload) {
    {
        std::lock_guard<std::mutex> hold(l->lock);
        // A full queue loses its oldest message, so the caller never waits and memory stays
        // bounded during an outage.
        if (l->outgoing.size() >= CLUSTER_SEND_QUEUE_LIMIT) {
            l->outgoing.pop_front();
            ++l->dropped;
        }
        l->outgoing.push_back(std::move(payload));
    }
    signal_fd(l->wake_fd);
}

std::vector<std::string> cluster_link_take(ClusterLink* l, bool* reconnected) {
    // Drained before the queue is emptied: a message arriving in between costs one empty wake-up,
    // whereas the other order could lose its signal.
    drain_fd(l->event_fd);
    std::lock_guard<std::mutex> hold(l->lock);
    std::vector<std::string> out(std::make_move_iterator(l->incoming.begin()),
                                 std::make_move_iterator(l->incoming.end()));
    l->incoming.clear();
    *reconnected = l->reconnected;
    l->reconnected = false;
    return out;
}
