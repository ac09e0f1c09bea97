// The vurix-server program itself: accounts made with its user commands,
// SIGTERM, kill -9 in the middle of finished runs, and two server processes
// sharing one PostgreSQL database.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/resources.h"
#include "sim/internal_levels.h"
#include "server_fixture.h"
#include "test_db.h"
#include "wire_client.h"

namespace {

// Binds to port 0 on the loopback address, which lets the kernel pick an unused port, then reads
// the choice back with getsockname. The socket is closed before returning, so the port is free for
// the program the caller starts.
int free_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Runs vurix-server with args; input goes to its standard input.
pid_t spawn(const std::vector<std::string>& args, const std::string& input = "", bool quiet = true) {
    // Carries `input` to the child's standard input: the child reads from end 0, the parent writes
    // to end 1.
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[0], 0);
        // The child must drop its own copy of the write end; while it held one, its standard input
        // would never reach end of file.
        close(pipe_fds[1]);
        if (quiet) {
            FILE* null = std::fopen("/dev/null", "w");
            if (null) dup2(fileno(null), 2);
        }
        std::vector<char*> argv;
        std::string exe = VURIX_RUN_DIR "/vurix-server";
        argv.push_back(exe.data());
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers or
        // flushing the stdio buffers copied from the test process, and wait_exit then reports 127.
        _exit(127);
    }
    close(pipe_fds[0]);
    if (!input.empty() && write(pipe_fds[1], input.data(), input.size()) < 0) {
    }
    // Closing the last write end gives the child end of file after the input, or at once when the
    // input is empty.
    close(pipe_fds[1]);
    return pid;
}

// Reaps the child and folds both ways of ending into one number: an exit gives its own code, a
// signal gives 128 plus its number. A death by SIGKILL (9) reads 137, so a crash never passes for
// exit code 0.
int wait_exit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Owns one server child. A pid above 0 means a process still to be killed and reaped, which the
// destructor does even when a test stops at a failed assertion. A test that reaps the server
// itself must set pid back to -1, or the destructor would signal a number the system may have
// given to another process.
struct ServerProcess {
    pid_t pid = -1;
    int port = 0;
    bool start(const std::string& data, const std::string& db, std::vector<std::string> more = {}) {
        // Passing any extra option also changes where the port comes from.
        port = more.empty() ? free_port() : free_low_port();
        // The recorded rides were ridden with seed 0.
        std::vector<std::string> args = {"--listen", "127.0.0.1:" + std::to_string(port), "--data", data, "--db", db,
                                         "--seed", "0"};
        args.insert(args.end(), more.begin(), more.end());
        pid = spawn(args);
        // Ready means that the port accepts a connection. Up to 200 tries with 25 ms between them
        // allow about 5 seconds of waiting; after a false return pid is still set, so the
        // destructor cleans up.
        for (int i = 0; i < 200; ++i) {
            WireClient probe;
            if (probe.connect_to(port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Returns once the welcome has come, so whatever the caller sends next comes from a logged-in
// player. The password is the one add_users gives to each account.
std::unique_ptr<WireClient> login(int port, const char* user) {
    auto c = std::make_unique<WireClient>();
    EXPECT_TRUE(c->connect_to(port));
    c->login(user, "pw");
    EXPECT_GE(c->wait_notice("server", "Welcome", WireClient::kHangMs), 0) << user;
    return c;
}

// Rides a proof replay at a pace the server accepts from a real client:
// what fits in its allowance ahead of real time at once, the rest after a
// pause.
void ride(WireClient* c, const RideBlocks& r) {
    send_join(c, r.level);
    MsgCBeg beg{};
    c->send(MSG_CBEG, &beg);
    // The cap keeps the first loop inside a short ride: 25 blocks go as 18 and then 7, while 10
    // blocks all go before the pause and none after it.
    size_t early = std::min<size_t>(r.blocks.size(), 18);
    for (size_t i = 0; i < early; ++i) send_block(c, r.blocks[i]);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    for (size_t i = early; i < r.blocks.size(); ++i) send_block(c, r.blocks[i]);
    MsgCFin fin{};
    fin.end_state = 2;
    // No answer is awaited here; the caller looks for the resulting time among the client's
    // messages.
    c->send(MSG_CFIN, &fin);
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir(VURIX_RUN_DIR), 0);
        internal_level_identities_set(internal_level_table_builtin());
        ride_ = proof_ride(1);
    }
    void TearDown() override {
        // The level identities are set for the whole process, so they are cleared again for the
        // tests that follow.
        internal_level_identities_set({});
        EXPECT_EQ(chdir(cwd_), 0);
    }
    // Makes each account with a separate run of the server program, which reads the password from
    // standard input. Each run is waited for, so the accounts are in the database before a server
    // is started on it.
    void add_users(const std::string& data, const std::string& db) {
        for (const char* name : {"ann", "bob", "cid"})
            ASSERT_EQ(wait_exit(spawn({"--data", data, "--db", db, "user", "add", name}, "pw\n")), 0) << name;
    }
    char cwd_[1024] = {};
    RideBlocks ride_;
};

// The help goes to standard output (an operator pipes it to a pager); a
// mistake gets the usage on standard error and exit code 2.
TEST(ServerProgram, HelpIsPrintedOnStandardOutputAndExitsZero) {
    struct Case {
        // Goes through the shell, which splits it at spaces: "--seed 128" arrives as two
        // arguments. 128 is one past the highest seed, 127.
        const char* args;
        int code;
        const char* on_stdout;  // null: nothing
    };
    const Case cases[] = {
        {"--help", 0, "usage: vurix-server"},
        {"-h", 0, "--open-registration"},
        {"--no-such-option", 2, nullptr},
        {"--seed 128", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Standard error is thrown away, so the text read below is standard output alone.
        std::string command = std::string(VURIX_RUN_DIR "/vurix-server ") + c.args + " 2>/dev/null";
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char chunk[512];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
        int status = pclose(out);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code);
        if (c.on_stdout) EXPECT_NE(text.find(c.on_stdout), std::string::npos) << text;
        else EXPECT_TRUE(text.empty()) << text;
    }
}

// A run of the bots too short to measure says so instead of printing zeros
// or a negative CPU share.
TEST_F(ProcessTest, BotsSayWhenTheRunWasTooShortToMeasure) {
    // Standard error is merged in, so the checks below cover both streams.
    std::string command = std::string(VURIX_RUN_DIR "/vurix-bots --clients 2 --seconds 1 --levels 1 --port ") +
                          std::to_string(free_port()) + " --spawn " VURIX_RUN_DIR "/vurix-server 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char chunk[512];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
    pclose(out);
    EXPECT_NE(text.find("relay latency     no samples: the run was too short"), std::string::npos) << text;
    EXPECT_NE(text.find("CPU not measured: the run was too short"), std::string::npos) << text;
    // Matches a hyphen directly before a digit anywhere in the output, not just in the CPU line.
    EXPECT_FALSE(std::regex_search(text, std::regex("-[0-9]"))) << "a negative figure: " << text;
}

TEST_F(ProcessTest, SigtermTellsTheClientsAndExitsZero) {
    ScratchDir data;
    add_users(data.path.string(), "sqlite:");
    ServerProcess server;
    ASSERT_TRUE(server.start(data.path.string(), "sqlite:"));
    auto ann = login(server.port, "ann");
    ASSERT_EQ(kill(server.pid, SIGTERM), 0);
    EXPECT_GE(ann->wait_notice("server", "The server is shutting down"), 0);
    EXPECT_TRUE(ann->wait_closed());
    // A server that died of the signal instead of handling it would give 143 here.
    EXPECT_EQ(wait_exit(server.pid), 0);
    server.pid = -1;
}

TEST_F(ProcessTest, KillNineLosesNoRunWhoseTimeWasSent) {
    ScratchDir data;
    add_users(data.path.string(), "sqlite:");
    std::vector<int64_t> announced;
    {
        ServerProcess server;
        ASSERT_TRUE(server.start(data.path.string(), "sqlite:"));
        std::vector<std::unique_ptr<WireClient>> riders;
        for (const char* name : {"ann", "bob", "cid"}) riders.push_back(login(server.port, name));
        std::vector<std::thread> threads;
        // Each thread gets its own client pointer by value and shares just the ride, which is read
        // and not changed. All are joined before the main thread pumps the same clients.
        for (auto& r : riders) threads.emplace_back([&, c = r.get()] { ride(c, ride_); });
        for (auto& t : threads) t.join();
        // Killed as soon as the first time has reached its driver.
        // The wait only marks a hang: a sanitizer build under the whole
        // suite's load can take many times the usual second to verify.
        bool killed = false;
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!killed && std::chrono::steady_clock::now() < give_up) {
            for (auto& r : riders) {
                r->pump(2);
                for (const Received& m : r->got)
                    if (m.code == MSG_STIME && m.m.stime.type == 1) killed = true;
            }
        }
        ASSERT_TRUE(killed);
        // SIGKILL cannot be caught, so the server gets no chance to write out anything it still
        // held in memory.
        kill(server.pid, SIGKILL);
        waitpid(server.pid, nullptr, 0);
        server.pid = -1;
        // Messages sent before the kill may still be waiting in the sockets. Every replay id that
        // reached a client counts, whatever the type of its time message.
        for (auto& r : riders) {
            r->pump(50);
            for (const Received& m : r->got)
                if (m.code == MSG_STIME) announced.push_back(m.m.stime.replay_id);
        }
    }
    // Without this the loop below would pass with nothing to check.
    ASSERT_FALSE(announced.empty());
    Store store;
    ASSERT_EQ(store_open(&store, "sqlite:", data.path.c_str()), 0);
    for (int64_t id : announced) {
        StoreRun run;
        std::vector<uint8_t> rec;
        EXPECT_EQ(store.ops->replay_get(store.db, id, &run, &rec), 0) << "replay " << id;
        // All three riders rode the same ride, so one expected time fits whichever run the id
        // names.
        EXPECT_EQ(run.time, ride_.frames);
    }
    store_close(&store);
}

TEST_F(ProcessTest, TwoServersOnOnePostgresShareAccountsAndTimes) {
    TestDb db(Backend::Postgres);
    ASSERT_TRUE(db.ok());
    // The servers have separate data directories and the accounts are made with the first one's,
    // so the database is all they share.
    ScratchDir data_a, data_b;
    add_users(data_a.path.string(), db.url);
    ServerProcess a, b;
    ASSERT_TRUE(a.start(data_a.path.string(), db.url));
    ASSERT_TRUE(b.start(data_b.path.string(), db.url));
    auto ann = login(a.port, "ann");
    ride(ann.get(), ride_);
    // Waiting for ann's own time first means her run is stored before bob joins the level on the
    // other server.
    int at = ann->wait_for([](const Received& r) { return r.code == MSG_STIME && r.m.stime.type == 1; }, WireClient::kHangMs);
    ASSERT_GE(at, 0);
    int64_t id = ann->got[size_t(at)].m.stime.replay_id;

    // The account made through the first works on the second, and so does the time.
    auto bob = login(b.port, "bob");
    auto ann_b = login(b.port, "ann");
    send_join(bob.get(), ride_.level);
    int best = bob->wait_for([](const Received& r) { return r.code == MSG_STIME && r.m.stime.type == 0; }, WireClient::kHangMs);
    ASSERT_GE(best, 0);
    // The same replay id shows that this is the very run ridden on the first server, not just an
    // equal time.
    EXPECT_EQ(bob->got[size_t(best)].m.stime.replay_id, id);
    EXPECT_STREQ(bob->got[size_t(best)].m.stime.name, "ann");
    EXPECT_EQ(bob->got[size_t(best)].m.stime.time, ride_.frames);
}

// A server that dies without a word: its players leave the other servers'
// lists once its heartbeat has not been heard for a while.
TEST_F(ProcessTest, AKilledServersPlayersLeaveTheOthersLists) {
    TestDb db(Backend::Postgres);
    ASSERT_TRUE(db.ok());
    ScratchDir data_a, data_b;
    add_users(data_a.path.string(), db.url);
    ServerProcess a, b;
    ASSERT_TRUE(a.start(data_a.path.string(), db.url, {"--cluster", "a"}));
    ASSERT_TRUE(b.start(data_b.path.string(), db.url, {"--cluster", "b"}));
    auto ann = login(a.port, "ann");
    auto bob = login(b.port, "bob");
    // Bob must first be seen on the other server's list, or his removal would prove nothing. The
    // id is kept because the removal message is matched by id.
    int at = ann->wait_for([](const Received& r) { return r.code == MSG_SUSER && std::strcmp(r.m.suser.name, "bob") == 0; },
                           10000);
    ASSERT_GE(at, 0);
    uint16_t bob_id = ann->got[size_t(at)].m.suser.user_id;
    kill(b.pid, SIGKILL);
    waitpid(b.pid, nullptr, 0);
    b.pid = -1;
    EXPECT_GE(ann->wait_for([&](const Received& r) { return r.code == MSG_SUSERDEL && r.m.suserdel.user_id == bob_id; },
                            30000),
              0);
    // a goes on serving.
    auto cid = login(a.port, "cid");
    // The two are ann and cid; a count of 3 would mean that bob was still included.
    EXPECT_GE(cid->wait_notice("server", "2 players online", 0), 0);
}

}  // namespace
