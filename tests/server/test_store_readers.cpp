// The server with readers of the database beside its writer: logins and
// joins read on connections of their own, the writes stay on the writer in
// order, and what the writer committed is what the readers read next.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.h"

namespace {

bool is_time(const Received& r, uint8_t type) { return r.code == MSG_STIME && r.m.stime.type == type; }

class StoreReadersTest : public ServerTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Postgres) {
            db_pg_ = std::make_unique<TestDb>(Backend::Postgres);
            ASSERT_TRUE(db_pg_->ok());
            url_ = db_pg_->url;
        }
        store_readers_ = 3;
        ServerTest::SetUp();
    }
    std::unique_ptr<TestDb> db_pg_;
};

TEST_P(StoreReadersTest, NewAccountsLoginsAndTimesAgreeBetweenWriterAndReaders) {
    start(true);
    // Many first logins at once: looked up on the readers, made on the writer.
    std::vector<std::unique_ptr<WireClient>> newcomers;
    for (int i = 0; i < 12; ++i) {
        newcomers.push_back(connect_raw());
        newcomers.back()->login(("new" + std::to_string(i)).c_str(), "secret");
    }
    for (auto& c : newcomers) EXPECT_GE(c->wait_notice("server", "Welcome"), 0);
    // The readers see the accounts the writer committed.
    auto wrong = connect_raw();
    wrong->login("new3", "other");
    EXPECT_GE(wrong->wait_notice("server", "Login failed: incorrect password"), 0);
    newcomers[5].reset();
    auto back = connect_raw();
    back->login("new5", "secret");
    EXPECT_GE(back->wait_notice("server", "Welcome"), 0);

    // A stored time is in the tables a later join reads.
    RideBlocks ride = proof_ride(1);
    auto ann = connect_as("ann");
    send_join(ann.get(), ride.level);
    ASSERT_GE(ann->wait_for([](const Received& r) { return r.code == MSG_SJOIN && r.m.sjoin.level[0]; }), 0);
    send_ride(ann.get(), ride);
    int own = ann->wait_for([](const Received& r) { return is_time(r, 1); });
    ASSERT_GE(own, 0);
    int64_t replay = ann->got[size_t(own)].m.stime.replay_id;
    auto cid = connect_as("cid");
    send_join(cid.get(), ride.level);
    int best = cid->wait_for([](const Received& r) { return is_time(r, 0); });
    ASSERT_GE(best, 0);
    EXPECT_EQ(cid->got[size_t(best)].m.stime.replay_id, replay);
    EXPECT_EQ(cid->got[size_t(best)].m.stime.time, ride.frames);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreReadersTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const ::testing::TestParamInfo<Backend>& i) { return backend_name(i.param); });

// Wakes a stopped backend whatever the test's outcome.
struct Thaw {
    int pid;
    ~Thaw() {
        if (pid > 0) kill(pid, SIGCONT);
    }
};

class StoreReadersPgTest : public ServerTest {
protected:
    void SetUp() override {
        db_pg_ = std::make_unique<TestDb>(Backend::Postgres);
        ASSERT_TRUE(db_pg_->ok());
        url_ = db_pg_->url;
        store_readers_ = 2;
        ServerTest::SetUp();
    }
    // The writer's backend: the oldest connection to the test's database
    // (the fixture's store, opened before the server's readers).
    int writer_pid() {
        PGconn* c = PQconnectdb(url_.c_str());
        int pid = 0;
        if (PQstatus(c) == CONNECTION_OK) {
            PGresult* r = PQexec(c,
                                 "SELECT pid FROM pg_stat_activity WHERE datname = current_database()"
                                 " AND pid <> pg_backend_pid() AND backend_type = 'client backend'"
                                 " ORDER BY backend_start LIMIT 1");
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) pid = std::atoi(PQgetvalue(r, 0, 0));
            PQclear(r);
        }
        PQfinish(c);
        return pid;
    }
    std::unique_ptr<TestDb> db_pg_;
};

// A finish whose commit the database holds up does not hold up a login.
TEST_F(StoreReadersPgTest, ALoginDoesNotWaitBehindAWriteTheDatabaseHolds) {
    RideBlocks ride = proof_ride(1);
    auto ann = connect_as("ann");
    send_join(ann.get(), ride.level);
    ASSERT_GE(ann->wait_for([](const Received& r) { return r.code == MSG_SJOIN && r.m.sjoin.level[0]; }), 0);
    ann->pump(200);
    int pid = writer_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    Thaw thaw{pid};
    size_t mark = ann->got.size();
    send_ride(ann.get(), ride);
    auto cid = connect_raw();
    cid->login("cid", "pw");
    EXPECT_GE(cid->wait_notice("server", "Welcome"), 0) << "the login waited for the writer";
    EXPECT_LT(ann->wait_for([](const Received& r) { return is_time(r, 1); }, 0, mark), 0)
        << "a time told before its commit";
    kill(pid, SIGCONT);
    thaw.pid = 0;
    int own = ann->wait_for([](const Received& r) { return is_time(r, 1); }, WireClient::kHangMs, mark);
    ASSERT_GE(own, 0);
    EXPECT_EQ(ann->got[size_t(own)].m.stime.time, ride.frames);
}

// The database stops and starts again: the readers' connections are gone
// meanwhile, and logins work again without a restart of the server.
class StoreReadersOutageTest : public ServerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(cluster_.start());
        url_ = cluster_.url;
        store_readers_ = 2;
        ServerTest::SetUp();
    }
    PrivateCluster cluster_;
};

TEST_F(StoreReadersOutageTest, ReadersConnectAgainWhenTheDatabaseIsBack) {
    auto ann = connect_as("ann");
    ASSERT_TRUE(cluster_.halt());
    auto bob = connect_raw();
    bob->login("bob", "pw");
    EXPECT_GE(bob->wait_notice("server", "Login failed: the server cannot reach its database"), 0);
    ASSERT_TRUE(cluster_.resume());
    // The first logins after the restart may still find the database away
    // (the server learns of its return on its next try): a few tries.
    bool welcome = false;
    for (int i = 0; i < 40 && !welcome; ++i) {
        auto cid = connect_raw();
        cid->login("cid", "pw");
        int at = cid->wait_for([](const Received& r) {
            return r.code == MSG_SCHAT && std::strcmp(r.m.schat.channel, "server") == 0 &&
                   (std::strstr(r.m.schat.text, "Welcome") || std::strstr(r.m.schat.text, "Login failed"));
        });
        ASSERT_GE(at, 0);
        welcome = std::string(cid->got[size_t(at)].m.schat.text).rfind("Welcome", 0) == 0;
        if (!welcome) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_TRUE(welcome) << "logins failed after the database was back";
}

}  // namespace
