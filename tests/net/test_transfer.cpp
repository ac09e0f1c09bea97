// Transfers by script: each case drives the module with messages from the
// peer and checks what it sent back, which downloads ended how, and what the
// user was told. The peer and the handlers are recorders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/console_out.h"
#include "net/transfer.h"

namespace {

using Lines = std::vector<std::string>;

struct Recorder {
    Lines sent;      // messages to the peer
    Lines finished;  // downloads that ended: "id state name size bytes"
    Lines console;   // "!" for a notification
    Lines opened;    // upload files asked for
    uint32_t pending = 0;
    bool refuse_data = false;
    bool refuse_request = false;
    std::string file = "LEVELDATA";
    uint8_t open_reason = 0;
};

Recorder* rec = nullptr;

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

ErrorCode peer_request(void*, uint16_t id, uint8_t type, int64_t key, const char* name) {
    if (rec->refuse_request) return ERR_CAPACITY;
    rec->sent.push_back(text("xreq %u %u %lld %s", id, type, (long long)key, name));
    return 0;
}
ErrorCode peer_begin(void*, uint16_t id, int32_t size, const char* name) {
    rec->sent.push_back(text("xbeg %u %d %s", id, size, name));
    return 0;
}
ErrorCode peer_data(void*, uint16_t id, const uint8_t*, uint16_t count) {
    if (rec->refuse_data) return ERR_CAPACITY;
    rec->sent.push_back(text("xdata %u %u", id, count));
    rec->pending += count + 5u;
    return 0;
}
ErrorCode peer_fail(void*, uint16_t id, uint8_t reason) {
    rec->sent.push_back(text("xfail %u %u", id, reason));
    return 0;
}
ErrorCode peer_abort(void*, uint16_t id, uint8_t reason) {
    rec->sent.push_back(text("xabort %u %u", id, reason));
    return 0;
}
uint32_t peer_pending(void*) { return rec->pending; }

void finished(void*, Transfer* t) {
    std::string bytes = t->buffer ? std::string(reinterpret_cast<char*>(t->buffer), size_t(t->position)) : "-";
    if (bytes.size() > 12) bytes = bytes.substr(0, 12) + "...";
    rec->finished.push_back(text("%d %d %s %lld %s", t->id, t->state, t->name, (long long)t->size, bytes.c_str()));
    if (t->state == TRANSFER_FAILED && t->reason) rec->finished.back() += text(" reason %d", t->reason);
    delete static_cast<std::string*>(t->attachment);
}

uint8_t open_file(void*, int32_t type, const char* name, uint8_t** bytes, uint32_t* size) {
    rec->opened.push_back(text("%d %s", type, name));
    if (rec->open_reason) return rec->open_reason;
    *bytes = static_cast<uint8_t*>(heap_allocator()->allocate(nullptr, rec->file.size() + 1));
    std::memcpy(*bytes, rec->file.data(), rec->file.size());
    *size = uint32_t(rec->file.size());
    return 0;
}

void console_info(void*, const char* t, bool notify) { rec->console.push_back((notify ? "!" : "") + std::string(t)); }

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec = &r_;
        ASSERT_EQ(transfers_init(&t_), 0);
        const TransferPeer peer = {nullptr, peer_request, peer_begin, peer_data, peer_fail, peer_abort, peer_pending};
        const TransferHandlers handlers = {nullptr, finished, open_file};
        transfers_set_peer(&t_, &peer);
        transfers_set_handlers(&t_, &handlers);
        static const ConsoleOutput out = {nullptr, console_info, console_info};
        console_output_set(&out);
    }
    void TearDown() override {
        transfers_free(&t_);
        console_output_set(nullptr);
        rec = nullptr;
    }
    int32_t request(const char* name, int32_t type = TRANSFER_LEVEL, int64_t key = 0) {
        int32_t id = -1;
        EXPECT_EQ(transfer_request(&t_, type, key, name, new std::string(name), &id), 0);
        return id;
    }
    ErrorCode data(int32_t id, const std::string& bytes) {
        return transfer_on_data(&t_, uint16_t(id), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    Lines take_sent() { return std::exchange(r_.sent, {}); }

    Transfers t_;
    Recorder r_;
};

TEST_F(TransferTest, InterleavedDownloadsEachLandWhole) {
    const int32_t a = request("alpha");
    const int32_t b = request("beta", TRANSFER_LEVEL_REF, 1234);
    EXPECT_EQ(take_sent(), (Lines{"xreq 0 0 0 alpha", "xreq 1 1 1234 beta"}));
    EXPECT_EQ(transfer_on_begin(&t_, uint16_t(b), 5, "beta2"), 0);
    EXPECT_EQ(transfer_on_begin(&t_, uint16_t(a), 7, "alpha"), 0);
    EXPECT_EQ(data(a, "AAA"), 0);
    EXPECT_EQ(data(b, "BB"), 0);
    EXPECT_EQ(data(a, "AAAA"), 0);
    EXPECT_EQ(data(b, "BBB"), 0);
    // The server's name is the one kept.
    EXPECT_EQ(r_.finished, (Lines{"0 2 alpha 7 AAAAAAA", "1 2 beta2 5 BBBBB"}));
    EXPECT_EQ(transfer_incoming_count(t_), 0u);
    EXPECT_TRUE(take_sent().empty());
    EXPECT_TRUE(r_.console.empty());
}

// A download of each size at and around the chunk size and the limit, in
// 4096-byte chunks with the remainder last; empty files take one empty chunk.
TEST_F(TransferTest, ChunkBoundariesAndSizes) {
    struct Case {
        int32_t size;
        bool accepted;
    };
    const Case cases[] = {{0, true},     {1, true},    {4095, true},   {4096, true}, {4097, true},
                          {8192, true},  {10000, true}, {int32_t(TRANSFER_MAX_BYTES), true},
                          {int32_t(TRANSFER_MAX_BYTES) + 1, false}, {-1, false}, {INT32_MIN, false}};
    for (const Case& c : cases) {
        r_.finished.clear();
        const int32_t id = request("lev");
        take_sent();
        const ErrorCode began = transfer_on_begin(&t_, uint16_t(id), c.size, "lev");
        if (!c.accepted) {
            EXPECT_EQ(began, ERR_CAPACITY) << c.size;
            EXPECT_EQ(take_sent(), (Lines{text("xabort %d 4", id)})) << c.size;
            EXPECT_EQ(r_.finished, (Lines{text("%d 3 lev 0 -", id)})) << c.size;
            continue;
        }
        ASSERT_EQ(began, 0) << c.size;
        int32_t left = c.size;
        do {
            const int32_t n = left < 4096 ? left : 4096;
            EXPECT_EQ(data(id, std::string(size_t(n), 'x')), 0) << c.size;
            left -= n;
        } while (left > 0);
        ASSERT_EQ(r_.finished.size(), 1u) << c.size;
        EXPECT_EQ(r_.finished[0].substr(0, text("%d 2 lev %d", id, c.size).size()), text("%d 2 lev %d", id, c.size));
        EXPECT_TRUE(take_sent().empty()) << c.size;
    }
    EXPECT_EQ(transfer_incoming_count(t_), 0u);
}

TEST_F(TransferTest, OverrunIsAborted) {
    const int32_t id = request("lev");
    take_sent();
    ASSERT_EQ(transfer_on_begin(&t_, uint16_t(id), 10, "lev"), 0);
    EXPECT_EQ(data(id, "123456"), 0);
    EXPECT_EQ(data(id, "789012"), ERR_CAPACITY);
    EXPECT_EQ(take_sent(), (Lines{"xabort 0 4"}));
    EXPECT_EQ(r_.finished, (Lines{"0 3 lev 10 -"}));
    EXPECT_EQ(r_.console, (Lines{"Failed to receive data"}));
    // Later chunks of the aborted transfer find no record.
    EXPECT_EQ(data(id, "3"), ERR_GENERAL);
}

TEST_F(TransferTest, FailuresFromTheSenderCarryTheirReason) {
    const int32_t id = request("lev");
    EXPECT_EQ(transfer_on_fail(&t_, uint16_t(id), TRANSFER_REASON_READ), 0);
    EXPECT_EQ(r_.finished, (Lines{"0 3 lev 0 - reason 3"}));
    // After xbeg too.
    const int32_t again = request("lev");
    ASSERT_EQ(transfer_on_begin(&t_, uint16_t(again), 100, "lev"), 0);
    ASSERT_EQ(data(again, "part"), 0);
    EXPECT_EQ(transfer_on_fail(&t_, uint16_t(again), TRANSFER_REASON_START), 0);
    EXPECT_EQ(r_.finished.back(), "0 3 lev 100 - reason 1");
}

// Messages that match no transfer, or come in the wrong order, never make
// or damage one.
TEST_F(TransferTest, UnsolicitedAndOutOfOrderMessages) {
    EXPECT_EQ(transfer_on_begin(&t_, 7, 10, "lev"), ERR_NOT_FOUND);
    EXPECT_EQ(data(7, "x"), ERR_GENERAL);
    EXPECT_EQ(transfer_on_fail(&t_, 7, 1), 0);
    EXPECT_EQ(transfer_on_abort(&t_, 7, 1), 0);
    EXPECT_EQ(transfer_incoming_count(t_), 0u);
    EXPECT_EQ(transfer_outgoing_count(t_), 0u);

    // Data before xbeg fails the download.
    const int32_t early = request("early");
    EXPECT_EQ(data(early, "x"), ERR_NAME);
    EXPECT_EQ(r_.finished, (Lines{"0 3 early 0 -"}));

    // A second xbeg is refused; the first one's buffer and size stand.
    const int32_t id = request("lev");
    ASSERT_EQ(transfer_on_begin(&t_, uint16_t(id), 3, "lev"), 0);
    EXPECT_EQ(transfer_on_begin(&t_, uint16_t(id), 4000000, "other"), ERR_NAME);
    EXPECT_EQ(data(id, "abc"), 0);
    EXPECT_EQ(r_.finished.back(), "0 2 lev 3 abc");
    EXPECT_EQ(take_sent(), (Lines{"xreq 0 0 0 early", "xreq 0 0 0 lev"}));
}

TEST_F(TransferTest, UploadGoesOutInChunksWithoutCloggingTheSendBuffer) {
    r_.file = std::string(10000, 'u');
    EXPECT_EQ(transfer_on_request(&t_, 42, TRANSFER_SERVER_LEVEL, 0, "mylev"), 0);
    EXPECT_EQ(r_.opened, (Lines{"2 mylev"}));
    EXPECT_EQ(take_sent(), (Lines{"xbeg 42 10000 mylev"}));

    r_.pending = 8193;  // the send buffer is busy: nothing moves
    EXPECT_EQ(transfer_pump(&t_), 0);
    EXPECT_TRUE(take_sent().empty());
    r_.pending = 0;
    r_.refuse_data = true;  // a chunk that cannot be queued waits
    EXPECT_EQ(transfer_pump(&t_), 0);
    r_.refuse_data = false;
    // Two chunks fit under the 8192-byte mark; the third waits for the flush.
    EXPECT_EQ(transfer_pump(&t_), 0);
    EXPECT_EQ(take_sent(), (Lines{"xdata 42 4096", "xdata 42 4096"}));
    EXPECT_EQ(transfer_outgoing_count(t_), 1u);
    r_.pending = 0;
    EXPECT_EQ(transfer_pump(&t_), 0);
    EXPECT_EQ(take_sent(), (Lines{"xdata 42 1808"}));
    EXPECT_EQ(transfer_outgoing_count(t_), 0u);
    EXPECT_TRUE(r_.console.empty());

    // An empty file still sends its one (empty) chunk.
    r_.file.clear();
    EXPECT_EQ(transfer_on_request(&t_, 43, TRANSFER_SERVER_OFFLINE, 0, "empty"), 0);
    EXPECT_EQ(transfer_pump(&t_), 0);
    EXPECT_EQ(take_sent(), (Lines{"xbeg 43 0 empty", "xdata 43 0"}));
}

TEST_F(TransferTest, AbortsFromEitherSide) {
    // The server refuses our upload.
    r_.file = std::string(9000, 'u');
    ASSERT_EQ(transfer_on_request(&t_, 5, TRANSFER_SERVER_LEVEL, 0, "up"), 0);
    EXPECT_EQ(transfer_on_abort(&t_, 5, TRANSFER_REASON_SIZE), 0);
    EXPECT_EQ(transfer_outgoing_count(t_), 0u);
    EXPECT_EQ(r_.console, (Lines{"!Failed to send file to server: \"up\""}));
    EXPECT_EQ(transfer_pump(&t_), 0);
    EXPECT_EQ(take_sent(), (Lines{"xbeg 5 9000 up"}));

    // We refuse the server's download (covered for sizes above); the
    // connection dropping cancels both directions.
    r_.console.clear();
    request("down");
    ASSERT_EQ(transfer_on_request(&t_, 6, TRANSFER_SERVER_LEVEL, 0, "up2"), 0);
    transfers_cancel_all(&t_);
    EXPECT_EQ(r_.finished, (Lines{"0 4 down 0 -"}));
    EXPECT_EQ(r_.console, (Lines{"!Failed to send file to server: \"up2\""}));
    EXPECT_EQ(transfer_incoming_count(t_) + transfer_outgoing_count(t_), 0u);
}

// Every refused upload request gets its reason, and a name that is not a
// level name is never handed to the file side.
TEST_F(TransferTest, UploadRequestRefusals) {
    struct Case {
        uint8_t type;
        const char* name;
        uint8_t open_reason;
        const char* answer;
        bool opened;
        const char* message;
    };
    const Case cases[] = {
        {4, "lev", 0, "xfail 1 2", false, "Failed to process transfer request"},
        {9, "lev", 0, "xfail 1 2", false, "Failed to process transfer request"},
        {2, "../lev", 0, "xfail 1 3", false, nullptr},
        {2, "..", 0, "xfail 1 3", false, nullptr},
        {2, "a/b", 0, "xfail 1 3", false, nullptr},
        {2, "a\\b", 0, "xfail 1 3", false, nullptr},
        {3, "/etc/passwd", 0, "xfail 1 3", false, nullptr},
        {0, "C:lev", 0, "xfail 1 3", false, nullptr},
        {0, "", 0, "xfail 1 3", false, nullptr},
        {1, "sixteen_chars_xx", 0, "xfail 1 3", false, nullptr},
        {1, "lev.lev", 0, "xfail 1 3", false, nullptr},
        {2, "missing", TRANSFER_REASON_READ, "xfail 1 3", true, nullptr},
    };
    for (const Case& c : cases) {
        r_.opened.clear();
        r_.console.clear();
        r_.open_reason = c.open_reason;
        EXPECT_GT(transfer_on_request(&t_, 1, c.type, 0, c.name), 0) << c.name;
        EXPECT_EQ(take_sent(), (Lines{c.answer})) << c.name;
        EXPECT_EQ(!r_.opened.empty(), c.opened) << c.name;
        EXPECT_EQ(r_.console, c.message ? Lines{c.message} : Lines{}) << c.name;
        EXPECT_EQ(transfer_outgoing_count(t_), 0u);
    }

    // An id already uploading, and more uploads than the client holds at once.
    r_.open_reason = 0;
    ASSERT_EQ(transfer_on_request(&t_, 1, 2, 0, "lev"), 0);
    take_sent();
    EXPECT_EQ(transfer_on_request(&t_, 1, 2, 0, "lev"), ERR_NOT_FOUND);
    EXPECT_EQ(take_sent(), (Lines{"xfail 1 1"}));
    for (uint16_t id = 2; id <= TRANSFER_MAX_UPLOADS; ++id) ASSERT_EQ(transfer_on_request(&t_, id, 2, 0, "lev"), 0);
    take_sent();
    EXPECT_GT(transfer_on_request(&t_, 100, 2, 0, "lev"), 0);
    EXPECT_EQ(take_sent(), (Lines{"xfail 100 1"}));
    EXPECT_EQ(r_.console.back(), "Failed to start transfer");
}

TEST_F(TransferTest, IdsAreReusedOldestFirstAndGuarded) {
    const int32_t a = request("a"), b = request("b"), c = request("c");
    EXPECT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{0, 1, 2}));
    transfer_on_fail(&t_, uint16_t(b), 3);
    transfer_on_fail(&t_, uint16_t(a), 3);
    // The id released by a finished download is the next one handed out.
    EXPECT_EQ(request("d"), 1);
    EXPECT_EQ(request("e"), 0);
    EXPECT_EQ(request("f"), 3);
    EXPECT_EQ(transfer_id_release(&t_, 99), ERR_NAME);  // never handed out
    EXPECT_EQ(transfer_id_release(&t_, -1), ERR_NAME);
    transfer_on_fail(&t_, 3, 3);
    EXPECT_EQ(transfer_id_release(&t_, 3), ERR_NAME);  // already released

    // A request whose send fails keeps nothing and gives its id back.
    r_.refuse_request = true;
    auto* attachment = new std::string("mine");
    EXPECT_EQ(transfer_request(&t_, TRANSFER_LEVEL, 0, "x", attachment), ERR_CAPACITY);
    delete attachment;  // still the caller's
    r_.refuse_request = false;
    EXPECT_EQ(request("g"), 3);

    // Past 65535 requests fail with 7.
    t_.next_id = TRANSFER_MAX_ID + 1;
    int32_t id = -1;
    EXPECT_EQ(transfer_request(&t_, TRANSFER_LEVEL, 0, "x", nullptr, &id), ERR_CAPACITY);
    EXPECT_EQ(t_.next_id, TRANSFER_MAX_ID + 2);
    EXPECT_EQ(t_.free_ids.size(), 1);  // handed back, never reused wrongly
}

}  // namespace
