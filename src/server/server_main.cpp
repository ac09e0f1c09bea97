#include "server/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/log.h"
#include "base/program_dirs.h"
#include "base/resources.h"
#include "server/http_service.h"
#include "server/monotonic.h"

namespace {

constexpr size_t kMaxConnections = 16384;
constexpr int64_t kShutdownFlushMs = 3000;
constexpr int kSocketSendBuffer = 128 * 1024;
constexpr int kEventBatch = 256;
constexpr size_t kReadPiece = 4096;
// The longest stretch of background work (the live runs' simulation)
// between two looks at the sockets.
constexpr int64_t kBackgroundSliceUs = 500;
// The longest a relay waits in its queue while the loop reads other
// clients: the writes of that time go out together.
constexpr int64_t kFlushEveryUs = 500;
// How often the loop looks at every client for queues left to write and
// connections to close.
constexpr int64_t kSweepEveryMs = 5;
// News written at most to this many clients a pass.
constexpr size_t kLaterBatch = 4096;

// Gives "host:port" for the log and the client's record. An IPv6 address gets no brackets, so ::1
// with port 5000 reads "::1:5000", and a family other than the two handled gives "?:0".
std::string peer_text(const sockaddr_storage& a) {
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (a.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        port = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        port = ntohs(v6->sin6_port);
    }
    return std::string(host) + ":" + std::to_string(port);
}

// Tries the resolved addresses in order and keeps the first that can be bound. A failed address is
// logged and passed over, so ERR_SYSTEM means that none worked, while ERR_RESOLVE means there was
// no list to try.
ErrorCode listen_on(ServerLoop* s, const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    // A null host together with AI_PASSIVE yields the wildcard address, so an empty host listens
    // on all interfaces.
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &list) != 0) {
        log_error("cannot resolve the listen address %s", host.c_str());
        return ERR_RESOLVE;
    }
    for (addrinfo* a = list; a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int one = 1;
        // Without this a restarted server could not bind its port while connections of the
        // previous process linger in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 512) != 0) {
            log_error("cannot listen on %s port %d: %s", host.c_str(), port, std::strerror(errno));
            close(fd);
            continue;
        }
        // Asks the socket itself for its port, since with port 0 the number is known only after
        // the kernel has picked it.
        sockaddr_storage bound{};
        socklen_t len = sizeof bound;
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
        s->port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                              : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        s->listen_fds.push_back(fd);
        break;  // one address is enough: the first the resolver offers
    }
    freeaddrinfo(list);
    return s->listen_fds.empty() ? ERR_SYSTEM : ERR_OK;
}

// The events given replace the descriptor's whole mask on a MOD, so callers pass everything they
// still want. EPOLLET is not used: a socket with unread bytes is reported again on the next wait,
// and read_client relies on that when it stops early.
void watch(int epoll_fd, int fd, uint32_t events, int op) {
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = fd;
    epoll_ctl(epoll_fd, op, fd, &ev);
}

// The monotonic time at which a read's bytes arrived, from the kernel's
// wall-clock stamp (SO_TIMESTAMPNS); now when there is none.
int64_t received_at(msghdr& msg) {
    int64_t now = monotonic_ms();
    for (cmsghdr* h = CMSG_FIRSTHDR(&msg); h; h = CMSG_NXTHDR(&msg, h)) {
        if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_TIMESTAMPNS) continue;
        timespec stamp{};
        std::memcpy(&stamp, CMSG_DATA(h), sizeof stamp);
        timespec real{};
        clock_gettime(CLOCK_REALTIME, &real);
        int64_t ago = (real.tv_sec - stamp.tv_sec) * 1000 + (real.tv_nsec - stamp.tv_nsec) / 1000000;
        // A clock stepped meanwhile gives nonsense: then the read's own time.
        return ago >= 0 && ago < 600000 ? now - ago : now;
    }
    return now;
}

struct Loop {
    ServerLoop* s = nullptr;
    std::unordered_map<int, Client*> by_fd;
    std::vector<Client*> batch;        // flush_dirty's
    std::vector<Client*> later_batch;  // flush_later's
    std::vector<uint64_t> paused;      // serials of clients not read while their login waits
    int64_t flushed_us = 0;            // when flush_dirty last ran
    int64_t swept_ms = 0;              // when sweep last looked at every client
    bool sweep_owed = false;           // a pass since then may have left clients to close

    void accept_all(int listen_fd) {
        for (;;) {
            sockaddr_storage peer{};
            socklen_t len = sizeof peer;
            int fd = accept4(listen_fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    log_warning("accept: %s", std::strerror(errno));
                return;
            }
            if (by_fd.size() >= kMaxConnections) {
                close(fd);
                continue;
            }
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // Every read says when its bytes arrived (received_at).
            setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
            // The kernel's share of a client's backlog stays small, so a
            // client that stops reading meets the send queue's limit soon.
            int sndbuf = kSocketSendBuffer;
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
            Client* c = world_add_client(&s->world, fd, peer_text(peer).c_str());
            if (!c) {
                close(fd);
                continue;
            }
            by_fd[fd] = c;
            watch(s->epoll_fd, fd, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_ADD);
        }
    }

    // quiet_ms: when the loop last heard of every socket with bytes waiting
    // (an epoll_wait before this pass's that did not fill its batch): a
    // socket found empty before it and not reported since was still empty
    // then, so its bytes came later.
    void read_client(Client* c, int64_t quiet_ms) {
        int64_t floor_ms = c->drained ? std::max(c->drained_ms, quiet_ms) : c->drained_ms;
        c->drained = false;
        for (int rounds = 0; rounds < 16 && !c->dead && !c->closing && !c->login_pending; ++rounds) {
            uint8_t* at = nullptr;
            size_t room = 0;
            if (netbuf_recv_space(&c->buf, &at, &room) > 0 || room == 0) {
                // One frame larger than the receive half can never complete.
                log_warning("%s: a frame larger than the buffer, dropped", c->address.c_str());
                world_client_gone(&s->world, c);
                c->dead = true;
                return;
            }
            // Small reads: the kernel stamps a read with the arrival of its
            // last bytes, so a backlog read in one piece would look as if it
            // all came at once.
            iovec io{at, std::min(room, kReadPiece)};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            msghdr msg{};
            msg.msg_iov = &io;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            int64_t before_ms = monotonic_ms();
            ssize_t n = recvmsg(c->fd, &msg, 0);
            if (n > 0) {
                c->arrived_ms = received_at(msg);
                c->arrived_floor_ms = std::min(floor_ms, c->arrived_ms);
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                c->drained = true;
                c->drained_ms = before_ms;
                return;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                world_client_gone(&s->world, c);
                c->dead = true;
                return;
            }
            // Less than asked: the socket was empty when it was read.
            bool emptied = static_cast<size_t>(n) < std::min(room, kReadPiece);
            if (emptied) {
                c->drained = true;
                c->drained_ms = before_ms;
            }
            netbuf_received(&c->buf, static_cast<size_t>(n));
            world_take_frames(&s->world, c);
            if (emptied) break;
        }
        // While its password is checked the client's later bytes wait in
        // the socket: reading them would only fill its buffer.
        if (c->login_pending && !c->read_paused && !c->dead) {
            c->read_paused = true;
            c->drained = false;  // epoll does not report it meanwhile
            paused.push_back(c->serial);
            watch(s->epoll_fd, c->fd, c->want_write ? uint32_t{EPOLLOUT} : 0u, EPOLL_CTL_MOD);
        }
    }

    void password_results() {
        world_password_results(&s->world);
        resume_reading();
    }

    void store_results() {
        world_store_results(&s->world);
        resume_reading();
    }

    // The clients whose logins are done are read again.
    void resume_reading() {
        std::vector<uint64_t> waiting;
        waiting.swap(paused);
        for (uint64_t serial : waiting) {
            Client* c = world_client_by_serial(&s->world, serial);
            if (!c || c->dead || !c->read_paused) continue;
            if (c->login_pending) {
                paused.push_back(serial);
                continue;
            }
            c->read_paused = false;
            watch(s->epoll_fd, c->fd, EPOLLIN | EPOLLRDHUP | (c->want_write ? EPOLLOUT : 0u), EPOLL_CTL_MOD);
            read_client(c, 0);  // which may pause it again: then it is on the list anew
        }
    }

    // Writes c's queue as far as the socket takes it. It touches only c and
    // the epoll set (which the kernel guards), so the pool's threads write
    // many clients at once; a socket that failed is marked for the loop.
    void write_queue(Client* c) {
        c->later = false;  // whatever waited goes with it
        while (client_pending(*c) > 0) {
            ssize_t n = send(c->fd, c->out.data() + c->out_sent, client_pending(*c), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {
                c->send_failed = true;
                return;
            }
            c->out_sent += static_cast<size_t>(n);
        }
        if (client_pending(*c) == 0) {
            c->out.clear();
            c->out_sent = 0;
        } else if (c->out_sent > (1u << 16)) {
            c->out.erase(c->out.begin(), c->out.begin() + static_cast<std::ptrdiff_t>(c->out_sent));
            c->out_sent = 0;
        }
        bool want = client_pending(*c) > 0;
        if (want != c->want_write) {
            c->want_write = want;
            watch(s->epoll_fd, c->fd, (c->read_paused ? 0u : uint32_t{EPOLLIN}) | EPOLLRDHUP | (want ? EPOLLOUT : 0u),
                  EPOLL_CTL_MOD);
        }
    }

    // A client whose socket failed while it was written leaves.
    void take_failed(Client* c) {
        if (!c->send_failed || c->dead) return;
        world_client_gone(&s->world, c);
        c->dead = true;
    }

    void flush_client(Client* c) {
        if (c->dead) return;
        write_queue(c);
        take_failed(c);
    }

    // Writes these clients' queues, on the pool when they are many.
    void write_all(const std::vector<Client*>& clients) {
        work_pool_run(&s->pool, clients.size(), [&](size_t i) {
            Client* c = clients[i];
            if (!c->dead) write_queue(c);
        });
        for (Client* c : clients) take_failed(c);
    }

    // Writes the queues that grew. A relay leaves in the pass that brought
    // it; the writes of a pass go together, so a watcher of many riders gets
    // their blocks in one write instead of one each.
    void flush_dirty() {
        World* w = &s->world;
        while (!w->dirty.empty()) {
            batch.clear();
            batch.swap(w->dirty);
            for (Client* c : batch) c->dirty = false;
            write_all(batch);
        }
        flushed_us = monotonic_us();
    }

    // Writes the news that has waited long enough, oldest first, at most
    // kLaterBatch clients a pass: a line to everyone goes out over a few
    // passes instead of holding up the next relay.
    void flush_later() {
        World* w = &s->world;
        size_t done = 0;
        later_batch.clear();
        for (; done < w->later.size() && later_batch.size() < kLaterBatch; ++done) {
            const World::Later& l = w->later[done];
            if (w->now_ms - l.since_ms < WORLD_LATER_MS && !w->stopping) break;
            Client* c = l.client;
            if (c->dead || !c->later || c->later_since_ms != l.since_ms) continue;  // gone already
            // Taken once, though it may have two entries of one millisecond:
            // two threads must never write one client.
            c->later = false;
            later_batch.push_back(c);
        }
        w->later.erase(w->later.begin(), w->later.begin() + static_cast<std::ptrdiff_t>(done));
        write_all(later_batch);
    }

    // Writes what is queued and closes the clients that are done; the scan
    // of every client runs every kSweepEveryMs (or when forced), not every
    // pass: with thousands of clients it was a good part of the loop's time.
    void sweep(bool force = false) {
        auto& clients = s->world.clients;
        flush_dirty();
        int64_t now = monotonic_ms();
        sweep_owed = !force && now - swept_ms < kSweepEveryMs && now >= swept_ms;
        if (sweep_owed) return;
        swept_ms = now;
        batch.clear();
        for (auto& c : clients)
            if (!c->dead && client_pending(*c) > 0 && (!c->later || c->closing)) batch.push_back(c.get());
        write_all(batch);
        bool any = false;
        for (auto& c : clients)
            if (c->dead || (c->closing && client_pending(*c) == 0)) {
                c->removing = true;
                c->dead = true;  // nothing more is sent to it
                any = true;
            }
        if (!any) return;
        for (auto& c : clients) {
            if (!c->removing) continue;
            world_client_gone(&s->world, c.get());
            by_fd.erase(c->fd);
            s->world.by_serial.erase(c->serial);
            epoll_ctl(s->epoll_fd, EPOLL_CTL_DEL, c->fd, nullptr);
            shutdown(c->fd, SHUT_RDWR);
            close(c->fd);
            c->fd = -1;
            netbuf_free(&c->buf);
        }
        flush_dirty();  // the others' news of who left
        auto& later = s->world.later;
        later.erase(std::remove_if(later.begin(), later.end(), [](const World::Later& l) { return l.client->removing; }),
                    later.end());
        auto gone = [](const Client* c) { return c->removing; };
        for (std::vector<Client*>* list : {&s->world.downloading, &s->world.behind})
            list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
        clients.erase(std::remove_if(clients.begin(), clients.end(),
                                     [](const std::unique_ptr<Client>& c) { return c->removing; }),
                      clients.end());
    }
};

}  // namespace

ErrorCode server_open(ServerLoop* s, const ServerOptions& options, Store* store, bool handle_signals) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // Blocked before the password worker starts, so that it inherits the
    // mask and the signals reach only the loop's signalfd.
    if (handle_signals) sigprocmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);
    TRY(world_start(&s->world, options, store));
    // VURIX_SERVER_POOL=N sets the pool's threads (0: the loop alone), for
    // measuring; by default one per core beside the loop's.
    size_t pool = work_pool_default_size();
    if (const char* env = std::getenv("VURIX_SERVER_POOL")) pool = std::min<size_t>(std::strtoul(env, nullptr, 10), 64);
    TRY(work_pool_start(&s->pool, pool));
    s->world.pool = &s->pool;
    TRY(password_worker_start(&s->passwords, options.password_cost));
    s->world.passwords = &s->passwords;
    TRY(store_worker_start(&s->store_worker, store, journal_path(options.data_dir)));
    s->world.store_worker = &s->store_worker;
    if (options.store_readers) {
        size_t readers = store_worker_add_readers(&s->store_worker, options.db_url, options.data_dir, options.store_readers);
        log_info("%zu database reader%s beside the writer", readers, readers == 1 ? "" : "s");
    }
    s->epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    if (s->epoll_fd < 0) return ERR_SYSTEM;
    TRY(listen_on(s, options.host, options.port));
    for (int fd : s->listen_fds) watch(s->epoll_fd, fd, EPOLLIN, EPOLL_CTL_ADD);
    watch(s->epoll_fd, s->passwords.event_fd, EPOLLIN, EPOLL_CTL_ADD);
    watch(s->epoll_fd, s->store_worker.event_fd, EPOLLIN, EPOLL_CTL_ADD);
    if (options.cluster && options.db_url.rfind("postgres", 0) == 0) {
        std::string name = options.cluster_name.empty() ? cluster_default_name() : options.cluster_name;
        TRY(cluster_start(&s->cluster, &s->world, options.db_url, name.c_str(), options.cluster_beat_ms,
                          options.cluster_expiry_ms));
        watch(s->epoll_fd, s->cluster.link.event_fd, EPOLLIN, EPOLL_CTL_ADD);
    }
    if (handle_signals) {
        s->signal_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
        if (s->signal_fd < 0) return ERR_SYSTEM;
        watch(s->epoll_fd, s->signal_fd, EPOLLIN, EPOLL_CTL_ADD);
    }
    return ERR_OK;
}

ErrorCode server_run(ServerLoop* s) {
    Loop loop;
    loop.s = s;
    World* w = &s->world;
    epoll_event events[256];
    bool behind = false;  // background work is left
    int64_t quiet_ms = 0;  // read_client's
    int64_t next_quiet_ms = 0;
    while (!w->stopping && !s->stop.load()) {
        bool pumping = !w->downloading.empty();
        int timeout = behind ? 0 : pumping ? 2 : loop.sweep_owed ? static_cast<int>(kSweepEveryMs) : 100;
        if (!w->later.empty()) {
            // Awake when the oldest waiting news is due.
            int64_t due = w->later.front().since_ms + WORLD_LATER_MS - monotonic_ms();
            timeout = static_cast<int>(std::clamp<int64_t>(due, 0, timeout));
        }
        int64_t asked_ms = monotonic_ms();
        int n = epoll_wait(s->epoll_fd, events, kEventBatch, timeout);
        if (n < 0 && errno != EINTR) {
            log_error("epoll_wait: %s", std::strerror(errno));
            return ERR_SYSTEM;
        }
        // A batch that did not fill reported every socket with bytes; the
        // ones it did report were not empty then, so this pass reads them
        // against the one before.
        quiet_ms = next_quiet_ms;
        if (n >= 0 && n < kEventBatch) next_quiet_ms = asked_ms;
        w->now_ms = monotonic_ms();
        for (int i = 0; i < n; ++i) {
            int fd = events[i].data.fd;
            if (fd == s->passwords.event_fd) {
                loop.password_results();
                loop.flush_dirty();
                continue;
            }
            if (fd == s->store_worker.event_fd) {
                loop.store_results();
                loop.flush_dirty();
                continue;
            }
            if (fd == s->cluster.link.event_fd) {
                cluster_receive(w);
                loop.flush_dirty();
                continue;
            }
            if (fd == s->signal_fd) {
                signalfd_siginfo info{};
                if (read(s->signal_fd, &info, sizeof info) > 0)
                    log_info("signal %u: shutting down", info.ssi_signo);
                w->stopping = true;
                continue;
            }
            if (std::find(s->listen_fds.begin(), s->listen_fds.end(), fd) != s->listen_fds.end()) {
                loop.accept_all(fd);
                continue;
            }
            auto it = loop.by_fd.find(fd);
            if (it == loop.by_fd.end()) continue;
            Client* c = it->second;
            if (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) loop.read_client(c, quiet_ms);
            if ((events[i].events & EPOLLOUT) && !c->dead) loop.flush_client(c);
            // What the reads relayed leaves soon, at the latest kFlushEveryUs
            // after the last writes, so that no relay waits for a long
            // batch of reads; the rest with the batch's end.
            if (monotonic_us() - loop.flushed_us >= kFlushEveryUs) loop.flush_dirty();
        }
        loop.flush_dirty();
        world_tick(w);
        loop.sweep();
        // Then the work that may wait, a slice at a time, so that what the
        // sockets bring next is read soon.
        loop.flush_later();
        behind = world_background(w, kBackgroundSliceUs);
        loop.flush_dirty();
        if (s->after_pass) s->after_pass(s->after_pass_user, w);
    }

    // Going down: no new players, a last word to the others, their queues
    // sent for a little while, then everything closed.
    for (int fd : s->listen_fds) close(fd);
    s->listen_fds.clear();
    world_announce_shutdown(w);
    int64_t until = monotonic_ms() + kShutdownFlushMs;
    for (auto& c : w->clients) c->closing = true;
    loop.sweep(true);
    while (!w->clients.empty() && monotonic_ms() < until) {
        epoll_wait(s->epoll_fd, events, 256, 20);
        loop.sweep(true);
    }
    // After the players' own goodbyes: the others forget this server.
    cluster_say_bye(w);
    return ERR_OK;
}

void server_close(ServerLoop* s) {
    cluster_stop(&s->cluster);
    s->world.cluster = nullptr;
    work_pool_stop(&s->pool);
    s->world.pool = nullptr;
    password_worker_log_figures(&s->passwords);
    password_worker_stop(&s->passwords);
    s->world.passwords = nullptr;
    // The store work still queued is done (a finish the database cannot
    // take goes into the journal) before the figures are told.
    bool served = s->store_worker.thread.joinable();
    store_worker_stop(&s->store_worker);
    s->world.store_worker = nullptr;
    const WorldStats& st = s->world.stats;
    const StoreWorker& sw = s->store_worker;
    if (served) store_worker_log_figures(&s->store_worker);
    if (served)
        log_info("server stopped: %llu runs checked, %llu stored, %llu refused, %llu kept for later, "
                 "%llu not stored (%zu waiting in the journal)",
                 static_cast<unsigned long long>(st.runs_checked), static_cast<unsigned long long>(st.runs_stored),
                 static_cast<unsigned long long>(st.runs_refused), static_cast<unsigned long long>(sw.runs_kept),
                 static_cast<unsigned long long>(sw.runs_unstored + sw.runs_dropped), sw.journal.records.size());
    world_stop(&s->world);
    for (int fd : s->listen_fds) close(fd);
    s->listen_fds.clear();
    if (s->signal_fd >= 0) close(s->signal_fd);
    if (s->epoll_fd >= 0) close(s->epoll_fd);
    s->signal_fd = s->epoll_fd = -1;
}

ErrorCode server_main(const ServerOptions& options, Store* store) {
    // Installed in bin/, the internal levels come from the server's own copy
    // of the archive, share/vurix-server/vurix.res, so the server's package
    // needs nothing of the game's.
    resources_use_program_archive("share/vurix-server");
    resources_start();
    ServerLoop* s = new ServerLoop;
    ServerOptions served = options;
    served.store_readers = store_readers_default();
    ErrorCode e = server_open(s, served, store, true);
    // The public web pages, on their own threads and database connections.
    HttpService* web = nullptr;
    if (e <= 0 && options.http) {
        web = new HttpService;
        HttpOptions http;
        http.host = options.http_host;
        http.port = options.http_port;
        http.db_url = options.db_url;
        http.data_dir = options.data_dir;
        e = http_start(web, http);
        if (e <= 0) {
            s->after_pass = online_publish_hook;
            s->after_pass_user = &web->online;
            log_info("web pages on %s port %d", options.http_host.c_str(), web->port);
        }
    }
    if (e <= 0) {
        // The SQLite file by its path: a bare "sqlite:" says nothing about where it is.
        const std::string sqlite = store_sqlite_path(options.db_url.c_str(), options.data_dir.c_str());
        log_info("vurix-server listening on %s port %d, database %s%s, data in %s%s", options.host.c_str(), s->port,
                 sqlite.empty() ? "postgresql" : "sqlite:", sqlite.c_str(), options.data_dir.c_str(),
                 options.open_registration ? ", open registration" : "");
        e = server_run(s);
    }
    if (web) http_stop(web);
    delete web;
    server_close(s);
    delete s;
    resources_stop();
    return e;
}
