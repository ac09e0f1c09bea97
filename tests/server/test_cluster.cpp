// Several servers on one PostgreSQL database as one world: the news format
// they exchange (and what it refuses), and two server loops in this process,
// each with its own database connections, with real wire clients on each.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <random>

#include "base/resources.h"
#include "base/stream.h"
#include "base/strings.h"
#include "base/writer.h"
#include "server/cluster_codec.h"
#include "server/cluster_state.h"
#include "server/http_online.h"
#include "server/password.h"
#include "server/server.h"
#include "server_fixture.h"
#include "sim/internal_levels.h"
#include "test_db.h"
#include "wire_client.h"

namespace {

// ---- the format -------------------------------------------------------------

ClusterMessage header(uint8_t kind) {
    ClusterMessage m;
    m.kind = kind;
    m.instance = 0x1122334455667788ull;
    m.seq = 0xA1B2C3D4u;
    copy_bounded(m.server, "eu-1");
    return m;
}

std::vector<ClusterMessage> one_of_each_kind() {
    std::vector<ClusterMessage> all;
    all.push_back(header(CLUSTER_BEAT));
    ClusterMessage ask = header(CLUSTER_ASK);
    ask.target = 77;
    all.push_back(ask);
    ClusterMessage on = header(CLUSTER_ONLINE);
    on.player.kuski = 12;
    copy_bounded(on.player.name, "ann");
    copy_bounded(on.player.team, "Red");
    on.player.team_id = 3;
    on.player.admin = true;
    on.player.visibility = 1;
    on.player.login_ms = 1798761600123;
    all.push_back(on);
    ClusterMessage off = header(CLUSTER_OFFLINE);
    off.player.kuski = 12;
    all.push_back(off);
    ClusterMessage chat = header(CLUSTER_CHAT);
    copy_bounded(chat.sender, "bob");
    std::string text(255, 'x');
    text[0] = '\xE9';  // Windows-1252 travels as it is
    copy_bounded(chat.text, text.c_str());
    all.push_back(chat);
    ClusterMessage t = header(CLUSTER_TIME);
    t.time.run.replay_id = 1234567890123;
    t.time.run.kuski = 12;
    t.time.run.battle = 99;
    t.time.run.level = level_ref_make("hill", 0xDEADBEEF);
    t.time.run.time = 4321;
    t.time.run.date = 535000000;
    t.time.run.public_state = REPLAY_PUBLIC;
    t.time.run.finished = true;
    copy_bounded(t.time.name, "ann");
    t.time.team_id = 3;
    t.new_best = true;
    t.visibility = 2;
    all.push_back(t);
    all.push_back(header(CLUSTER_BYE));
    for (uint8_t kind : {uint8_t(CLUSTER_BATTLE_BEGIN), uint8_t(CLUSTER_BATTLE_END)}) {
        ClusterMessage b = header(kind);
        b.battle.id = 555;
        b.battle.starter_kuski = 12;
        copy_bounded(b.battle.starter, "ann");
        b.battle.level = level_ref_make("hill", 7);
        b.battle.type = 2;
        b.battle.minutes = 60;
        b.battle.flags = 1;
        b.battle.seconds_left = 3600;
        b.battle.aborted = kind == CLUSTER_BATTLE_END;
        all.push_back(b);
    }
    return all;
}

std::vector<uint8_t> unbase64(const std::string& p) {
    std::vector<uint8_t> bin(p.size());
    size_t n = 0;
    EXPECT_EQ(sodium_base642bin(bin.data(), bin.size(), p.data(), p.size(), nullptr, &n, nullptr,
                                sodium_base64_VARIANT_URLSAFE_NO_PADDING),
              0);
    bin.resize(n);
    return bin;
}

std::string base64(const std::vector<uint8_t>& bin) {
    std::string out(sodium_base64_encoded_len(bin.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), 0);
    sodium_bin2base64(out.data(), out.size(), bin.data(), bin.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.pop_back();
    return out;
}

ErrorCode decode(const std::string& p, ClusterMessage* m) { return cluster_decode(p.data(), p.size(), m); }

TEST(ClusterFormat, EveryKindComesBackAsItWasSent) {
    for (const ClusterMessage& m : one_of_each_kind()) {
        std::string p;
        ASSERT_EQ(cluster_encode(m, &p), 0) << int(m.kind);
        EXPECT_LE(p.size(), CLUSTER_PAYLOAD_MAX);
        ClusterMessage back;
        ASSERT_EQ(decode(p, &back), 0) << int(m.kind);
        EXPECT_EQ(back.kind, m.kind);
        EXPECT_EQ(back.instance, m.instance);
        EXPECT_EQ(back.seq, m.seq);
        EXPECT_STREQ(back.server, "eu-1");
        EXPECT_EQ(back.target, m.target);
        EXPECT_EQ(back.player.kuski, m.player.kuski);
        EXPECT_STREQ(back.player.name, m.player.name);
        EXPECT_STREQ(back.player.team, m.player.team);
        EXPECT_EQ(back.player.team_id, m.player.team_id);
        EXPECT_EQ(back.player.admin, m.player.admin);
        EXPECT_EQ(back.player.visibility, m.player.visibility);
        EXPECT_EQ(back.player.login_ms, m.player.login_ms);
        EXPECT_STREQ(back.sender, m.sender);
        EXPECT_STREQ(back.text, m.text);
        EXPECT_EQ(back.time.run.replay_id, m.time.run.replay_id);
        EXPECT_EQ(back.time.run.battle, m.time.run.battle);
        EXPECT_TRUE(level_ref_equal(back.time.run.level, m.time.run.level) || m.kind != CLUSTER_TIME);
        EXPECT_EQ(back.time.run.time, m.time.run.time);
        EXPECT_EQ(back.time.run.date, m.time.run.date);
        EXPECT_EQ(back.time.run.public_state, m.time.run.public_state);
        EXPECT_EQ(back.time.run.finished, m.time.run.finished);
        EXPECT_STREQ(back.time.name, m.time.name);
        EXPECT_EQ(back.new_best, m.new_best);
        EXPECT_EQ(back.visibility, m.visibility);
        EXPECT_EQ(back.battle.id, m.battle.id);
        EXPECT_EQ(back.battle.type, m.battle.type);
        EXPECT_EQ(back.battle.minutes, m.battle.minutes);
        EXPECT_EQ(back.battle.seconds_left, m.battle.seconds_left);
        EXPECT_EQ(back.battle.aborted, m.battle.aborted);
    }
}

// What another process may put on the channel: each is refused with the
// named code and nothing else happens.
TEST(ClusterFormat, HostilePayloadsAreRefused) {
    std::string online;
    ASSERT_EQ(cluster_encode(one_of_each_kind()[2], &online), 0);
    const std::vector<uint8_t> good = unbase64(online);
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return base64(b);
    };
    // Layout of the ONLINE record: format, kind, instance (8), seq (4),
    // "eu-1\0", kuski (4), "ann\0", "Red\0", team id (4), admin,
    // visibility, login (8).
    const size_t kServer = 14, kKuski = 19, kName = 23, kTeam = 27, kAdmin = 35, kVisibility = 36;
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> long_name = good;
    long_name.insert(long_name.begin() + kName, 20, 'a');  // 23 characters
    std::vector<uint8_t> no_terminator(good.begin(), good.begin() + kServer + 3);
    struct Case {
        const char* what;
        std::string payload;
        ErrorCode want;
    };
    const Case cases[] = {
        {"empty", "", ERR_INVALID},
        {"not base64", "not base64 at all!", ERR_INVALID},
        {"padded base64", online + "==", ERR_INVALID},
        {"longer than a notification", std::string(CLUSTER_PAYLOAD_MAX + 1, 'A'), ERR_INVALID},
        {"another format version", with(0, 2), ERR_UNSUPPORTED},
        {"kind 0", with(1, 0), ERR_INVALID},
        {"an unknown kind", with(1, CLUSTER_KIND_END), ERR_INVALID},
        {"instance 0", base64([&] {
             std::vector<uint8_t> b = good;
             std::fill(b.begin() + 2, b.begin() + 10, 0);
             return b;
         }()),
         ERR_INVALID},
        {"a server name with a space", with(kServer + 1, ' '), ERR_INVALID},
        {"an empty server name", with(kServer, 0), ERR_INVALID},
        {"an unterminated server name", base64(no_terminator), ERR_INVALID},
        {"kuski 0", base64([&] {
             std::vector<uint8_t> b = good;
             std::fill(b.begin() + kKuski, b.begin() + kKuski + 4, 0);
             return b;
         }()),
         ERR_INVALID},
        {"a negative kuski", with(kKuski + 3, 0x80), ERR_INVALID},
        {"a name with a quote", with(kName + 1, '"'), ERR_INVALID},
        {"a name past its bound", base64(long_name), ERR_INVALID},
        {"a team with a control character", with(kTeam, 7), ERR_INVALID},
        {"admin 2", with(kAdmin, 2), ERR_INVALID},
        {"visibility 3", with(kVisibility, 3), ERR_INVALID},
        {"a byte left over", base64(trailing), ERR_INVALID},
        {"cut short", base64(std::vector<uint8_t>(good.begin(), good.end() - 1)), ERR_INVALID},
    };
    for (const Case& c : cases) {
        ClusterMessage m;
        EXPECT_EQ(decode(c.payload, &m), c.want) << c.what;
    }
    // And a valid record of every kind, cut anywhere or with any byte
    // changed, decodes or is refused: never read past its end (the
    // sanitizer build would say so), never taken when cut.
    std::mt19937 random(26);
    for (const ClusterMessage& m : one_of_each_kind()) {
        std::string p;
        ASSERT_EQ(cluster_encode(m, &p), 0);
        std::vector<uint8_t> bin = unbase64(p);
        for (size_t n = 0; n < bin.size(); ++n) {
            ClusterMessage out;
            EXPECT_GT(decode(base64(std::vector<uint8_t>(bin.begin(), bin.begin() + std::ptrdiff_t(n))), &out), 0)
                << int(m.kind) << " cut at " << n;
        }
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> b = bin;
            b[random() % b.size()] = static_cast<uint8_t>(random());
            ClusterMessage out;
            ErrorCode e = decode(base64(b), &out);
            if (e <= 0) {
                EXPECT_TRUE(cluster_server_name_valid(out.server));
            }
        }
    }
}

TEST(ClusterFormat, AMessageThatWouldNotFitANotificationIsNotSent) {
    ClusterMessage m = header(CLUSTER_CHAT);
    copy_bounded(m.sender, "bob");
    copy_bounded(m.text, std::string(400, 'y').c_str());  // cut to 255 by the record
    std::string p;
    ASSERT_EQ(cluster_encode(m, &p), 0);
    EXPECT_LT(p.size(), 400u);
    m.kind = CLUSTER_KIND_END;
    EXPECT_EQ(cluster_encode(m, &p), ERR_INVALID);
}

// The web pages' copy of who is online holds the other servers' players,
// each with its server (and its visibility, which hides its replays).
TEST(ClusterBoard, TheOtherServersPlayersAreOnTheWebPagesWithTheirServer) {
    auto w = std::make_unique<World>();
    Cluster c;
    RemoteServer b;
    b.instance = 5;
    copy_bounded(b.name, "b");
    c.servers.push_back(b);
    RemotePlayer bob;
    bob.instance = 5;
    bob.id = 65535;
    bob.player.kuski = 2;
    copy_bounded(bob.player.name, "bob");
    bob.player.visibility = 2;
    c.players.push_back(bob);
    w->cluster = &c;
    OnlineBoard board;
    online_publish(&board, w.get());
    std::vector<OnlinePlayer> online = online_snapshot(&board);
    ASSERT_EQ(online.size(), 1u);
    EXPECT_EQ(online[0].name, "bob");
    EXPECT_EQ(online[0].server, "b");
    EXPECT_EQ(online[0].visibility, 2);
    EXPECT_FALSE(online[0].on_level);
}

// ---- two servers ------------------------------------------------------------

// A port below the ephemeral range that nothing listens on just now.
LevelRef keep_level(const ScratchDir& data, int n, const char* name, uint32_t identity) {
    char file_name[32];
    std::snprintf(file_name, sizeof file_name, "QWQUU0%02d.lev", n);
    Stream s;
    EXPECT_EQ(resource_open(&s, file_name), 0);
    uint64_t size = 0;
    EXPECT_EQ(stream_size(&s, &size), ERR_OK);
    std::vector<char> bytes(size);
    EXPECT_EQ(stream_read(&s, bytes.data(), size), ERR_OK);
    stream_close(&s);
    char file[64];
    std::snprintf(file, sizeof file, "levels/%s_%08X.lev", name, identity);
    std::filesystem::create_directories(data.path / "levels");
    std::ofstream(data.path / file, std::ios::binary).write(bytes.data(), std::streamsize(size));
    return level_ref_make(name, identity);
}

struct Node {
    ScratchDir data;
    Store store;
    std::unique_ptr<ServerLoop> loop;
    std::thread thread;
    ErrorCode run_result = ERR_OK;  // what server_run answered, read after the join
    int port = 0;

    void start(const std::string& url, const char* name) {
        ASSERT_EQ(store_open(&store, url.c_str(), nullptr), 0);
        ServerOptions o;
        o.host = "127.0.0.1";
        o.data_dir = data.path.string();
        o.db_url = url;
        o.password_cost = PasswordCost::Minimum;
        o.run_ahead_steps = 500 * 3600;
        o.seeds = {0};  // the recorded rides' seed
        o.cluster_name = name;
        o.cluster_beat_ms = 100;
        o.cluster_expiry_ms = 10000;  // no server of this test dies
        for (int tries = 0; tries < 20; ++tries) {
            o.port = port = free_low_port();
            loop = std::make_unique<ServerLoop>();
            if (server_open(loop.get(), o, &store, false) == 0) break;
            server_close(loop.get());
            loop.reset();
        }
        ASSERT_TRUE(loop);
        thread = std::thread([this] { run_result = server_run(loop.get()); });
    }
    void stop() {
        if (!loop) return;
        loop->stop = true;
        thread.join();
        EXPECT_EQ(run_result, ERR_OK) << "the server's loop ended with a failure";
        server_close(loop.get());
        loop.reset();
        store_close(&store);
    }
    std::unique_ptr<WireClient> login(const char* user) {
        auto c = std::make_unique<WireClient>();
        EXPECT_TRUE(c->connect_to(port));
        c->login(user, "pw");
        EXPECT_GE(c->wait_notice("server", "Welcome", 10000), 0) << user;
        return c;
    }
};

constexpr int kWait = 10000;  // ms: what crosses the database arrives long before

bool is_suser(const Received& r, const char* name) {
    return r.code == MSG_SUSER && std::strcmp(r.m.suser.name, name) == 0;
}

// ann: admin of team Red; bob: team Red; cid: no team; all with password "pw".
void add_accounts(const std::string& url) {
    Store s;
    ASSERT_EQ(store_open(&s, url.c_str(), nullptr), 0);
    add_test_accounts(&s);
    store_close(&s);
}

// Two servers, a and b, on one database: a fresh one in the suite's
// cluster, or (private_) one of the test's own, which it may stop.
class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir(VURIX_RUN_DIR), 0);
        ASSERT_EQ(resources_start(), 0);
        internal_level_identities_set(internal_level_table_builtin());
        ASSERT_EQ(password_start(), 0);
        if (private_) {
            ASSERT_TRUE(own_.start());
            url_ = own_.url;
        } else {
            db_ = std::make_unique<TestDb>(Backend::Postgres);
            ASSERT_TRUE(db_->ok());
            url_ = db_->url;
        }
        add_accounts(url_);
        a_.start(url_, "a");
        b_.start(url_, "b");
        // Both listen once started, so what one says from now on reaches the other.
        ASSERT_TRUE(a_.loop && b_.loop);
    }
    void TearDown() override {
        a_.stop();
        b_.stop();
        db_.reset();
        internal_level_identities_set({});
        resources_stop();
        EXPECT_EQ(chdir(cwd_), 0);
    }
    char cwd_[1024] = {};
    bool private_ = false;
    PrivateCluster own_;
    std::string url_;
    std::unique_ptr<TestDb> db_;
    Node a_, b_;
};

TEST_F(ClusterTest, ChatAndThePlayersListCrossServers) {
    auto ann = a_.login("ann");
    auto bob = b_.login("bob");
    // bob sees ann, on server a; ann sees bob, on server b.
    int at = bob->wait_for([](const Received& r) { return is_suser(r, "ann"); }, kWait);
    ASSERT_GE(at, 0);
    uint16_t ann_id = bob->got[size_t(at)].m.suser.user_id;
    EXPECT_EQ(bob->got[size_t(at)].m.suser.kuski_id, 1);
    EXPECT_STREQ(bob->got[size_t(at)].m.suser.team, "Red");
    int where = bob->wait_for(
        [&](const Received& r) { return r.code == MSG_SJOIN && r.m.sjoin.user_id == ann_id; }, kWait, size_t(at));
    ASSERT_GE(where, 0);
    EXPECT_STREQ(bob->got[size_t(where)].m.sjoin.level, "<a>");
    int bob_at = ann->wait_for([](const Received& r) { return is_suser(r, "bob"); }, kWait);
    ASSERT_GE(bob_at, 0);
    uint16_t bob_id = ann->got[size_t(bob_at)].m.suser.user_id;
    EXPECT_NE(bob_id, ann->got[0].m.suser.user_id) << "a remote player under the id of a local one";

    // A line on #main reaches both; a private line to a player elsewhere does not leave.
    MsgCChat say{};
    copy_bounded(say.channel, "#main");
    copy_bounded(say.text, "hello from a");
    ann->send(MSG_CCHAT, &say);
    int line = bob->wait_for(
        [](const Received& r) {
            return r.code == MSG_SCHAT && std::strcmp(r.m.schat.channel, "#main") == 0 &&
                   std::strcmp(r.m.schat.sender, "ann") == 0 && std::strcmp(r.m.schat.text, "hello from a") == 0;
        },
        kWait);
    EXPECT_GE(line, 0);

    // cid comes to a later: it is told of bob at its welcome.
    auto cid = a_.login("cid");
    EXPECT_GE(cid->wait_for([](const Received& r) { return is_suser(r, "bob"); }, 0), 0);
    EXPECT_GE(cid->wait_notice("server", "3 players online", 0), 0);

    // bob leaves: ann and cid hear of it.
    bob.reset();
    for (WireClient* c : {ann.get(), cid.get()})
        EXPECT_GE(c->wait_for([&](const Received& r) { return r.code == MSG_SUSERDEL && r.m.suserdel.user_id == bob_id; },
                              kWait),
                  0);
}

TEST_F(ClusterTest, HiddenPlayersStayHiddenOnTheOtherServer) {
    auto bob = b_.login("bob");
    auto cid = b_.login("cid");
    auto ann = a_.login("ann");
    int at = bob->wait_for([](const Received& r) { return is_suser(r, "ann"); }, kWait);
    ASSERT_GE(at, 0);
    uint16_t ann_id = bob->got[size_t(at)].m.suser.user_id;
    // ann goes team-only: bob (team Red) still sees her, cid does not.
    MsgCSet hide{};
    hide.kind = 1;
    ann->send(MSG_CSET, &hide);
    EXPECT_GE(cid->wait_for([&](const Received& r) { return r.code == MSG_SUSERDEL && r.m.suserdel.user_id == ann_id; },
                            kWait),
              0);
    // Her next line is after the change on the same channel: once bob has
    // it, the change has been handled on b too.
    MsgCChat say{};
    copy_bounded(say.channel, "#main");
    copy_bounded(say.text, "still here");
    ann->send(MSG_CCHAT, &say);
    ASSERT_GE(bob->wait_notice("#main", "still here", kWait), 0);
    EXPECT_EQ(bob->count(MSG_SUSERDEL), 0);
}

TEST_F(ClusterTest, ASecondLoginOnAnotherServerClosesTheFirst) {
    auto cid = a_.login("cid");
    auto bob_a = a_.login("bob");
    int first = cid->wait_for([](const Received& r) { return is_suser(r, "bob"); }, kWait);
    ASSERT_GE(first, 0);
    uint16_t local_id = cid->got[size_t(first)].m.suser.user_id;
    auto bob_b = b_.login("bob");
    EXPECT_GE(bob_a->wait_notice("server", "Logged in from another place", kWait), 0);
    EXPECT_TRUE(bob_a->wait_closed(kWait));
    // cid's list: the old bob goes, the new one (on b) comes, once.
    EXPECT_GE(cid->wait_for([&](const Received& r) { return r.code == MSG_SUSERDEL && r.m.suserdel.user_id == local_id; },
                            kWait),
              0);
    int again = cid->wait_for([](const Received& r) { return is_suser(r, "bob"); }, kWait, size_t(first) + 1);
    ASSERT_GE(again, 0);
    EXPECT_NE(cid->got[size_t(again)].m.suser.user_id, local_id);
    // The new login still serves.
    MsgCChat say{};
    copy_bounded(say.channel, "#main");
    copy_bounded(say.text, "on b now");
    bob_b->send(MSG_CCHAT, &say);
    EXPECT_GE(cid->wait_notice("#main", "on b now", kWait), 0);
    EXPECT_FALSE(bob_b->closed);
}

TEST_F(ClusterTest, ATimeOnOneServerIsNewsAndATableEntryOnTheOther) {
    RideBlocks ride = proof_ride(1);
    auto bob = b_.login("bob");
    send_join(bob.get(), ride.level);
    auto ann = a_.login("ann");
    send_join(ann.get(), ride.level);
    send_ride(ann.get(), ride, RUN_FINISHED);
    ASSERT_GE(ann->wait_for([](const Received& r) { return r.code == MSG_STIME && r.m.stime.type == 1; }, kWait), 0);
    for (uint8_t type : {uint8_t(0), uint8_t(2)}) {
        int at = bob->wait_for([&](const Received& r) {
            return r.code == MSG_STIME && r.m.stime.type == type && std::strcmp(r.m.stime.name, "ann") == 0;
        }, kWait);
        ASSERT_GE(at, 0) << int(type);
        EXPECT_EQ(bob->got[size_t(at)].m.stime.time, ride.frames);
        EXPECT_EQ(bob->got[size_t(at)].m.stime.kuski_id, 1);
    }
}

TEST_F(ClusterTest, BattlesOfOneServerAreRiddenAndWonFromTheOther) {
    RideBlocks ride = proof_ride(1);
    LevelRef hill = keep_level(a_.data, 1, "hill", ride.level.identity);
    keep_level(b_.data, 1, "hill", ride.level.identity);
    auto ann = a_.login("ann");
    auto bob = b_.login("bob");
    send_join(ann.get(), hill);
    MsgCBtl ask{};
    std::memcpy(ask.level, hill.name, NET_LEVEL_NAME - 1);
    ask.identity = int32_t(hill.identity);
    ask.type = 0;
    ask.minutes = 5;
    ann->send(MSG_CBTL, &ask);
    int begun = bob->wait_for([](const Received& r) { return r.code == MSG_SBTLBEG; }, kWait);
    ASSERT_GE(begun, 0);
    const MsgSBtlBeg& b = bob->got[size_t(begun)].m.sbtlbeg;
    EXPECT_STREQ(b.level, "hill");
    EXPECT_STREQ(b.starter, "ann");
    EXPECT_GE(b.seconds_left, 290);
    int32_t id = b.battle_id;

    // bob rides it on b: the standing reaches ann on a, under the battle's id.
    send_join(bob.get(), hill);
    send_ride(bob.get(), ride, RUN_FINISHED);
    int standing = ann->wait_for([](const Received& r) {
        return r.code == MSG_STIME && r.m.stime.type == 3 && std::strcmp(r.m.stime.name, "bob") == 0;
    }, kWait);
    ASSERT_GE(standing, 0);
    EXPECT_EQ(ann->got[size_t(standing)].m.stime.battle_id, id);
    EXPECT_GE(bob->wait_for([](const Received& r) { return r.code == MSG_STIME && r.m.stime.type == 3; }, kWait), 0);

    // ann stops it on a: it ends on b as well.
    MsgCSet stop{};
    stop.kind = 7;
    stop.value = 0;
    ann->send(MSG_CSET, &stop);
    int over = bob->wait_for([&](const Received& r) { return r.code == MSG_SBTLEND && r.m.sbtlend.battle_id == id; },
                             kWait);
    ASSERT_GE(over, 0);
    EXPECT_EQ(bob->got[size_t(over)].m.sbtlend.aborted, 0);
}

TEST_F(ClusterTest, GarbageOnTheChannelIsRefusedAndTheWorldGoesOn) {
    auto ann = a_.login("ann");
    auto bob = b_.login("bob");
    ASSERT_GE(bob->wait_for([](const Received& r) { return is_suser(r, "ann"); }, kWait), 0);
    // Someone else with access to the database speaks on the channel.
    std::string online;
    ClusterMessage fake = header(CLUSTER_ONLINE);
    fake.player.kuski = 3;
    copy_bounded(fake.player.name, "cid");
    ASSERT_EQ(cluster_encode(fake, &online), 0);
    PGconn* c = PQconnectdb(url_.c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    const std::string cut = online.substr(0, online.size() - 3);
    for (const std::string& p : {std::string("garbage"), std::string(), std::string("AAAA"), std::string("%%%"), cut}) {
        const char* values[2] = {CLUSTER_CHANNEL, p.c_str()};
        PQclear(PQexecParams(c, "SELECT pg_notify($1, $2)", 2, nullptr, values, nullptr, nullptr, 0));
    }
    PQfinish(c);
    MsgCChat say{};
    copy_bounded(say.channel, "#main");
    copy_bounded(say.text, "after the garbage");
    ann->send(MSG_CCHAT, &say);
    ASSERT_GE(bob->wait_notice("#main", "after the garbage", kWait), 0);
    EXPECT_EQ(bob->count(MSG_SUSER), 2) << "bob and ann, nobody made up";
}

// A server whose count jumps lost messages on their way: what b knows of
// its players is dropped, and b asks it again.
TEST_F(ClusterTest, AServerWhoseMessagesWentMissingIsAskedForItsPlayersAgain) {
    auto bob = b_.login("bob");
    PGconn* db = PQconnectdb(url_.c_str());
    ASSERT_EQ(PQstatus(db), CONNECTION_OK);
    auto notify = [&](ClusterMessage m) {
        m.instance = 99;
        copy_bounded(m.server, "z");
        std::string p;
        ASSERT_EQ(cluster_encode(m, &p), 0);
        const char* values[2] = {CLUSTER_CHANNEL, p.c_str()};
        PQclear(PQexecParams(db, "SELECT pg_notify($1, $2)", 2, nullptr, values, nullptr, nullptr, 0));
    };
    ClusterMessage on;
    on.kind = CLUSTER_ONLINE;
    on.seq = 1;
    on.player.kuski = 3;
    copy_bounded(on.player.name, "cid");
    on.player.login_ms = 1;
    notify(on);
    int at = bob->wait_for([](const Received& r) { return is_suser(r, "cid"); }, kWait);
    ASSERT_GE(at, 0);
    uint16_t cid_id = bob->got[size_t(at)].m.suser.user_id;
    ClusterMessage beat;
    beat.kind = CLUSTER_BEAT;
    beat.seq = 5;
    notify(beat);
    EXPECT_GE(bob->wait_for([&](const Received& r) { return r.code == MSG_SUSERDEL && r.m.suserdel.user_id == cid_id; },
                            kWait),
              0);
    PQfinish(db);
}

class ClusterOutageTest : public ClusterTest {
protected:
    void SetUp() override {
        private_ = true;
        ClusterTest::SetUp();
    }
};

bool said(const Received& r, const char* text) {
    return r.code == MSG_SCHAT && std::strcmp(r.m.schat.channel, "#main") == 0 && std::strcmp(r.m.schat.text, text) == 0;
}

// The database goes away and comes back: notifications sent meanwhile are
// lost, so each server starts its picture of the others again; afterwards
// the lists are whole and chat crosses as before.
TEST_F(ClusterOutageTest, AfterTheDatabaseIsBackTheListsAreRebuiltAndChatCrossesAgain) {
    auto ann = a_.login("ann");
    auto bob = b_.login("bob");
    int first = bob->wait_for([](const Received& r) { return is_suser(r, "ann"); }, kWait);
    ASSERT_GE(first, 0);
    ASSERT_GE(ann->wait_for([](const Received& r) { return is_suser(r, "bob"); }, kWait), 0);
    ASSERT_TRUE(own_.halt());
    ASSERT_TRUE(own_.resume());
    // ann is listed anew on b (after leaving b's list when b lost sight of a).
    int again = bob->wait_for([](const Received& r) { return is_suser(r, "ann"); }, 30000, size_t(first) + 1);
    ASSERT_GE(again, 0);
    // Lines cross both ways again; a line said before the other server
    // listened again is lost, so each side says its line until the other has it.
    struct Line {
        WireClient* from;
        WireClient* to;
        const char* text;
    };
    for (const Line& line : {Line{ann.get(), bob.get(), "a to b"}, Line{bob.get(), ann.get(), "b to a"}}) {
        WireClient* from = line.from;
        WireClient* to = line.to;
        const char* text = line.text;
        MsgCChat say{};
        copy_bounded(say.channel, "#main");
        copy_bounded(say.text, text);
        bool heard = false;
        for (int tries = 0; tries < 30 && !heard; ++tries) {
            from->send(MSG_CCHAT, &say);
            heard = to->wait_for([&](const Received& r) { return said(r, text); }, 1000) >= 0;
        }
        EXPECT_TRUE(heard) << text;
    }
    // And each lists the other exactly once.
    int ann_listed = 0;
    int ann_removed = 0;
    for (const Received& r : bob->got) {
        ann_listed += is_suser(r, "ann");
        ann_removed += r.code == MSG_SUSERDEL;
    }
    EXPECT_EQ(ann_listed - ann_removed, 1);
}

}  // namespace
