// The connection's state machine and the network tick. Name resolution of a
// host name runs in the background (net/proto/socket.h); the state is
// "connecting" from the moment it starts, so the tick polls the lookup first
// and then the non-blocking connect.
#include <netdb.h>

#include <cstdio>

#include "base/console_out.h"
#include "base/format.h"
#include "base/log.h"
#include "console/cvar_table.h"
#include "net/net.h"
#include "net/net_battle.h"
#include "net/net_commands.h"
#include "net/net_files.h"
#include "net/net_ui.h"
#include "net/proto/socket.h"
#include "net/session.h"

namespace {

struct NetConnection {
    int fd = NET_NO_SOCKET;
    bool connect_done = false;  // so closing shuts both directions down first
    NetResolve resolve;
    const addrinfo* address = nullptr;  // the address being tried; null while resolving
    char host[NET_HOST_SIZE] = {};
    int port = 0;
};

struct Net {
    bool started = false;
    NetState state = NET_STATE_DISCONNECTED;
    NetConnection connection;
    NetBuffers buffers;
    float leftover = 0.0f;
    uint64_t steps = 0;
    NetHandler handlers[NET_CODE_COUNT] = {};
    CvarValues* cvars = nullptr;
};

Net net;

void close_socket() {
    sock_close(&net.connection.fd, net.connection.connect_done);
    net.connection.connect_done = false;
    sock_resolve_free(&net.connection.resolve);
    net.connection.address = nullptr;
}

// Back to disconnected after a failed attempt (no connection was made).
void fail_connect(const char* message) {
    console_error_notify("%s", message);
    close_socket();
    net.state = NET_STATE_DISCONNECTED;
}

// Starts a non-blocking connect to the current address: false when it failed
// at once.
bool start_connect() {
    NetConnection& c = net.connection;
    sock_close(&c.fd, false);
    if (sock_open(c.address, &c.fd) > 0) {
        fail_connect("Failed to open socket");
        return false;
    }
    const ErrorCode r = sock_connect(c.fd, c.address);
    if (r != ERR_WOULD_BLOCK && r != ERR_OK) {
        fail_connect("Connection failed");
        return false;
    }
    return true;
}

void on_connected() {
    net.connection.connect_done = true;
    sock_resolve_free(&net.connection.resolve);
    net.connection.address = nullptr;
    net.state = NET_STATE_CONNECTED;
    console_info_notify("Connected to server");
    session_start();
}

void step_connecting() {
    NetConnection& c = net.connection;
    if (!c.address) {
        const addrinfo* list = nullptr;
        const ErrorCode r = sock_resolve_poll(&c.resolve, &list);
        if (r == ERR_WOULD_BLOCK) return;
        if (r > 0) {
            console_error_notify("Failed to resolve hostname: %s", c.host);
            close_socket();
            net.state = NET_STATE_DISCONNECTED;
            return;
        }
        c.address = list;
        start_connect();
        return;
    }
    const ErrorCode r = sock_poll_connect(c.fd);
    if (r == ERR_WOULD_BLOCK) return;
    if (r == ERR_OK) {
        on_connected();
        return;
    }
    // A name can stand for several addresses ("localhost": ::1 and
    // 127.0.0.1); a server that listens on one of them only must still be
    // reached, so the next address is tried before giving up.
    if (const addrinfo* next = sock_next_address(c.address)) {
        c.address = next;
        start_connect();
        return;
    }
    fail_connect("Connection failed");
}

void protocol_error(ErrorCode r, uint8_t code) {
    log_error("protocol error %d on message code %u", r, static_cast<unsigned>(code));
    console_error_notify("Protocol error, update client");
    net_drop();
}

// Receive, hand every whole message to its handler, flush.
void service_socket() {
    NetBuffers& b = net.buffers;
    uint8_t* at = nullptr;
    size_t room = 0;
    size_t got = 0;
    ErrorCode r = netbuf_recv_space(&b, &at, &room);
    if (r <= 0) r = sock_recv(net.connection.fd, at, room, &got);
    if (r == ERR_WOULD_BLOCK) {
        got = 0;
    } else if (r != ERR_OK) {
        net_drop();
        return;
    }
    if (got) {
        netbuf_received(&b, got);
        for (;;) {
            uint8_t code = 0;
            NetMessage message;
            r = netbuf_take(&b, &code, &message);
            if (r == ERR_WOULD_BLOCK) break;
            if (r == ERR_OK && !net.handlers[code]) r = ERR_UNSUPPORTED;
            if (r != ERR_OK) {
                protocol_error(r, code);
                return;
            }
            net.handlers[code](code, message);
            // A handler may end the connection (a send that failed).
            if (net.state != NET_STATE_CONNECTED) return;
        }
    }
    // Upload chunks go out after the received messages.
    net_files_step();
    if (net.state != NET_STATE_CONNECTED) return;
    const uint8_t* pending = nullptr;
    const size_t n = netbuf_pending(b, &pending);
    if (n == 0) return;
    size_t sent = 0;
    r = sock_send(net.connection.fd, pending, n, &sent);
    if (r == ERR_WOULD_BLOCK) return;
    if (r != ERR_OK) {
        net_drop();
        return;
    }
    netbuf_sent(&b, sent);
}

}  // namespace

void net_set_cvars(CvarValues* cvars) { net.cvars = cvars; }
CvarValues* net_cvars() { return net.cvars; }

ErrorCode net_init() {
    if (net.started) return ERR_OK;
    TRY(netbuf_init(&net.buffers, NET_TO_SERVER));
    ErrorCode modules = net_files_init();
    if (modules <= 0) modules = net_battle_init();
    if (modules > 0) {
        net_files_shutdown();
        netbuf_free(&net.buffers);
        return modules;
    }
    session_set_hooks({net_files_user_seen, net_battle_clear});
    net.state = NET_STATE_DISCONNECTED;
    net.leftover = 0.0f;
    for (NetHandler& h : net.handlers) h = nullptr;
    session_register_handlers();
    net_files_register_handlers();
    net_battle_register_handlers();
    codec_init();
    net_install_ui_hooks(true);
    net.started = true;
    return ERR_OK;
}

void net_shutdown() {
    if (!net.started) return;
    net_install_ui_hooks(false);
    if (net.state != NET_STATE_DISCONNECTED) close_socket();
    net.state = NET_STATE_DISCONNECTED;
    net_files_shutdown();
    net_battle_free();
    netbuf_free(&net.buffers);
    net.started = false;
}

bool net_started() { return net.started; }

void net_connect() {
    if (!net.started || !net.cvars) return;
    if (net.state != NET_STATE_DISCONNECTED) net_drop();
    NetConnection& c = net.connection;
    std::snprintf(c.host, sizeof c.host, "%s", net.cvars->host);
    c.port = net.cvars->port;
    if (c.port < 0 || c.port > 65535 || sock_resolve_begin(&c.resolve, c.host, static_cast<uint16_t>(c.port)) > 0) {
        console_error_notify("Failed to resolve hostname: %s", c.host);
        close_socket();
        return;
    }
    console_info_notify("Connecting to %s:%d...", c.host, c.port);
    net.state = NET_STATE_CONNECTING;
    // A literal address is resolved already: start the connect now.
    const addrinfo* list = nullptr;
    if (sock_resolve_poll(&c.resolve, &list) == ERR_OK) {
        c.address = list;
        start_connect();
    }
}

void net_disconnect() {
    if (!net.started || net.state == NET_STATE_DISCONNECTED) return;
    if (net.state == NET_STATE_CONNECTED) {
        const ErrorCode r = session_queue_run_end();
        if (r > 0) {
            console_error("%s", net_send_error_text(r));
        } else {
            service_socket();
        }
    }
    if (net.state != NET_STATE_DISCONNECTED) net_drop();
}

bool net_is_connected() { return net.started && net.state == NET_STATE_CONNECTED; }
NetState net_state() { return net.state; }

const char* net_send_error_text(ErrorCode error) {
    switch (error) {
        case ERR_CAPACITY: return "Send buffer overflow";
        case ERR_UNSUPPORTED: return "Protocol code not implemented";
        default: return "Unknown error";
    }
}

ErrorCode net_queue(uint8_t code, const void* record) {
    if (!net.started) return ERR_NAME;
    const ErrorCode r = netbuf_queue(&net.buffers, code, record);
    return r > 0 ? r : ERR_OK;
}

ErrorCode net_send(uint8_t code, const void* record) {
    const ErrorCode r = net_queue(code, record);
    if (r > 0) {
        console_error("%s", net_send_error_text(r));
        if (net.state != NET_STATE_DISCONNECTED) net_drop();
    }
    return r;
}

void net_step() {
    if (net.state == NET_STATE_CONNECTING) {
        step_connecting();
    } else if (net.state == NET_STATE_CONNECTED) {
        session_forward_events();
        if (net.state == NET_STATE_CONNECTED) service_socket();
    }
}

void net_update(float frame_time) {
    if (!net.started) return;
    net.leftover += frame_time;
    while (net.leftover > NET_STEP_SECONDS) {
        net_step();
        net.steps += 1;
        net.leftover -= NET_STEP_SECONDS;
    }
    session_after_steps(frame_time);
}

void net_drop() {
    const bool had_connection = net.state != NET_STATE_DISCONNECTED;
    close_socket();
    netbuf_reset(&net.buffers);
    net_files_cancel_all();
    session_on_drop();
    net.state = NET_STATE_DISCONNECTED;
    if (had_connection) console_info_notify("Disconnected from server");
}

void net_set_handler(uint8_t code, NetHandler handler) { net.handlers[code] = handler; }

size_t net_send_pending() {
    const uint8_t* at = nullptr;
    return net.started ? netbuf_pending(net.buffers, &at) : 0;
}

bool net_handle_message(uint8_t code, const NetMessage& message) {
    if (!net.handlers[code]) return false;
    net.handlers[code](code, message);
    return true;
}

uint64_t net_steps_run() { return net.steps; }

const NetStats& net_stats() { return net.buffers.stats; }

void net_print_stats() {
    const NetStats& s = net.buffers.stats;
    char text[32];
    format_bytes(text, sizeof text, s.received);
    console_info("recv           %s", text);
    format_bytes(text, sizeof text, s.sent);
    console_info("sent           %s", text);
    format_bytes(text, sizeof text, s.recv_max);
    console_info("recv buf max   %s (%.1f%%)", text, 100.0 * static_cast<double>(s.recv_max) / NET_HALF_BYTES);
    format_bytes(text, sizeof text, s.send_max);
    console_info("send buf max   %s (%.1f%%)", text, 100.0 * static_cast<double>(s.send_max) / NET_HALF_BYTES);
    format_bytes(text, sizeof text, s.recv_moved);
    console_info("memmove dec    %s", text);
    format_bytes(text, sizeof text, s.send_moved);
    console_info("memmove send   %s", text);
}
