// A scripted game server on loopback for the client tests: it listens on a
// free port, accepts the client, sends whatever the test says (well-formed
// messages or raw hostile bytes) and collects what the client sends. It runs
// on the test's thread; `pump` moves bytes both ways between client steps.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "../common/output_capture.h"
#include "base/console_out.h"
#include "console/cvar_table.h"
#include "net/net.h"
#include "net/online_client.h"
#include "net/proto/frame.h"
#include "net/proto/socket.h"
#include "net/session.h"

namespace net_test {

struct Received {
    uint8_t code;
    NetMessage message;
};

struct ScriptedServer {
    int listener = NET_NO_SOCKET;
    int peer = NET_NO_SOCKET;
    uint16_t port = 0;
    NetBuffers buffers{};
    std::vector<Received> received;
    ErrorCode failure = ERR_OK;  // the first framing failure in what the client sent

    ScriptedServer() {
        codec_init();
        if (sock_listen("127.0.0.1", 0, &listener) <= 0) port = sock_local_port(listener);
        if (netbuf_init(&buffers, NET_TO_CLIENT) > 0) port = 0;  // SetUp checks the port
    }
    ~ScriptedServer() {
        sock_close(&peer, true);
        sock_close(&listener, false);
        netbuf_free(&buffers);
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // Steps the client meanwhile, so its lookup and connect go on.
    bool accept_client(OnlineClient* client) {
        for (int i = 0; i < 400 && peer == NET_NO_SOCKET; ++i) {
            if (sock_accept(listener, &peer) == ERR_OK) break;
            net_step(client);
            pollfd p{listener, POLLIN, 0};
            poll(&p, 1, 3);
        }
        return peer != NET_NO_SOCKET;
    }

    void send_raw(const std::vector<uint8_t>& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            size_t n = 0;
            const ErrorCode r = sock_send(peer, bytes.data() + at, bytes.size() - at, &n);
            if (r != ERR_OK && r != ERR_WOULD_BLOCK) return;
            at += n;
            if (n == 0) {
                pollfd p{peer, POLLOUT, 0};
                poll(&p, 1, 5);
            }
        }
    }

    // Frames one server message and sends it at once.
    template <class M>
    void send(uint8_t code, const M& message) {
        ASSERT_EQ(netbuf_queue(&buffers, code, &message), ERR_OK);
        const uint8_t* at;
        const size_t n = netbuf_pending(buffers, &at);
        std::vector<uint8_t> bytes(at, at + n);
        netbuf_sent(&buffers, n);
        send_raw(bytes);
    }

    // Reads what the client sent and decodes it; false when the client closed.
    bool collect() {
        bool open = true;
        for (;;) {
            uint8_t* at;
            size_t room;
            if (netbuf_recv_space(&buffers, &at, &room) > 0) break;
            size_t got = 0;
            const ErrorCode r = sock_recv(peer, at, room, &got);
            if (r == ERR_WOULD_BLOCK) break;
            if (r != ERR_OK) {
                open = false;
                break;
            }
            netbuf_received(&buffers, got);
            Received item{};
            ErrorCode t;
            while ((t = netbuf_take(&buffers, &item.code, &item.message)) == ERR_OK) received.push_back(item);
            if (t > 0 && failure == ERR_OK) failure = t;
        }
        return open;
    }

    std::vector<uint8_t> codes() const {
        std::vector<uint8_t> out;
        for (const Received& r : received) out.push_back(r.code);
        return out;
    }
};

// A user row as the server announces it.
inline MsgSUser user(uint16_t id, const char* name, int32_t kuski = 1) {
    MsgSUser u{};
    u.user_id = id;
    u.kuski_id = kuski;
    std::strcpy(u.name, name);
    return u;
}

using test_output::capture_error;
using test_output::capture_info;
using test_output::kCapture;
using test_output::lines;

inline bool saw(const std::string& line) {
    for (const std::string& l : lines())
        if (l == line) return true;
    return false;
}

// Runs client steps with short waits until `done` holds (or about a second).
template <class Done>
bool run_until(OnlineClient* client, Done done) {
    for (int i = 0; i < 400; ++i) {
        if (done()) return true;
        net_step(client);
        usleep(2000);
    }
    return done();
}

// The client (net_init, the session's lists, console capture) with its own
// settings record, pointed at a scripted server.
class ClientTest : public ::testing::Test {
protected:
    std::unique_ptr<OnlineClient> owned_client = std::make_unique<OnlineClient>();
    OnlineClient* client = owned_client.get();
    CvarValues cv{};
    std::unique_ptr<ScriptedServer> server;

    void SetUp() override {
        console_output_set(&kCapture);
        lines().clear();
        std::strcpy(cv.host, "127.0.0.1");
        std::strcpy(cv.name, "bob");
        std::strcpy(cv.pwdhash, "0123456789ABCDEF");
        cv.hidden = 0;
        cv.pubrecs = 2;
        cv.showothers = 1;
        server = std::make_unique<ScriptedServer>();
        ASSERT_NE(server->port, 0);
        cv.port = server->port;
        net_set_cvars(client, &cv);
        ASSERT_EQ(online_lists_init(client), ERR_OK);
        ASSERT_EQ(net_init(client), ERR_OK);
    }
    void TearDown() override {
        net_shutdown(client);
        online_lists_free(client);
        net_set_cvars(client, nullptr);
        server.reset();
        console_output_set(nullptr);
    }

    // Connects, accepts, and waits for the login and the two settings.
    void connect() {
        net_connect(client);
        ASSERT_TRUE(server->accept_client(client));
        ASSERT_TRUE(run_until(client, [&] { return net_is_connected(client); }));
        ASSERT_TRUE(run_until(client, [&] {
            server->collect();
            return server->received.size() >= 3;
        }));
    }

    // Sends a message and steps until the client has handled what arrived.
    template <class M>
    void deliver(uint8_t code, const M& message) {
        server->send(code, message);
        settle();
    }
    void settle() {
        for (int i = 0; i < 20; ++i) {
            net_step(client);
            usleep(1000);
        }
    }
};

}  // namespace net_test
