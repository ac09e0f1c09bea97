// The server against a PostgreSQL database that goes away: stopped and
// started again (a crash or a restart of the database server), or frozen
// (a backend that stops answering). The players' runs are kept and stored
// once the database is back, the server connects again by itself, and the
// relays never wait for the database.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>

#include <filesystem>

#include "base/strings.h"
#include "server/journal.h"
#include "server_fixture.h"

namespace {

bool is_personal_time(const Received& r) { return r.code == MSG_STIME && r.m.stime.type == 1; }

// A second connection for the test's own looks at the database: the
// fixture's store is the server's.
struct Look {
    Store store;
    explicit Look(const std::string& url) { EXPECT_EQ(store_open(&store, url.c_str(), nullptr), 0); }
    ~Look() {
        if (store.ops) store_close(&store);
    }
    size_t best(const LevelRef& level) {
        std::vector<StoreTime> t;
        EXPECT_EQ(store.ops->best_times(store.db, level, 10, &t), 0);
        return t.size();
    }
};

class OutageTest : public ServerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(cluster_.start());
        url_ = cluster_.url;
        ServerTest::SetUp();
    }
    bool journal_exists() const { return std::filesystem::exists(journal_path(options_.data_dir)); }
    PrivateCluster cluster_;
};

// The database stops (as in a crash) while a player rides, and starts again.
TEST_F(OutageTest, ARunFinishedWhileTheDatabaseIsDownIsKeptAndStoredWhenItIsBack) {
    struct Case {
        const char* what;
        bool restart;  // the server is restarted before the database is back
    };
    const Case cases[] = {{"the server serves on", false}, {"the server restarts", true}};
    RideBlocks ride = proof_ride(1);
    size_t stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ann = connect_as("ann");
        send_join(ann.get(), ride.level);
        ASSERT_GE(ann->wait_for([](const Received& r) { return r.code == MSG_SJOIN && r.m.sjoin.level[0]; }), 0);
        ASSERT_TRUE(cluster_.halt());
        size_t mark = ann->got.size();
        send_ride(ann.get(), ride);
        EXPECT_GE(ann->wait_notice("server", "Time kept, will be stored when the database is back", WireClient::kHangMs), 0);
        EXPECT_TRUE(journal_exists());
        // Meanwhile a login cannot be checked, and says why.
        auto cid = connect_raw();
        cid->login("cid", "pw");
        EXPECT_GE(cid->wait_notice("server", "Login failed: the server cannot reach its database", WireClient::kHangMs), 0);
        if (c.restart) {
            ann.reset();
            stop();
        }
        ASSERT_TRUE(cluster_.resume());
        if (c.restart) {
            restart();
        } else {
            // The rider hears of the time once it is committed.
            int at = ann->wait_for(is_personal_time, 20000, mark);
            ASSERT_GE(at, 0);
            EXPECT_EQ(ann->got[size_t(at)].m.stime.time, ride.frames);
        }
        ++stored;
        // The server is connected again: logins work without a restart.
        for (int i = 0; i < 200 && journal_exists(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(journal_exists()) << "the kept run was committed";
        auto bob = connect_raw();
        bob->login("bob", "pw");
        EXPECT_GE(bob->wait_notice("server", "Welcome", 20000), 0);
        Look look(url_);
        std::vector<StoreTime> mine;
        ASSERT_EQ(look.store.ops->personal_times(look.store.db, ride.level, 1, 10, &mine), 0);
        EXPECT_EQ(mine.size(), stored);
    }
}

// Wakes a stopped backend whatever the test's outcome.
struct Thaw {
    int pid;
    ~Thaw() {
        if (pid > 0) kill(pid, SIGCONT);
    }
};

// One backend of the server's stops answering (SIGSTOP): the server's
// database work waits for it, its relays and chat do not.
class OutageFrozenTest : public ServerTest {
protected:
    void SetUp() override {
        db_pg_ = std::make_unique<TestDb>(Backend::Postgres);
        ASSERT_TRUE(db_pg_->ok());
        url_ = db_pg_->url;
        ServerTest::SetUp();
    }
    // The server's backend: the one connection to the test's database
    // other than the look's own.
    int backend_pid() {
        PGconn* c = PQconnectdb(url_.c_str());
        int pid = 0;
        if (PQstatus(c) == CONNECTION_OK) {
            PGresult* r = PQexec(c,
                                 "SELECT pid FROM pg_stat_activity WHERE datname = current_database()"
                                 " AND pid <> pg_backend_pid() AND backend_type = 'client backend'");
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) pid = std::atoi(PQgetvalue(r, 0, 0));
            PQclear(r);
        }
        PQfinish(c);
        return pid;
    }
    std::unique_ptr<TestDb> db_pg_;
};

TEST_F(OutageFrozenTest, RelaysGoOnWhileTheDatabaseDoesNotAnswer) {
    RideBlocks ride = proof_ride(1);
    auto ann = connect_as("ann");
    auto bob = connect_as("bob");
    send_join(bob.get(), ride.level);
    send_join(ann.get(), ride.level);
    // Both joins' times tables have been read before the freeze.
    for (WireClient* w : {ann.get(), bob.get()})
        ASSERT_GE(w->wait_for([](const Received& r) { return r.code == MSG_SJOIN && r.m.sjoin.level[0]; }), 0);
    ann->pump(200);
    bob->pump(200);
    int pid = backend_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    Thaw thaw{pid};
    // Database work that cannot finish: the name of kuski 2.
    MsgCSet ask{};
    ask.kind = 6;
    ask.value = 2;
    ann->send(MSG_CSET, &ask);
    ann->pump(100);
    // A run relayed and a private line answered meanwhile.
    size_t mark = bob->got.size();
    MsgCBeg beg{};
    ann->send(MSG_CBEG, &beg);
    for (size_t i = 0; i < 3; ++i) send_block(ann.get(), ride.blocks[i]);
    EXPECT_GE(bob->wait_for([](const Received& r) { return r.code == MSG_SINP; }, WireClient::kHangMs, mark), 0)
        << "a relay waited for the database";
    MsgCChat line{};
    copy_bounded(line.channel, "bob");
    copy_bounded(line.text, "still here");
    ann->send(MSG_CCHAT, &line);
    EXPECT_GE(bob->wait_notice("bob", "still here", WireClient::kHangMs), 0);
    EXPECT_LT(ann->wait_for([](const Received& r) { return r.code == MSG_SKUSKI; }, 0), 0);
    kill(pid, SIGCONT);
    thaw.pid = 0;
    // Once the backend answers, so does the server.
    int at = ann->wait_for([](const Received& r) { return r.code == MSG_SKUSKI; }, WireClient::kHangMs);
    ASSERT_GE(at, 0);
    EXPECT_STREQ(ann->got[size_t(at)].m.skuski.name, "bob");
}

}  // namespace
