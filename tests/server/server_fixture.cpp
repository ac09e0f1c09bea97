/*
 * Runs a real server on its own thread inside the test process and talks to it through wire
 * clients. SetUp prepares the working directory, resources, store and accounts, then start() fills
 * in the options and restart() opens the loop and launches the thread. The store outlives each
 * server, so a restarted one sees the same data. The free functions at the end build input and
 * send it as messages.
 */
#include "server_fixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "base/resources.h"
#include "base/strings.h"
#include "server/password.h"
#include "server/user_cmd.h"
#include "sim/input_block.h"
#include "sim/internal_levels.h"
#include "sim/rec_file.h"
#include "sim/replay.h"

void ServerTest::SetUp() {
    ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
    ASSERT_EQ(chdir(VURIX_RUN_DIR), 0);
    ASSERT_EQ(resources_start(), 0);
    internal_level_identities_set(internal_level_table_builtin());
    ASSERT_EQ(password_start(), 0);
    data_ = std::make_unique<ScratchDir>();
    // With no URL set beforehand the fixture makes its own SQLite database; db_ must then live
    // until the store is closed.
    if (url_.empty()) {
        db_ = std::make_unique<TestDb>(Backend::Sqlite);
        ASSERT_TRUE(db_->ok());
        url_ = db_->url;
    }
    ASSERT_EQ(store_open(&store_, url_.c_str(), nullptr), 0);
    add_test_accounts(&store_);
    // A failed ASSERT in add_test_accounts returns only from that function, so the failure has to
    // be checked here before a server is started.
    if (HasFatalFailure()) return;
    start();
}

void ServerTest::start(bool open_registration) {
    stop();
    // Options start from their defaults each time, so changes made for an earlier server do not
    // carry over. The after_pass_ hook is not part of them and stays.
    options_ = ServerOptions{};
    options_.host = "127.0.0.1";
    // Port 0 lets the system choose a free port; clients read the real one from loop_->port.
    options_.port = 0;
    options_.data_dir = data_->path.string();
    options_.open_registration = open_registration;
    options_.password_cost = PasswordCost::Minimum;
    options_.store_readers = store_readers_;
    if (store_readers_) {
        options_.db_url = url_;
        options_.cluster = false;  // the one server of this database, as without readers
    }
    options_.run_ahead_steps = 500 * 3600;
    // The recorded rides were ridden with seed 0.
    options_.seeds = {0};
    restart();
}

void ServerTest::restart() {
    stop();
    loop_ = std::make_unique<ServerLoop>();
    ASSERT_EQ(server_open(loop_.get(), options_, &store_, false), 0);
    // The hooks are set before the thread exists, so the loop never runs while they are being
    // written.
    loop_->after_pass = after_pass_;
    loop_->after_pass_user = after_pass_user_;
    thread_ = std::thread([this] { run_result_ = server_run(loop_.get()); });
    running_ = true;
}

void ServerTest::restart_lagging(void (*pass)(void*, const World*), void* user) {
    stop();
    // Replaces the 1,800,000 steps from start() and keeps the other options.
    options_.run_ahead_steps = 256;
    after_pass_ = pass;
    after_pass_user_ = user;
    restart();
}

// The order matters: the flag ends the loop, the join makes run_result_ ready to read, and only
// then may the loop be closed and destroyed. Calling it with no server running does nothing, so
// start(), restart() and TearDown() can all begin with it.
void ServerTest::stop() {
    if (!running_) return;
    loop_->stop = true;
    thread_.join();
    EXPECT_EQ(run_result_, ERR_OK) << "the server's loop ended with a failure";
    server_close(loop_.get());
    loop_.reset();
    running_ = false;
}

void ServerTest::TearDown() {
    stop();
    // ops is null when SetUp failed before opening the store. The store is closed before the
    // database and directory beneath it go.
    if (store_.ops) store_close(&store_);
    db_.reset();
    data_.reset();
    internal_level_identities_set({});
    resources_stop();
    EXPECT_EQ(chdir(saved_cwd_), 0);
}

std::unique_ptr<WireClient> ServerTest::connect_raw(int rcvbuf) {
    auto c = std::make_unique<WireClient>();
    EXPECT_TRUE(c->connect_to(loop_->port, rcvbuf));
    return c;
}

std::unique_ptr<WireClient> ServerTest::connect_as(const char* user, const char* password) {
    auto c = connect_raw();
    c->login(user, password);
    int at = c->wait_for([&](const Received& r) {
        // Names are compared without regard to case, so the server may answer with its own
        // spelling.
        return r.code == MSG_SUSER && compare_nocase(r.m.suser.name, user) == 0;
    });
    EXPECT_GE(at, 0) << user << " did not log in";
    // The login's own messages have arrived once the welcome has.
    EXPECT_GE(c->wait_notice("server", "Welcome"), 0);
    return c;
}

void add_test_accounts(Store* store) {
    struct Account {
        const char* name;
        const char* team;
        bool admin;
    };
    for (const Account& a : {Account{"ann", "Red", true}, Account{"bob", "Red", false}, Account{"cid", "", false}}) {
        StoreUser u;
        copy_bounded(u.name, a.name);
        copy_bounded(u.team, a.team);
        u.admin = a.admin;
        // The stored hash is made from client_hash("pw"), not from the plain password.
        ASSERT_EQ(password_hash(u.password, sizeof u.password, client_hash("pw").c_str(), PasswordCost::Minimum), 0);
        ASSERT_EQ(store->ops->user_add(store->db, &u), 0);
    }
}

int free_low_port() {
    // Seeding with the process id sends test programs running side by side through different
    // ports, and the static generator moves on with each call.
    static std::mt19937 random(static_cast<unsigned>(getpid()));
    for (;;) {
        // Gives 20000 to 31999, below the range Linux by default draws automatic ports from.
        int port = 20000 + static_cast<int>(random() % 12000);
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (free) return port;
    }
}

RideBlocks proof_ride(int n) {
    RideBlocks ride;
    char path[64];
    // For n = 7 this is rec/QWQUU007.rec, relative to the run directory that SetUp enters.
    std::snprintf(path, sizeof path, "rec/QWQUU0%02d.rec", n);
    EXPECT_EQ(ride_blocks_load(path, &ride), ERR_OK) << path << " does not load or has a malformed block";
    return ride;
}

// Encodes n equal frames; prev is the frame the encoder takes as coming before them. The buffer
// starts at the largest block size and is cut to the bytes used.
std::vector<uint8_t> steady_block(uint8_t keys, size_t n, InputFrame prev) {
    std::vector<InputFrame> frames(n, InputFrame{keys, 0});
    std::vector<uint8_t> out(INPUT_BLOCK_MAX_BYTES);
    out.resize(input_block_encode(prev, frames.data(), n, out.data()));
    return out;
}

void send_join(WireClient* c, const LevelRef& level) {
    MsgCJoin j{};
    // One byte less than NET_LEVEL_NAME is copied, and the zeroed message supplies the end of the
    // name.
    std::memcpy(j.level, level.name, NET_LEVEL_NAME - 1);
    j.identity = static_cast<int32_t>(level.identity);
    c->send(MSG_CJOIN, &j);
}

void send_block(WireClient* c, const std::vector<uint8_t>& block) {
    MsgCInp m{};
    m.block.size = static_cast<uint16_t>(block.size());
    std::memcpy(m.block.bytes, block.data(), block.size());
    c->send(MSG_CINP, &m);
}

// Sends start, blocks and finish in that order without waiting for replies, so the server may
// receive the whole ride at once.
void send_ride(WireClient* c, const RideBlocks& ride, uint8_t end_state, uint8_t start_flags) {
    MsgCBeg beg{};
    beg.flags = start_flags;
    c->send(MSG_CBEG, &beg);
    for (const auto& b : ride.blocks) send_block(c, b);
    MsgCFin fin{};
    fin.end_state = end_state;
    c->send(MSG_CFIN, &fin);
}
