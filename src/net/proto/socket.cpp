/*
 * Wraps non-blocking Linux TCP sockets and turns errno values into the program's result codes. A
 * client calls sock_resolve_begin, polls until the address list is there, then takes one address
 * through sock_open, sock_connect and sock_poll_connect, with sock_next_address giving the next to
 * try. A background lookup is owned by its NetResolve; when it is given up while glibc still works
 * on it, it moves to the global g_abandoned list, which the next sock_resolve_begin sweeps. That
 * list is plain shared state, so resolving belongs to one thread.
 */
#include "net/proto/socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

// A background lookup: glibc keeps pointers into the request until it
// completes, so it lives on the heap and outlives an abandoned connect.
struct NetResolveRequest {
    gaicb cb{};
    // getaddrinfo_a takes an array of control-block pointers; this one-entry array points into its
    // own struct, so a request must not be copied or moved.
    gaicb* list[1] = {&cb};
    addrinfo hints{};
    char host[NET_HOST_SIZE] = {};
    char service[8] = {};
    NetResolveRequest* next_abandoned = nullptr;
};

namespace {

// Lookups given up while glibc still ran them; freed once they finish.
NetResolveRequest* g_abandoned = nullptr;

// Walks the list through the address of each link, so a finished request is unhooked the same way
// at the head or in the middle. It never waits: a running lookup is stepped over until a later
// call.
void reap_abandoned() {
    NetResolveRequest** link = &g_abandoned;
    while (NetResolveRequest* r = *link) {
        if (gai_error(&r->cb) == EAI_INPROGRESS) {
            link = &r->next_abandoned;
            continue;
        }
        *link = r->next_abandoned;
        if (r->cb.ar_result) freeaddrinfo(r->cb.ar_result);
        delete r;
    }
}

// Frees the request now if it was cancelled or had already ended. Otherwise glibc may still write
// into it, so it is parked for reap_abandoned.
void abandon(NetResolveRequest* r) {
    if (gai_cancel(&r->cb) == EAI_CANCELED || gai_error(&r->cb) != EAI_INPROGRESS) {
        if (gai_error(&r->cb) == 0 && r->cb.ar_result) freeaddrinfo(r->cb.ar_result);
        delete r;
        return;
    }
    r->next_abandoned = g_abandoned;
    g_abandoned = r;
}

enum class Literal { NONE, V4, V6 };

// inet_pton takes numeric text only: a name such as localhost answers NONE, and so does an IPv6
// address with a %zone suffix.
Literal literal_kind(const char* host) {
    unsigned char buf[sizeof(in6_addr)];
    if (inet_pton(AF_INET, host, buf) == 1) return Literal::V4;
    if (inet_pton(AF_INET6, host, buf) == 1) return Literal::V6;
    return Literal::NONE;
}

// F_SETFL replaces the whole flag set, so the current flags are read first and kept.
bool set_nonblocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

ErrorCode sock_error_from_errno(int error) {
    switch (error) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case EINPROGRESS:
        case EALREADY:
        // A call broken off by a signal is left to the caller to repeat, like one that would
        // block.
        case EINTR:
            return ERR_WOULD_BLOCK;
        case ECONNRESET:
        case EPIPE:
            return ERR_CLOSED;
        case ENOTSOCK:
        case EBADF:
            return ERR_NAME;
        default:
            return ERR_GENERAL;
    }
}

// Whatever r held is dropped first, so one NetResolve can serve lookup after lookup, but it must
// be initialised before the first. The longest host accepted has 255 characters, as NET_HOST_SIZE
// counts the terminator.
ErrorCode sock_resolve_begin(NetResolve* r, const char* host, uint16_t port) {
    sock_resolve_free(r);
    reap_abandoned();
    r->status = 0;
    if (!host || !host[0] || std::strlen(host) >= NET_HOST_SIZE) return ERR_RESOLVE;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    const Literal literal = literal_kind(host);
    if (literal != Literal::NONE) {
        // A literal address needs no name server: resolve it here.
        hints.ai_family = literal == Literal::V4 ? AF_INET : AF_INET6;
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        r->status = getaddrinfo(host, service, &hints, &r->result);
        return r->status == 0 ? ERR_OK : ERR_RESOLVE;
    }
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_NUMERICSERV;
    NetResolveRequest* q = new (std::nothrow) NetResolveRequest;
    if (!q) return ERR_MEMORY;
    // glibc reads these after this function has returned, so the control block points at copies
    // inside the heap request, not at the caller's string or the locals.
    std::memcpy(q->host, host, std::strlen(host) + 1);
    std::memcpy(q->service, service, sizeof service);
    q->hints = hints;
    q->cb.ar_name = q->host;
    q->cb.ar_service = q->service;
    q->cb.ar_request = &q->hints;
    if (const int status = getaddrinfo_a(GAI_NOWAIT, q->list, 1, nullptr); status != 0) {
        r->status = status;
        delete q;
        return ERR_RESOLVE;
    }
    r->request = q;
    return ERR_OK;
}

// A finished lookup is folded into r once: the list moves to r->result and the request is deleted.
// Later polls answer from r->result alone and give the same list again.
ErrorCode sock_resolve_poll(NetResolve* r, const addrinfo** list) {
    if (r->request) {
        const int status = gai_error(&r->request->cb);
        if (status == EAI_INPROGRESS) return ERR_WOULD_BLOCK;
        if (status == 0) r->result = r->request->cb.ar_result;
        r->status = status;
        delete r->request;
        r->request = nullptr;
    }
    if (!r->result) return ERR_RESOLVE;
    *list = r->result;
    return ERR_OK;
}

void sock_resolve_free(NetResolve* r) {
    if (r->request) abandon(r->request);
    r->request = nullptr;
    if (r->result) freeaddrinfo(r->result);
    r->result = nullptr;
}

const addrinfo* sock_next_address(const addrinfo* address) { return address ? address->ai_next : nullptr; }

ErrorCode sock_open(const addrinfo* address, int* fd) {
    *fd = NET_NO_SOCKET;
    const int s = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
    if (s < 0) return ERR_SYSTEM;
    if (!set_nonblocking(s)) {
        close(s);
        return ERR_SYSTEM;
    }
    // Small frames (inputs, chat) go out at once.
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    *fd = s;
    return ERR_OK;
}

// *os_error is written for EINPROGRESS too, so only the returned code tells whether the attempt
// failed.
ErrorCode sock_connect(int fd, const addrinfo* address, int* os_error) {
    if (connect(fd, address->ai_addr, address->ai_addrlen) == 0) return ERR_OK;
    const int error = errno;
    if (os_error) *os_error = error;
    return sock_error_from_errno(error);
}

// A pending connect makes the socket writable when it ends, in success or failure; SO_ERROR then
// tells which.
ErrorCode sock_poll_connect(int fd, int* os_error) {
    pollfd p{fd, POLLOUT, 0};
    const int n = poll(&p, 1, 0);
    if (n < 0) return sock_error_from_errno(errno);
    if (n == 0) return ERR_WOULD_BLOCK;
    if (p.revents & POLLNVAL) return ERR_NAME;
    int error = 0;
    socklen_t len = sizeof error;
    // Reading SO_ERROR also clears it, so the caller must act on the failure reported here.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return sock_error_from_errno(errno);
    if (error != 0) {
        if (os_error) *os_error = error;
        // A refused or unreachable connect is a failure of this attempt, not
        // "try again": map everything but a true in-progress to a failure.
        const ErrorCode mapped = sock_error_from_errno(error);
        return mapped == ERR_WOULD_BLOCK ? ERR_GENERAL : (mapped == ERR_CLOSED ? ERR_GENERAL : mapped);
    }
    if (p.revents & (POLLERR | POLLHUP)) return ERR_GENERAL;
    return (p.revents & POLLOUT) ? ERR_OK : ERR_WOULD_BLOCK;
}

ErrorCode sock_send(int fd, const void* data, size_t n, size_t* sent) {
    *sent = 0;
    // The socket may take fewer than n bytes. MSG_NOSIGNAL makes a write to a closed connection
    // fail with EPIPE; the default SIGPIPE would end the process.
    const ssize_t k = send(fd, data, n, MSG_NOSIGNAL);
    if (k < 0) return sock_error_from_errno(errno);
    *sent = static_cast<size_t>(k);
    return ERR_OK;
}

ErrorCode sock_recv(int fd, void* data, size_t n, size_t* got) {
    *got = 0;
    if (n == 0) return ERR_CLOSED;
    const ssize_t k = recv(fd, data, n, 0);
    if (k < 0) return sock_error_from_errno(errno);
    if (k == 0) return ERR_CLOSED;
    *got = static_cast<size_t>(k);
    return ERR_OK;
}

void sock_close(int* fd, bool shutdown_first) {
    if (*fd == NET_NO_SOCKET) return;
    if (shutdown_first) shutdown(*fd, SHUT_RDWR);
    close(*fd);
    *fd = NET_NO_SOCKET;
}

ErrorCode sock_listen(const char* host, uint16_t port, int* fd) {
    *fd = NET_NO_SOCKET;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    addrinfo* list = nullptr;
    if (getaddrinfo(host && host[0] ? host : nullptr, service, &hints, &list) != 0 || !list) return ERR_RESOLVE;
    ErrorCode result = ERR_SYSTEM;
    // The first address that binds, listens and turns non-blocking wins, so the listener covers
    // that one address only.
    for (const addrinfo* a = list; a; a = a->ai_next) {
        const int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) continue;
        const int one = 1;
        // Lets a restarted server bind its port while old connections linger in TIME_WAIT.
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(s, a->ai_addr, a->ai_addrlen) == 0 && listen(s, 16) == 0 && set_nonblocking(s)) {
            *fd = s;
            result = ERR_OK;
            break;
        }
        close(s);
    }
    freeaddrinfo(list);
    return result;
}

ErrorCode sock_accept(int listen_fd, int* fd) {
    *fd = NET_NO_SOCKET;
    // On Linux an accepted socket does not inherit O_NONBLOCK from the listener, so it is asked
    // for here.
    const int s = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0) return sock_error_from_errno(errno);
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    *fd = s;
    return ERR_OK;
}

// Answers 0 on failure or for another address family. The port is stored in network order, hence
// ntohs.
uint16_t sock_local_port(int fd) {
    sockaddr_storage address{};
    socklen_t len = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len) != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return 0;
}
