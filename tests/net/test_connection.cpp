// The client's connection against a scripted server on loopback: connecting
// and the login, receiving messages however the stream is split, the send
// half's limit, the network tick, and a hostile server that must never bring
// the client down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "net/net.h"
#include "net_peer.h"

namespace {

using namespace net_test;
using Bytes = std::vector<uint8_t>;

class Connection : public ClientTest {};

TEST_F(Connection, ConnectsAndLogsIn) {
    connect();
    EXPECT_TRUE(saw("Connecting to 127.0.0.1:" + std::to_string(server->port) + "..."));
    EXPECT_TRUE(saw("Connected to server"));
    ASSERT_EQ(server->codes(), (std::vector<uint8_t>{MSG_CLOGIN, MSG_CSET, MSG_CSET}));
    const MsgCLogin& login = server->received[0].message.clogin;
    EXPECT_STREQ(login.user, "bob");
    EXPECT_STREQ(login.pwdhash, "0123456789ABCDEF");
    EXPECT_EQ(login.version, 2);
    EXPECT_EQ(server->received[1].message.cset.kind, 0);  // visible to everyone
    EXPECT_EQ(server->received[2].message.cset.kind, 5);  // replays public to who can see the driver
    EXPECT_EQ(net_stats(client).sent, 26u + 2u * 12u);  // "bob", a 16-digit hash, version; two settings

    net_disconnect(client);
    EXPECT_FALSE(net_is_connected(client));
    EXPECT_TRUE(saw("Disconnected from server"));
    EXPECT_FALSE(server->collect()) << "the server sees the connection closed";
}

TEST_F(Connection, FailedConnectsStayDisconnected) {
    // Nobody listens on the port once the scripted server is gone.
    const uint16_t port = server->port;
    server.reset();
    cv.port = port;
    net_connect(client);
    EXPECT_EQ(net_state(client), NET_STATE_CONNECTING);
    ASSERT_TRUE(run_until(client, [&] { return net_state(client) == NET_STATE_DISCONNECTED; }));
    // The refusal names the server that is not there.
    EXPECT_TRUE(saw("error: Connection failed: no server at 127.0.0.1:" + std::to_string(port)));
    EXPECT_FALSE(saw("Disconnected from server"));

    lines().clear();
    std::strcpy(cv.host, "");
    net_connect(client);
    EXPECT_TRUE(saw("error: Connection failed: no server named (the host setting is empty)"));
    EXPECT_EQ(net_state(client), NET_STATE_DISCONNECTED);
}

// An attempt still under way when the time-out has passed ends with a
// reason. The time comes from the frame: one frame longer than the time-out
// finds the attempt still connecting before any step polls it, so the test
// neither waits nor races the loopback connect.
TEST_F(Connection, AConnectThatTakesTooLongTimesOut) {
    net_connect(client);
    ASSERT_EQ(net_state(client), NET_STATE_CONNECTING);
    net_update(client, NET_CONNECT_TIMEOUT_SECONDS + 1.0f);
    EXPECT_EQ(net_state(client), NET_STATE_DISCONNECTED);
    EXPECT_TRUE(saw("error: Connection failed: 127.0.0.1:" + std::to_string(server->port) + " timed out"));
    // A new attempt starts its own time.
    lines().clear();
    net_connect(client);
    ASSERT_TRUE(server->accept_client(client));
    ASSERT_TRUE(run_until(client, [&] { return net_is_connected(client); }));
}

TEST_F(Connection, NameResolutionDoesNotBlockTheStep) {
    std::strcpy(cv.host, "localhost");
    net_connect(client);
    EXPECT_EQ(net_state(client), NET_STATE_CONNECTING) << "the lookup runs in the background";
    ASSERT_TRUE(server->accept_client(client));
    ASSERT_TRUE(run_until(client, [&] { return net_is_connected(client); }));
}

// Two messages in one read are both handled; one split over reads (its
// header after the first byte included) is handled once it is complete.
TEST_F(Connection, MessagesSplitAnyWay) {
    connect();
    ScriptedServer& s = *server;
    NetBuffers frames{};
    ASSERT_EQ(netbuf_init(&frames, NET_TO_CLIENT), ERR_OK);
    const MsgSUser a = user(1, "ann"), b = user(2, "ben");
    ASSERT_EQ(netbuf_queue(&frames, MSG_SUSER, &a), ERR_OK);
    ASSERT_EQ(netbuf_queue(&frames, MSG_SUSER, &b), ERR_OK);
    const uint8_t* at;
    const size_t n = netbuf_pending(frames, &at);
    const Bytes both(at, at + n);
    netbuf_free(&frames);

    s.send_raw(both);
    settle();
    EXPECT_EQ(session_user_count(client), 2u);

    const MsgSUserDel del{1};
    NetBuffers one{};
    ASSERT_EQ(netbuf_init(&one, NET_TO_CLIENT), ERR_OK);
    ASSERT_EQ(netbuf_queue(&one, MSG_SUSERDEL, &del), ERR_OK);
    const size_t m = netbuf_pending(one, &at);
    const Bytes frame(at, at + m);
    netbuf_free(&one);
    s.send_raw(Bytes(frame.begin(), frame.begin() + 1));
    settle();
    EXPECT_EQ(session_user_count(client), 2u);
    s.send_raw(Bytes(frame.begin() + 1, frame.end()));
    settle();
    EXPECT_EQ(session_user_count(client), 1u);
    EXPECT_TRUE(net_is_connected(client));
}

struct Hostile {
    const char* what;
    Bytes bytes;
};

Bytes frame(uint8_t code, Bytes payload) {
    Bytes out(3 + payload.size());
    out[0] = static_cast<uint8_t>(payload.size());
    out[1] = static_cast<uint8_t>(payload.size() >> 8);
    out[2] = code;
    std::copy(payload.begin(), payload.end(), out.begin() + 3);
    return out;
}

// Whatever a broken or hostile server sends, the client reports a protocol
// error, drops the connection and clears the session; it never reads past
// what arrived (the suite runs under the address sanitizer in CI).
TEST_F(Connection, HostileServerIsDropped) {
    Bytes oversize = {0xFF, 0xFF, MSG_SCHAT};
    oversize.resize(3 + 9000, 'x');
    const Hostile cases[] = {
        {"unknown code", frame(40, {})},
        {"client code not sent by servers", frame(21, {1, 2})},
        {"frame over the buffer", oversize},
        {"truncated payload", frame(MSG_SUSERDEL, {1})},
        {"bytes left over", frame(MSG_SUSERDEL, {1, 0, 0})},
        {"text without terminator", frame(MSG_SCHAT, Bytes(50, 'a'))},
        {"input block over its capacity", [] {
             Bytes p = {1, 0};
             p.resize(2 + 2049, 0x11);
             return frame(MSG_SINP, p);
         }()},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        server = std::make_unique<ScriptedServer>();
        cv.port = server->port;
        lines().clear();
        connect();
        server->send(MSG_SUSER, user(7, "eve"));
        settle();
        ASSERT_EQ(session_user_count(client), 1u);
        server->send_raw(c.bytes);
        ASSERT_TRUE(run_until(client, [&] { return !net_is_connected(client); }));
        EXPECT_TRUE(saw("error: Protocol error, update client"));
        EXPECT_TRUE(saw("Disconnected from server"));
        EXPECT_EQ(session_user_count(client), 0u);
        EXPECT_EQ(net_stats(client).received, 0u) << "statistics reset with the buffers";
    }
}

// Overlong texts are cut, not refused; the connection stays.
TEST_F(Connection, OverlongTextsAreCut) {
    connect();
    Bytes payload;
    for (const char* part : {"#main", "a-sender-name-longer-than-twenty"}) {
        payload.insert(payload.end(), part, part + std::strlen(part) + 1);
    }
    payload.insert(payload.end(), 300, 'z');
    payload.push_back(0);
    server->send_raw(frame(MSG_SCHAT, payload));
    settle();
    ASSERT_TRUE(net_is_connected(client));
    const MessageLog& chat = client->session.chat;
    ASSERT_EQ(message_log_count(chat), 1);
    EXPECT_EQ(std::strlen(message_log_at(chat, 0)->text), 255u);
    EXPECT_STREQ(message_log_at(chat, 0)->sender, "a-sender-name-longe");
}

TEST_F(Connection, PeerClosingDrops) {
    connect();
    sock_close(&server->peer, true);
    ASSERT_TRUE(run_until(client, [&] { return !net_is_connected(client); }));
    EXPECT_TRUE(saw("Disconnected from server"));
}

// A message that does not fit the send half drops the connection.
TEST_F(Connection, SendBufferOverflowDrops) {
    connect();
    MsgCInp inp{};
    inp.block.size = 2000;
    size_t queued = 0;
    while (queued + 2003 <= 16382) {
        ASSERT_EQ(net_queue(client, MSG_CINP, &inp), ERR_OK);
        queued += 2003;
    }
    inp.block.size = static_cast<uint16_t>(16382 - queued - 3);
    ASSERT_EQ(net_queue(client, MSG_CINP, &inp), ERR_OK);
    MsgCBeg beg{};
    EXPECT_EQ(net_send(client, MSG_CBEG, &beg), ERR_CAPACITY);
    EXPECT_TRUE(saw("error: Send buffer overflow"));
    EXPECT_FALSE(net_is_connected(client));
    EXPECT_TRUE(saw("Disconnected from server"));
}

TEST_F(Connection, NetstatsPrintsTheCounters) {
    connect();
    lines().clear();
    net_print_stats(client);
    ASSERT_EQ(lines().size(), 6u);
    EXPECT_EQ(lines()[0].rfind("recv           ", 0), 0u);
    EXPECT_EQ(lines()[1], "sent              50 B  ") << lines()[1];
    EXPECT_EQ(lines()[3], "send buf max      50 B   (0.3%)") << lines()[3];
    EXPECT_EQ(lines()[5].rfind("memmove send   ", 0), 0u);
}

// 240 steps per second of real time, whatever the frame rate.
TEST_F(Connection, TickRunsFixedSteps) {
    const uint64_t before = net_steps_run(client);
    for (int i = 0; i < 600; ++i) net_update(client, 1.0f / 60.0f);
    const uint64_t at60 = net_steps_run(client) - before;
    EXPECT_GE(at60, 2396u);
    EXPECT_LE(at60, 2400u);
    for (int i = 0; i < 300; ++i) {
        const uint64_t start = net_steps_run(client);
        net_update(client, 1.0f / 300.0f);
        EXPECT_LE(net_steps_run(client) - start, 1u);
    }
}

}  // namespace
