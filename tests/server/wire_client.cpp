/*
 * Drives the client end of a loopback connection for tests. Outgoing records are queued in the
 * shared buffers and flushed to the socket, at once unless hold is set. Incoming bytes take the
 * reverse path through pump, which decodes them and appends each message to got. The waiting calls
 * alternate between checking got or closed and pumping again, so nothing is read unless a caller
 * waits or pumps.
 */
#include "wire_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "base/strings.h"
#include "server/user_cmd.h"
#include "net/proto/login_hash.h"

namespace {

// Monotonic, so a change of the wall clock cannot stretch or cut a deadline.
int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

std::string client_hash(const char* password) {
    // 64 digits and the terminator.
    char h[65];
    login_prehash(h, password);
    return h;
}

bool WireClient::connect_to(int port, int rcvbuf) {
    codec_init();
    if (netbuf_init(&buf, NET_TO_SERVER) > 0) return false;
    fd = socket(AF_INET, SOCK_STREAM, 0);
    // Set before connecting, because TCP settles its window scaling during the handshake.
    if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

WireClient::~WireClient() {
    if (fd >= 0) close(fd);
    netbuf_free(&buf);
}

void WireClient::send_raw(const void* bytes, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
        // MSG_NOSIGNAL makes writing to a closed peer return an error instead of raising SIGPIPE,
        // which would end the test process.
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0) return;
        p += k;
        n -= static_cast<size_t>(k);
    }
}

void WireClient::send(uint8_t code, const void* record) {
    if (netbuf_queue(&buf, code, record) > 0) return;
    if (!hold) flush();
}

void WireClient::flush() {
    const uint8_t* at = nullptr;
    size_t n = netbuf_pending(buf, &at);
    send_raw(at, n);
    netbuf_sent(&buf, n);
}

void WireClient::pump(int ms) {
    int64_t until = now_ms() + ms;
    do {
        pollfd p{fd, POLLIN, 0};
        int left = static_cast<int>(until - now_ms());
        if (poll(&p, 1, left > 0 ? left : 0) <= 0) return;
        uint8_t* at = nullptr;
        size_t room = 0;
        // A zero-length recv would return 0 and be mistaken for a close.
        if (netbuf_recv_space(&buf, &at, &room) > 0 || room == 0) return;
        ssize_t n = recv(fd, at, room, 0);
        if (n <= 0) {
            closed = true;
            return;
        }
        netbuf_received(&buf, static_cast<size_t>(n));
        Received r{};
        while (netbuf_take(&buf, &r.code, &r.m) == 0) got.push_back(r);
    } while (now_ms() < until);
}

int WireClient::wait_for(const std::function<bool(const Received&)>& pred, int timeout_ms, size_t from) {
    int64_t until = now_ms() + timeout_ms;
    size_t checked = from;
    for (;;) {
        for (; checked < got.size(); ++checked)
            if (pred(got[checked])) return static_cast<int>(checked);
        // Tested after the scan, so messages that arrived just before the close or deadline still
        // count.
        if (closed || now_ms() >= until) return -1;
        // Short slices bound the delay before pred sees a new message.
        pump(10);
    }
}

bool WireClient::wait_closed(int timeout_ms) {
    int64_t until = now_ms() + timeout_ms;
    while (!closed && now_ms() < until) pump(10);
    return closed;
}

int WireClient::count(uint8_t code) const {
    int n = 0;
    for (const Received& r : got) n += r.code == code;
    return n;
}

void WireClient::login(const char* user, const char* password, uint16_t version) {
    MsgCLogin m{};
    copy_bounded(m.user, user);
    copy_bounded(m.pwdhash, client_hash(password).c_str());
    m.version = version;
    send(MSG_CLOGIN, &m);
}

int WireClient::wait_notice(const char* channel, const char* text, int timeout_ms) {
    // Searches from index 0, so a notice received before this call matches immediately.
    return wait_for(
        [&](const Received& r) {
            return r.code == MSG_SCHAT && std::strcmp(r.m.schat.channel, channel) == 0 &&
                   std::strstr(r.m.schat.text, text) != nullptr;
        },
        timeout_ms);
}
