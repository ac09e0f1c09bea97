// A small non-blocking TCP layer over the Linux socket calls, for the client
// and the server alike. Nothing here waits: a connect is started and polled
// with a zero time-out, send and receive take what the socket has, and a host
// name is resolved in the background (glibc's getaddrinfo_a) so the frame
// never freezes on a slow name server.
//
// Every failure maps to one value:
//     -2 (ERR_WOULD_BLOCK)  the call would block, or an operation is in progress
//     -3 (ERR_CLOSED)       the connection was reset, or the peer closed it
//                           (a receive of 0 bytes)
//     12 (ERR_NAME)         the handle is not a socket
//      1 (ERR_GENERAL)      any other failure
// Opening reports 13 (ERR_RESOLVE) when the name cannot be resolved and 8
// (ERR_SYSTEM) when no socket can be made or made non-blocking.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/errors.h"

struct addrinfo;

constexpr int NET_NO_SOCKET = -1;
constexpr size_t NET_HOST_SIZE = 256;

// A name being resolved. A literal IPv4 or IPv6 address resolves at once
// (numeric only); any other name is looked up in the background.
struct NetResolve {
    struct NetResolveRequest* request = nullptr;  // the lookup in flight, or null
    addrinfo* result = nullptr;         // the addresses once resolved; owned
    int status = 0;                     // why the last lookup failed: its getaddrinfo status (EAI_*)
};

// Starts resolving host:port for a TCP stream. ERR_OK when under way or done,
// ERR_RESOLVE when it fails at once.
[[nodiscard]] ErrorCode sock_resolve_begin(NetResolve* r, const char* host, uint16_t port);
// ERR_OK with *list set once resolved (still owned by r), ERR_WOULD_BLOCK while
// the lookup runs, ERR_RESOLVE when it failed.
[[nodiscard]] ErrorCode sock_resolve_poll(NetResolve* r, const addrinfo** list);
// Abandons a lookup in flight and frees the addresses.
void sock_resolve_free(NetResolve* r);
// The next address of a resolved list, or null after the last.
const addrinfo* sock_next_address(const addrinfo* address);

// A non-blocking stream socket for the address's family: ERR_SYSTEM on failure.
[[nodiscard]] ErrorCode sock_open(const addrinfo* address, int* fd);
// Starts connecting: ERR_WOULD_BLOCK while it is under way (the usual
// answer), ERR_OK when it completed at once, else the mapped failure, whose errno
// goes to *os_error when given (ECONNREFUSED tells the player that nobody
// listens there).
[[nodiscard]] ErrorCode sock_connect(int fd, const addrinfo* address, int* os_error = nullptr);
// Polls a pending connect with a zero time-out: ERR_OK connected, ERR_WOULD_BLOCK
// not yet, else the failure (the connect's own error, mapped; its errno to
// *os_error when given).
[[nodiscard]] ErrorCode sock_poll_connect(int fd, int* os_error = nullptr);
// Offers n bytes; *sent gets how many the socket took (0 on any failure).
[[nodiscard]] ErrorCode sock_send(int fd, const void* data, size_t n, size_t* sent);
// Reads up to n bytes; *got gets the count. 0 bytes read is ERR_CLOSED, and
// so is asking for 0 bytes (a peer that fills the whole buffer with one
// unfinished frame is treated as gone).
[[nodiscard]] ErrorCode sock_recv(int fd, void* data, size_t n, size_t* got);
// Closes; with shutdown_first (the connect had completed) both directions
// are shut down before. *fd becomes NET_NO_SOCKET.
void sock_close(int* fd, bool shutdown_first);

// Server side: a listening socket on host (null or "" for every address) and
// port (0 picks a free one; sock_local_port tells which), and accepting one
// pending connection as a non-blocking socket (ERR_WOULD_BLOCK when none).
[[nodiscard]] ErrorCode sock_listen(const char* host, uint16_t port, int* fd);
[[nodiscard]] ErrorCode sock_accept(int listen_fd, int* fd);
uint16_t sock_local_port(int fd);

// The mapping above, for an errno value.
[[nodiscard]] ErrorCode sock_error_from_errno(int error);
