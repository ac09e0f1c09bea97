// The connection's state machine and the network tick. Name resolution of a
// host name runs in the background (net/proto/socket.h); the state is
// "connecting" from the moment it starts, so the tick polls the lookup first
// and then the non-blocking connect.
#include <netdb.h>

#include <cerrno>
#include <cstdio>

#include "base/console_out.h"
#include "base/format.h"
#include "base/log.h"
#include "console/cvar_table.h"
#include "net/connect_failure.h"
#include "net/net.h"
#include "net/online_client.h"
#include "net/net_battle.h"
#include "net/net_commands.h"
#include "net/net_files.h"
#include "net/net_ui.h"
#include "net/proto/socket.h"
#include "net/session.h"

namespace {

// sock_close is told whether the connection was made, so connect_done is read before it is reset.
// address points into the list that resolve owns, so it is cleared together with that list and
// cannot dangle.
void close_socket(OnlineClient* client) {
    sock_close(&client->link.connection.fd, client->link.connection.connect_done);
    client->link.connection.connect_done = false;
    sock_resolve_free(&client->link.connection.resolve);
    client->link.connection.address = nullptr;
}

// Back to disconnected after a failed attempt (no connection was made).
void fail_connect(OnlineClient* client, const char* message) {
    // Leaves out the buffer, file and session clean-up of net_drop, since session_start has not
    // run for this attempt.
    console_error_notify("%s", message);
    close_socket(client);
    client->link.state = NET_STATE_DISCONNECTED;
}

// The same, saying why in the player's words.
void fail_connect_because(OnlineClient* client, ConnectStage stage, int code) {
    const NetConnection& c = client->link.connection;
    char text[CONNECT_FAILURE_TEXT_SIZE];
    connect_failure_text(text, sizeof text, c.host, c.port, stage, code);
    fail_connect(client, text);
}

void note_connect_error(NetConnection& c, int error) {
    if (c.os_error != ECONNREFUSED) c.os_error = error;
}

// Starts a non-blocking connect to the current address: false when it failed
// at once.
bool start_connect(OnlineClient* client) {
    NetConnection& c = client->link.connection;
    sock_close(&c.fd, false);
    if (sock_open(c.address, &c.fd) > 0) {
        fail_connect(client, "Failed to open socket");
        return false;
    }
    int error = 0;
    const ErrorCode r = sock_connect(c.fd, c.address, &error);
    // ERR_OK needs no branch of its own: the next step's sock_poll_connect finds the connection
    // made and finishes the work.
    if (r != ERR_WOULD_BLOCK && r != ERR_OK) {
        note_connect_error(c, error);
        // The next address may still answer.
        if (const addrinfo* next = sock_next_address(c.address)) {
            c.address = next;
            // Each call moves one address further along the list, so the recursion ends with the
            // list.
            return start_connect(client);
        }
        fail_connect_because(client, CONNECT_STAGE_CONNECT, c.os_error);
        return false;
    }
    return true;
}

// From here on close_socket reports a made connection to sock_close, and the address list is no
// longer needed. The state changes before session_start, so the session opens on a link that
// already counts as connected.
void on_connected(OnlineClient* client) {
    client->link.connection.connect_done = true;
    sock_resolve_free(&client->link.connection.resolve);
    client->link.connection.address = nullptr;
    client->link.state = NET_STATE_CONNECTED;
    console_info_notify("Connected to server");
    session_start(client);
}

void step_connecting(OnlineClient* client) {
    NetConnection& c = client->link.connection;
    // No address yet means the lookup is still running. A finished lookup starts the connect and
    // returns; the outcome is polled on a later step.
    if (!c.address) {
        const addrinfo* list = nullptr;
        const ErrorCode r = sock_resolve_poll(&c.resolve, &list);
        if (r == ERR_WOULD_BLOCK) return;
        if (r > 0) {
            // The status is passed by value, so it outlives the release of resolve inside
            // fail_connect.
            fail_connect_because(client, CONNECT_STAGE_LOOKUP, c.resolve.status);
            return;
        }
        c.address = list;
        start_connect(client);
        return;
    }
    int error = 0;
    const ErrorCode r = sock_poll_connect(c.fd, &error);
    if (r == ERR_WOULD_BLOCK) return;
    if (r == ERR_OK) {
        on_connected(client);
        return;
    }
    // A name can stand for several addresses ("localhost": ::1 and
    // 127.0.0.1); a server that listens on one of them only must still be
    // reached, so the next address is tried before giving up.
    note_connect_error(c, error);
    if (const addrinfo* next = sock_next_address(c.address)) {
        c.address = next;
        start_connect(client);
        return;
    }
    fail_connect_because(client, CONNECT_STAGE_CONNECT, c.os_error);
}

// Ends the connection instead of passing over the message. The logged code is 0 if netbuf_take
// failed before it set one.
void protocol_error(OnlineClient* client, ErrorCode r, uint8_t code) {
    log_error("protocol error %d on message code %u", r, static_cast<unsigned>(code));
    console_error_notify("Protocol error, update client");
    net_drop(client);
}

// Receive, hand every whole message to its handler, flush.
void service_socket(OnlineClient* client) {
    NetBuffers& b = client->link.buffers;
    uint8_t* at = nullptr;
    size_t room = 0;
    size_t got = 0;
    ErrorCode r = netbuf_recv_space(&b, &at, &room);
    // An error from netbuf_recv_space skips the read and falls into the branch that drops the
    // connection.
    if (r <= 0) r = sock_recv(client->link.connection.fd, at, room, &got);
    if (r == ERR_WOULD_BLOCK) {
        // Nothing to read is no reason to return: file chunks and queued bytes still have to go
        // out below.
        got = 0;
    } else if (r != ERR_OK) {
        net_drop(client);
        return;
    }
    if (got) {
        netbuf_received(&b, got);
        // One read can bring several messages or only part of one. The loop takes whole ones until
        // ERR_WOULD_BLOCK, and a partial rest waits for the next read.
        for (;;) {
            uint8_t code = 0;
            NetMessage message;
            r = netbuf_take(&b, &code, &message);
            if (r == ERR_WOULD_BLOCK) break;
            // A message without a handler counts as a protocol error, caught here before the null
            // pointer could be called.
            if (r == ERR_OK && !client->link.handlers[code]) r = ERR_UNSUPPORTED;
            if (r != ERR_OK) {
                protocol_error(client, r, code);
                return;
            }
            client->link.handlers[code](client, code, message);
            // A handler may end the connection (a send that failed).
            if (client->link.state != NET_STATE_CONNECTED) return;
        }
    }
    // Upload chunks go out after the received messages.
    net_files_step(client);
    if (client->link.state != NET_STATE_CONNECTED) return;
    const uint8_t* pending = nullptr;
    const size_t n = netbuf_pending(b, &pending);
    if (n == 0) return;
    size_t sent = 0;
    r = sock_send(client->link.connection.fd, pending, n, &sent);
    if (r == ERR_WOULD_BLOCK) return;
    if (r != ERR_OK) {
        net_drop(client);
        return;
    }
    // The socket may take only part of the bytes. Just those are marked as gone, and the rest is
    // offered again on the next step.
    netbuf_sent(&b, sent);
}

}  // namespace

// The pointer is borrowed, so cvars must outlive its use here; while it is null, net_connect does
// nothing.
void net_set_cvars(OnlineClient* client, CvarValues* cvars) { client->link.cvars = cvars; }
CvarValues* net_cvars(OnlineClient* client) { return client->link.cvars; }

// A second call while started changes nothing. If the file or battle module fails, the files and
// the buffers are released again; started is set only at the end, so a later call can try afresh.
ErrorCode net_init(OnlineClient* client) {
    if (client->link.started) return ERR_OK;
    TRY(netbuf_init(&client->link.buffers, NET_TO_SERVER));
    ErrorCode modules = net_files_init(client);
    if (modules <= 0) modules = net_battle_init(client);
    if (modules > 0) {
        net_files_shutdown(client);
        netbuf_free(&client->link.buffers);
        return modules;
    }
    client->session_hooks = {net_files_user_seen, net_battle_clear};
    client->link.state = NET_STATE_DISCONNECTED;
    client->link.leftover = 0.0f;
    // The table is emptied before the modules register, since doing it later would wipe their
    // handlers.
    for (NetHandler& h : client->link.handlers) h = nullptr;
    session_register_handlers(client);
    net_files_register_handlers(client);
    net_battle_register_handlers(client);
    codec_init();
    net_install_ui_hooks(client, true);
    client->link.started = true;
    return ERR_OK;
}

// Closes the socket directly instead of through net_drop, so no disconnect notice is printed and
// session_on_drop is not run. The ui hooks go first, while the modules are still up.
void net_shutdown(OnlineClient* client) {
    if (!client->link.started) return;
    net_install_ui_hooks(client, false);
    if (client->link.state != NET_STATE_DISCONNECTED) close_socket(client);
    client->link.state = NET_STATE_DISCONNECTED;
    net_files_shutdown(client);
    net_battle_free(client);
    netbuf_free(&client->link.buffers);
    client->link.started = false;
}

bool net_started(OnlineClient* client) { return client->link.started; }

void net_connect(OnlineClient* client) {
    if (!client->link.started || !client->link.cvars) return;
    if (client->link.state != NET_STATE_DISCONNECTED) net_drop(client);
    NetConnection& c = client->link.connection;
    std::snprintf(c.host, sizeof c.host, "%s", client->link.cvars->host);
    c.port = client->link.cvars->port;
    c.os_error = 0;
    c.waited = 0.0f;
    // Checked before the cast to uint16_t below, which would turn 70000 into 4464. The state is
    // still disconnected, so there is nothing to undo.
    if (c.port < 0 || c.port > 65535) {
        console_error_notify("Connection failed: port %d is not in 0-65535 (the port setting)", c.port);
        return;
    }
    if (sock_resolve_begin(&c.resolve, c.host, static_cast<uint16_t>(c.port)) > 0) {
        fail_connect_because(client, CONNECT_STAGE_LOOKUP, c.resolve.status);
        return;
    }
    console_info_notify("Connecting to %s:%d...", c.host, c.port);
    // Set before start_connect, which puts the state back to disconnected if it fails at once; set
    // afterwards, it would overwrite that.
    client->link.state = NET_STATE_CONNECTING;
    // A literal address is resolved already: start the connect now.
    const addrinfo* list = nullptr;
    if (sock_resolve_poll(&c.resolve, &list) == ERR_OK) {
        c.address = list;
        start_connect(client);
    }
}

void net_disconnect(OnlineClient* client) {
    if (!client->link.started || client->link.state == NET_STATE_DISCONNECTED) return;
    if (client->link.state == NET_STATE_CONNECTED) {
        // Queued bytes leave only through service_socket, so one pass of it runs before the close.
        // That pass may itself end the connection, hence the state test before net_drop.
        const ErrorCode r = session_queue_run_end(client);
        if (r > 0) {
            console_error("%s", net_send_error_text(r));
        } else {
            service_socket(client);
        }
    }
    if (client->link.state != NET_STATE_DISCONNECTED) net_drop(client);
}

bool net_is_connected(OnlineClient* client) { return client->link.started && client->link.state == NET_STATE_CONNECTED; }
NetState net_state(OnlineClient* client) { return client->link.state; }

const char* net_send_error_text(ErrorCode error) {
    switch (error) {
        case ERR_CAPACITY: return "Send buffer overflow";
        case ERR_UNSUPPORTED: return "Protocol code not implemented";
        default: return "Unknown error";
    }
}

ErrorCode net_queue(OnlineClient* client, uint8_t code, const void* record) {
    if (!client->link.started) return ERR_NAME;
    const ErrorCode r = netbuf_queue(&client->link.buffers, code, record);
    return r > 0 ? r : ERR_OK;
}

// Only queues: the bytes leave in service_socket. A failure prints the reason and drops the
// connection, so a caller in the middle of its work must look at the result or the state before
// going on.
ErrorCode net_send(OnlineClient* client, uint8_t code, const void* record) {
    const ErrorCode r = net_queue(client, code, record);
    if (r > 0) {
        console_error("%s", net_send_error_text(r));
        if (client->link.state != NET_STATE_DISCONNECTED) net_drop(client);
    }
    return r;
}

void net_step(OnlineClient* client) {
    if (client->link.state == NET_STATE_CONNECTING) {
        step_connecting(client);
    } else if (client->link.state == NET_STATE_CONNECTED) {
        session_forward_events(client);
        if (client->link.state == NET_STATE_CONNECTED) service_socket(client);
    }
}

void net_update(OnlineClient* client, float frame_time) {
    if (!client->link.started) return;
    // A server that never answers (a dropped packet, a name server that is
    // gone) ends the attempt instead of leaving it connecting for minutes.
    if (client->link.state == NET_STATE_CONNECTING) {
        // The wait covers the lookup and the connects to all addresses together; net_connect sets
        // it back to 0.
        client->link.connection.waited += frame_time;
        if (client->link.connection.waited > NET_CONNECT_TIMEOUT_SECONDS) {
            fail_connect_because(client, CONNECT_STAGE_TIMEOUT, 0);
            return;
        }
    }
    client->link.leftover += frame_time;
    // Turns frames of varying length into steps of fixed length and carries the rest over: a frame
    // worth 2.5 steps, with nothing left from before, runs two and keeps half a step.
    while (client->link.leftover > NET_STEP_SECONDS) {
        net_step(client);
        client->link.steps += 1;
        client->link.leftover -= NET_STEP_SECONDS;
    }
    session_after_steps(client, frame_time);
}

// The state is read first because it decides on the notice; a pending attempt counts as a
// connection too. Resetting the buffers throws away half-received and unsent bytes, so a new
// connection cannot start in the middle of an old message.
void net_drop(OnlineClient* client) {
    const bool had_connection = client->link.state != NET_STATE_DISCONNECTED;
    close_socket(client);
    netbuf_reset(&client->link.buffers);
    net_files_cancel_all(client);
    session_on_drop(client);
    client->link.state = NET_STATE_DISCONNECTED;
    if (had_connection) console_info_notify("Disconnected from server");
}

void net_set_handler(OnlineClient* client, uint8_t code, NetHandler handler) { client->link.handlers[code] = handler; }

size_t net_send_pending(OnlineClient* client) {
    const uint8_t* at = nullptr;
    return client->link.started ? netbuf_pending(client->link.buffers, &at) : 0;
}

// Runs a handler without touching the socket. Unlike in service_socket, a missing handler is only
// reported as false and the connection stays.
bool net_handle_message(OnlineClient* client, uint8_t code, const NetMessage& message) {
    if (!client->link.handlers[code]) return false;
    client->link.handlers[code](client, code, message);
    return true;
}

uint64_t net_steps_run(OnlineClient* client) { return client->link.steps; }

const NetStats& net_stats(OnlineClient* client) { return client->link.buffers.stats; }

// One small buffer serves all six lines, so each figure is printed before the next is formatted.
// The percentages set the two peaks against NET_HALF_BYTES.
void net_print_stats(OnlineClient* client) {
    const NetStats& s = client->link.buffers.stats;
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
