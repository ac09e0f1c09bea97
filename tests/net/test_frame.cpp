// Framing over the two buffer halves: reassembly from any split of the
// stream, the limits of both halves, compaction and its counters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/proto/frame.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A server end (sends to clients) whose output feeds a client end.
struct FramePair : ::testing::Test {
    NetBuffers server{}, client{};
    void SetUp() override {
        codec_init();
        ASSERT_EQ(netbuf_init(&server, NET_TO_CLIENT), ERR_OK);
        ASSERT_EQ(netbuf_init(&client, NET_TO_SERVER), ERR_OK);
    }
    void TearDown() override {
        netbuf_free(&server);
        netbuf_free(&client);
    }
    Bytes drain(NetBuffers* b) {
        const uint8_t* at;
        const size_t n = netbuf_pending(*b, &at);
        Bytes out(at, at + n);
        netbuf_sent(b, n);
        return out;
    }
    static MsgSChat chat(const char* text) {
        MsgSChat m{};
        std::strcpy(m.channel, "#main");
        std::strcpy(m.sender, "bob");
        std::strncpy(m.text, text, sizeof m.text - 1);
        return m;
    }
};

// Three messages whose stream is split at every possible pair of points:
// each comes out exactly once, whole, in order.
TEST_F(FramePair, ReassemblesFromAnySplit) {
    const MsgSChat a = chat("hello");
    MsgSUserDel del{};
    del.user_id = 0xBEEF;
    MsgSInp inp{};
    inp.user_id = 3;
    inp.block.size = 40;
    for (int i = 0; i < 40; ++i) inp.block.bytes[i] = static_cast<uint8_t>(i * 3);
    ASSERT_EQ(netbuf_queue(&server, MSG_SCHAT, &a), ERR_OK);
    ASSERT_EQ(netbuf_queue(&server, MSG_SUSERDEL, &del), ERR_OK);
    ASSERT_EQ(netbuf_queue(&server, MSG_SINP, &inp), ERR_OK);
    const Bytes stream = drain(&server);
    ASSERT_EQ(stream[0] | (stream[1] << 8), 6 + 4 + 6);  // "#main\0bob\0hello\0"
    ASSERT_EQ(stream[2], MSG_SCHAT);

    for (size_t cut1 = 0; cut1 <= stream.size(); ++cut1) {
        for (size_t cut2 = cut1; cut2 <= stream.size(); cut2 += 3) {
            netbuf_reset(&client);
            std::vector<uint8_t> codes;
            NetMessage m;
            auto take_all = [&] {
                uint8_t code = 0;
                ErrorCode r;
                while ((r = netbuf_take(&client, &code, &m)) == ERR_OK) {
                    codes.push_back(code);
                    if (code == MSG_SUSERDEL) {
                        EXPECT_EQ(m.suserdel.user_id, 0xBEEF);
                    }
                    if (code == MSG_SINP) {
                        EXPECT_EQ(std::memcmp(m.sinp.block.bytes, inp.block.bytes, 40), 0);
                    }
                }
                ASSERT_EQ(r, ERR_WOULD_BLOCK);
            };
            const size_t cuts[] = {0, cut1, cut2, stream.size()};
            for (int k = 0; k < 3; ++k) {
                const size_t n = cuts[k + 1] - cuts[k];
                ASSERT_EQ(netbuf_push(&client, stream.data() + cuts[k], n), n);
                take_all();
            }
            ASSERT_EQ(codes, (std::vector<uint8_t>{MSG_SCHAT, MSG_SUSERDEL, MSG_SINP})) << cut1 << " " << cut2;
            ASSERT_EQ(client.recv_read, client.recv_start);
            ASSERT_EQ(client.recv_write, client.recv_start);
        }
    }
}

// A header split after its first byte waits; its tail is moved to the start
// of the half and counted.
TEST_F(FramePair, PartialFrameMovesToTheStart) {
    MsgSSeed seed{};
    seed.seed = 9;
    ASSERT_EQ(netbuf_queue(&server, MSG_SSEED, &seed), ERR_OK);
    ASSERT_EQ(netbuf_queue(&server, MSG_SSEED, &seed), ERR_OK);
    const Bytes stream = drain(&server);
    ASSERT_EQ(stream.size(), 8u);
    uint8_t code;
    NetMessage m;
    netbuf_push(&client, stream.data(), 5);  // one frame and the first header byte
    ASSERT_EQ(netbuf_take(&client, &code, &m), ERR_OK);
    EXPECT_EQ(m.sseed.seed, 9);
    ASSERT_EQ(netbuf_take(&client, &code, &m), ERR_WOULD_BLOCK);
    EXPECT_EQ(client.stats.recv_moved, 1u);
    EXPECT_EQ(client.recv_write - client.recv_start, 1);
    uint8_t* at;
    size_t room;
    ASSERT_EQ(netbuf_recv_space(&client, &at, &room), ERR_OK);
    EXPECT_EQ(room, NET_HALF_BYTES - 1);
    std::memcpy(at, stream.data() + 5, 3);
    netbuf_received(&client, 3);
    ASSERT_EQ(netbuf_take(&client, &code, &m), ERR_OK);
    EXPECT_EQ(client.stats.received, 8u);
    EXPECT_EQ(client.stats.recv_max, 5u);
}

TEST_F(FramePair, ReceiveRefusesWhileFramesAreUnread) {
    MsgSSeed seed{};
    ASSERT_EQ(netbuf_queue(&server, MSG_SSEED, &seed), ERR_OK);
    ASSERT_EQ(netbuf_queue(&server, MSG_SSEED, &seed), ERR_OK);
    const Bytes stream = drain(&server);
    netbuf_push(&client, stream.data(), stream.size());
    uint8_t code;
    NetMessage m;
    ASSERT_EQ(netbuf_take(&client, &code, &m), ERR_OK);
    uint8_t* at;
    size_t room;
    EXPECT_EQ(netbuf_recv_space(&client, &at, &room), ERR_GENERAL);
}

struct BadFrame {
    const char* what;
    Bytes stream;
    ErrorCode expected;
    int code;  // reported code, -1 when none is read
};

// What a hostile or broken server can put in front of the client.
TEST_F(FramePair, BadFramesFail) {
    const BadFrame cases[] = {
        {"unknown code", {0, 0, 40}, ERR_UNSUPPORTED, 40},
        {"code past the transfer codes", {1, 0, 21, 0}, ERR_UNSUPPORTED, 21},
        {"frame longer than a half", {0xFE, 0x3F, MSG_SCHAT}, ERR_CAPACITY, MSG_SCHAT},
        {"largest length", {0xFF, 0xFF}, ERR_CAPACITY, -1},
        {"truncated payload", {1, 0, MSG_SUSERDEL, 7}, ERR_CAPACITY, MSG_SUSERDEL},
        {"payload with bytes left over", {3, 0, MSG_SUSERDEL, 7, 0, 0}, ERR_INVALID, MSG_SUSERDEL},
        {"text without terminator", {3, 0, MSG_SCHAT, 'a', 'b', 'c'}, ERR_CAPACITY, MSG_SCHAT},
    };
    for (const BadFrame& c : cases) {
        SCOPED_TRACE(c.what);
        netbuf_reset(&client);
        netbuf_push(&client, c.stream.data(), c.stream.size());
        uint8_t code = 0xAA;
        NetMessage m;
        EXPECT_EQ(netbuf_take(&client, &code, &m), c.expected);
        EXPECT_EQ(code, c.code < 0 ? 0xAA : c.code);
    }
    // The largest frame that fits a half is taken.
    netbuf_reset(&client);
    Bytes big = {0xFD, 0x3F, MSG_SINP, 1, 0};
    big.resize(NET_HALF_BYTES, 0x11);
    // sinp's blob holds at most 2048 bytes: the frame fits, the blob does not.
    ASSERT_EQ(netbuf_push(&client, big.data(), big.size()), big.size());
    uint8_t code;
    NetMessage m;
    EXPECT_EQ(netbuf_take(&client, &code, &m), ERR_CAPACITY);
}

// The send half: a full half refuses a frame and keeps what it holds; a
// partial send moves the unsent tail to the start.
TEST_F(FramePair, SendHalfLimitsAndCompaction) {
    MsgXData chunk{};
    chunk.chunk.size = NET_CHUNK_BLOB;
    // Four full chunks (4101 bytes each) fill 16404 > 16384: the fourth fails.
    ASSERT_EQ(netbuf_queue(&server, MSG_XDATA, &chunk), ERR_OK);
    ASSERT_EQ(netbuf_queue(&server, MSG_XDATA, &chunk), ERR_OK);
    ASSERT_EQ(netbuf_queue(&server, MSG_XDATA, &chunk), ERR_OK);
    EXPECT_EQ(netbuf_queue(&server, MSG_XDATA, &chunk), ERR_CAPACITY);
    const uint8_t* at;
    EXPECT_EQ(netbuf_pending(server, &at), 3u * 4101u);
    EXPECT_EQ(server.stats.send_max, 3u * 4101u);

    // With 16382 bytes queued not even a header fits.
    netbuf_reset(&client);
    chunk.chunk.size = NET_CHUNK_BLOB;
    size_t queued = 0;
    while (queued + 4101 <= 16382) {
        ASSERT_EQ(netbuf_queue(&client, MSG_XDATA, &chunk), ERR_OK);
        queued += 4101;
    }
    chunk.chunk.size = static_cast<uint16_t>(16382 - queued - 5);
    ASSERT_EQ(netbuf_queue(&client, MSG_XDATA, &chunk), ERR_OK);
    ASSERT_EQ(netbuf_pending(client, &at), 16382u);
    MsgCBeg beg{};
    EXPECT_EQ(netbuf_queue(&client, MSG_CBEG, &beg), ERR_CAPACITY);
    ASSERT_EQ(netbuf_pending(client, &at), 16382u);

    netbuf_reset(&client);
    EXPECT_EQ(netbuf_queue(&client, MSG_SINP, &beg), ERR_UNSUPPORTED) << "no client encoder for code 8";
    EXPECT_EQ(netbuf_pending(client, &at), 0u);

    // 300 bytes pending, 100 taken: 200 stand at the start.
    netbuf_reset(&client);
    chunk.chunk.size = 300 - 5;
    for (int i = 0; i < chunk.chunk.size; ++i) chunk.chunk.bytes[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(netbuf_queue(&client, MSG_XDATA, &chunk), ERR_OK);
    Bytes before(client.send_start, client.send_start + 300);
    netbuf_sent(&client, 100);
    ASSERT_EQ(netbuf_pending(client, &at), 200u);
    EXPECT_EQ(at, client.send_start);
    EXPECT_EQ(Bytes(at, at + 200), Bytes(before.begin() + 100, before.end()));
    EXPECT_EQ(client.stats.send_moved, 200u);
    EXPECT_EQ(client.stats.sent, 100u);
}

}  // namespace
