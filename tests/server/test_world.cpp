// The online world through real sockets: login, who sees whom, runs relayed
// and checked, late watchers, and what a misbehaving client can do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/strings.h"
#include "server_fixture.h"
#include "sim/bike.h"
#include "sim/collision.h"
#include "sim/dstate.h"
#include "sim/level_file.h"
#include "sim/level_load.h"
#include "sim/rec_file.h"
#include "sim/playback.h"
#include "sim/replay.h"

namespace {

bool is_code(const Received& r, uint8_t code) { return r.code == code; }

// Runs each row on a fresh connection. A login that succeeds must bring the player's own suser and
// then a seed; one that fails must bring the exact text, then the close, and no suser at all. The
// version row uses a valid name and password, so nothing but the version can be the cause.
TEST_F(ServerTest, LoginOutcomesUseTheTextsTheClientReactsTo) {
    struct Case {
        const char* user;
        const char* password;
        uint16_t version;
        const char* failure;  // null: logs in
    };
    const Case cases[] = {
        {"ann", "pw", 2, nullptr},
        {"ANN", "pw", 2, nullptr},  // names without case
        {"nobody", "pw", 2, "Login failed: user doesn't exist"},
        {"bob", "wrong", 2, "Login failed: incorrect password"},
        {"", "pw", 2, "Login failed: user doesn't exist"},
        {"cid", "pw", 1, "Login failed: protocol version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        auto client = connect_raw();
        client->login(c.user, c.password, c.version);
        if (!c.failure) {
            int self = client->wait_for([](const Received& r) { return is_code(r, MSG_SUSER); });
            ASSERT_GE(self, 0);
            // Both successful rows expect "ann", also the one that typed "ANN": the server answers
            // with the account's spelling, not the client's.
            EXPECT_STREQ(client->got[size_t(self)].m.suser.name, "ann");
            EXPECT_STREQ(client->got[size_t(self)].m.suser.team, "Red");
            EXPECT_GE(client->wait_for([](const Received& r) { return is_code(r, MSG_SSEED); }), 0);
            continue;
        }
        int at = client->wait_notice("server", c.failure);
        ASSERT_GE(at, 0);
        EXPECT_STRNE(client->got[size_t(at)].m.schat.sender, "out") << "failures are errors, not information";
        // The notice has to arrive before the connection ends, so the close is awaited after it.
        EXPECT_TRUE(client->wait_closed());
        EXPECT_EQ(client->count(MSG_SUSER), 0);
    }
}

// The same unknown name is tried twice, first with registration closed and then after start(true).
// The account is then read straight from the store, because the protocol gives no view of the
// stored password.
TEST_F(ServerTest, OpenRegistrationMakesTheAccountAtFirstLoginStoringOnlyASlowHash) {
    auto refused = connect_raw();
    refused->login("newbie", "secret");
    EXPECT_GE(refused->wait_notice("server", "Login failed: user doesn't exist"), 0);
    start(true);
    auto client = connect_as("newbie", "secret");
    StoreUser u;
    ASSERT_EQ(store_.ops->user_by_name(store_.db, "newbie", &u), 0);
    // Ten characters cover exactly "$argon2id$", the marker that opens an encoded Argon2id hash.
    // Salt and digest follow it and differ from run to run, so they cannot be compared.
    EXPECT_EQ(std::strncmp(u.password, "$argon2id$", 10), 0);
    // The client's own hash must not appear in the stored text either, since whoever reads it
    // there could log in with it.
    EXPECT_EQ(std::strstr(u.password, client_hash("secret").c_str()), nullptr);
    auto again = connect_raw();
    // Open registration must not turn a wrong password into a new account or a password change:
    // the name exists by now, so this is an ordinary failed login.
    again->login("newbie", "other");
    EXPECT_GE(again->wait_notice("server", "Login failed: incorrect password"), 0);
}

// Watches the change from both sides: the first connection gets a notice and is closed, and bob
// sees the old user id leave and ann appear again.
TEST_F(ServerTest, ASecondLoginReplacesTheFirstConnection) {
    auto first = connect_as("ann");
    auto bob = connect_as("bob");
    int ann_id = bob->wait_for([](const Received& r) { return is_code(r, MSG_SUSER) && !std::strcmp(r.m.suser.name, "ann"); });
    ASSERT_GE(ann_id, 0);
    // Copied out of the log, because the waits below add to bob->got and a reference into it might
    // not survive.
    uint16_t old_id = bob->got[size_t(ann_id)].m.suser.user_id;
    // Without the mark, the search for ann's suser would find the one from her first login and
    // pass even if no second one came.
    size_t mark = bob->got.size();
    auto second = connect_as("ann");
    EXPECT_GE(first->wait_notice("server", "Logged in from another place"), 0);
    EXPECT_TRUE(first->wait_closed());
    EXPECT_GE(bob->wait_for([&](const Received& r) { return is_code(r, MSG_SUSERDEL) && r.m.suserdel.user_id == old_id; },
                            3000, mark),
              0);
    EXPECT_GE(bob->wait_for([&](const Received& r) { return is_code(r, MSG_SUSER) && !std::strcmp(r.m.suser.name, "ann"); },
                            3000, mark),
              0);
    // The new connection works.
    MsgCChat say{};
    copy_bounded(say.channel, "#main");
    copy_bounded(say.text, "still here");
    second->send(MSG_CCHAT, &say);
    EXPECT_GE(bob->wait_notice("#main", "still here"), 0);
}

// Whether a viewer gets to know a subject, by the subject's setting.
TEST_F(ServerTest, VisibilityDecidesWhoLearnsOfAPlayer) {
    struct Case {
        uint8_t hidden;  // cset kind of the subject (bob, team Red)
        bool teammate_sees;  // cid has no team; ann is an admin of Red
        bool stranger_sees;
    };
    const Case cases[] = {{0, true, true}, {1, true, false}, {2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.hidden));
        // The setting comes right after the login, before anyone looks.
        auto bob = connect_raw();
        bob->login("bob", "pw");
        MsgCSet set{};
        set.kind = c.hidden;
        bob->send(MSG_CSET, &set);
        ASSERT_GE(bob->wait_notice("server", "Welcome"), 0);
        bob->pump(50);
        auto cid = connect_as("cid");
        auto ann = connect_as("ann");
        auto sees_bob = [](WireClient* w) {
            w->pump(100);
            for (const Received& r : w->got)
                if (r.code == MSG_SUSER && !std::strcmp(r.m.suser.name, "bob")) return true;
            return false;
        };
        EXPECT_EQ(sees_bob(cid.get()), c.stranger_sees);
        EXPECT_TRUE(sees_bob(ann.get())) << "admins see everyone";
        (void)c.teammate_sees;

        // Going visible while online introduces bob to whoever could not see him.
        size_t mark = cid->got.size();
        set.kind = 0;
        bob->send(MSG_CSET, &set);
        bool was_hidden = !c.stranger_sees;
        int seen = cid->wait_for([](const Received& r) { return is_code(r, MSG_SUSER) && !std::strcmp(r.m.suser.name, "bob"); },
                                 was_hidden ? 3000 : 200, mark);
        EXPECT_EQ(seen >= 0, was_hidden);
        // And hiding again takes him away.
        mark = cid->got.size();
        set.kind = 2;
        bob->send(MSG_CSET, &set);
        EXPECT_GE(cid->wait_for([](const Received& r) { return is_code(r, MSG_SUSERDEL); }, WireClient::kHangMs, mark), 0);
    }
}

// Needs a teammate without admin rights: ann is in Red too, but as an admin she would see bob
// whatever his setting, and prove nothing about teams.
TEST_F(ServerTest, TeamVisibilityShowsAPlayerToTeammatesOnly) {
    // A teammate who is not an admin: make cid a member of Red in a fresh
    // account, dan.
    StoreUser dan;
    copy_bounded(dan.name, "dan");
    copy_bounded(dan.team, "Red");
    // The store keeps a hash of the client's hash, not of the password itself. Hashing "pw"
    // directly here would make dan's login fail.
    ASSERT_EQ(password_hash(dan.password, sizeof dan.password, client_hash("pw").c_str(), PasswordCost::Minimum), 0);
    ASSERT_EQ(store_.ops->user_add(store_.db, &dan), 0);
    auto bob = connect_raw();
    bob->login("bob", "pw");
    MsgCSet set{};
    set.kind = 1;
    bob->send(MSG_CSET, &set);
    ASSERT_GE(bob->wait_notice("server", "Welcome"), 0);
    bob->pump(50);
    auto d = connect_as("dan");
    auto cid = connect_as("cid");
    auto sees = [](WireClient* w) {
        w->pump(100);
        for (const Received& r : w->got)
            if (r.code == MSG_SUSER && !std::strcmp(r.m.suser.name, "bob")) return true;
        return false;
    };
    // dan and cid differ in their team, and that alone must decide between the two results.
    EXPECT_TRUE(sees(d.get()));
    EXPECT_FALSE(sees(cid.get()));
}

TEST_F(ServerTest, AVerifiedRideIsRelayedStoredAndAppearsInBothTables) {
    RideBlocks ride = proof_ride(1);
    ASSERT_FALSE(ride.blocks.empty());
    auto ann = connect_as("ann");
    auto bob = connect_as("bob");
    send_join(bob.get(), ride.level);
    send_join(ann.get(), ride.level);
    // Both have their own sjoin back (the level is confirmed) before the ride.
    ASSERT_GE(ann->wait_for([](const Received& r) { return is_code(r, MSG_SJOIN); }), 0);
    ASSERT_GE(bob->wait_for([](const Received& r) { return is_code(r, MSG_SJOIN) && r.m.sjoin.level[0]; }), 0);
    bob->pump(100);
    size_t mark = bob->got.size();

    send_ride(ann.get(), ride);

    // Bob sees the run in order: sbeg, every block, sfin.
    int finished = bob->wait_for([](const Received& r) { return is_code(r, MSG_SFIN); }, WireClient::kHangMs, mark);
    ASSERT_GE(finished, 0);
    std::vector<uint8_t> order;
    size_t block = 0;
    for (size_t i = mark; i <= size_t(finished); ++i) {
        const Received& r = bob->got[i];
        if (r.code == MSG_SBEG || r.code == MSG_SFIN) order.push_back(r.code);
        if (r.code == MSG_SINP) {
            ASSERT_LT(block, ride.blocks.size());
            EXPECT_EQ(std::vector<uint8_t>(r.m.sinp.block.bytes, r.m.sinp.block.bytes + r.m.sinp.block.size),
                      ride.blocks[block]);
            ++block;
        }
    }
    EXPECT_EQ(order, (std::vector<uint8_t>{MSG_SBEG, MSG_SFIN}));
    EXPECT_EQ(block, ride.blocks.size());

    auto time_of = [&](WireClient* w, uint8_t type) -> const MsgSTime* {
        int at = w->wait_for([&](const Received& r) { return is_code(r, MSG_STIME) && r.m.stime.type == type; });
        return at < 0 ? nullptr : &w->got[size_t(at)].m.stime;
    };
    for (WireClient* w : {ann.get(), bob.get()}) {
        for (uint8_t type : {uint8_t(0), uint8_t(2)}) {
            const MsgSTime* t = time_of(w, type);
            ASSERT_NE(t, nullptr) << "type " << int(type);
            EXPECT_EQ(t->time, ride.frames);
            EXPECT_STREQ(t->name, "ann");
            EXPECT_STREQ(t->level, ride.level.name);
            EXPECT_EQ(uint32_t(t->identity), ride.level.identity);
            EXPECT_GT(t->replay_id, 0);
        }
    }
    const MsgSTime* own = time_of(ann.get(), 1);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->flags & 0x02) << "the driver sees the public-state marker";
    EXPECT_EQ(bob->count(MSG_STIME) - 2, 0) << "personal times go to the driver only";

    // The stored replay plays back to the same finish.
    StoreRun run;
    std::vector<uint8_t> rec;
    ASSERT_EQ(store_.ops->replay_get(store_.db, own->replay_id, &run, &rec), 0);
    EXPECT_EQ(run.time, ride.frames);
    Replay r;
    ASSERT_EQ(replay_init(&r), 0);
    ASSERT_EQ(replay_load_memory(&r, rec.data(), rec.size()), 0);
    EXPECT_EQ(r.frames, ride.frames);
    EXPECT_EQ(r.result, ride.frames);
    replay_destroy(&r);

    // A later join of the level shows the time in the best table.
    auto cid = connect_as("cid");
    send_join(cid.get(), ride.level);
    const MsgSTime* best = time_of(cid.get(), 0);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->replay_id, own->replay_id);
    EXPECT_FALSE(best->flags & 0x02);
}

// Sends three runs that all claim a finish their inputs do not support: cut off after 5 blocks,
// with none, and complete but with one block too many. They share one connection, so a refusal
// must also leave ann able to start the next run.
TEST_F(ServerTest, FakedFinishesAreRefusedWithANoticeAndNeverStored) {
    RideBlocks ride = proof_ride(1);
    struct Case {
        const char* what;
        size_t blocks;  // of the real ride
        bool extra_block;  // a block after the real end
    };
    const Case cases[] = {{"the finish claimed early", 5, false}, {"no inputs at all", 0, false},
                          {"inputs past the end", ride.blocks.size(), true}};
    auto ann = connect_as("ann");
    auto bob = connect_as("bob");
    send_join(ann.get(), ride.level);
    send_join(bob.get(), ride.level);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The refusal text is the same in each case. Without a new mark, the notice from the first
        // case would satisfy the later ones.
        size_t mark = ann->got.size();
        MsgCBeg beg{};
        ann->send(MSG_CBEG, &beg);
        for (size_t i = 0; i < c.blocks; ++i) send_block(ann.get(), ride.blocks[i]);
        if (c.extra_block) send_block(ann.get(), steady_block(KEY_THROTTLE, 256));
        MsgCFin fin{};
        // The client states the outcome itself. The server is expected to judge by the inputs it
        // received and not by this field.
        fin.end_state = RUN_FINISHED;
        ann->send(MSG_CFIN, &fin);
        int at = ann->wait_for(
            [](const Received& r) { return is_code(r, MSG_SCHAT) && std::strstr(r.m.schat.text, "Time not accepted"); },
            3000, mark);
        EXPECT_GE(at, 0);
    }
    bob->pump(WORLD_LATER_MS + 200);  // times to the others may wait that long
    EXPECT_EQ(bob->count(MSG_STIME), 0);
    std::vector<StoreTime> best;
    // Asks the store as well, because a time could be kept without having been announced to bob.
    ASSERT_EQ(store_.ops->best_times(store_.db, ride.level, 10, &best), 0);
    EXPECT_TRUE(best.empty());
}

// A watcher records the blocks relayed to it and sends them back as its
// own run: they carry the rider's seed, not the one its connection was given.
TEST_F(ServerTest, ARunCopiedFromAnotherRiderIsRefused) {
    stop();
    options_.seeds = {0, 1};  // the rider gets the seed its recorded ride has, the copier another
    restart();
    RideBlocks ride = proof_ride(1);
    auto ann = connect_as("ann");
    auto bob = connect_as("bob");
    for (WireClient* w : {ann.get(), bob.get()}) {
        int at = w->wait_for([](const Received& r) { return is_code(r, MSG_SSEED); });
        ASSERT_GE(at, 0);
        EXPECT_EQ(w->got[size_t(at)].m.sseed.seed, w == ann.get() ? 0 : 1);
    }
    send_join(bob.get(), ride.level);
    send_join(ann.get(), ride.level);
    ASSERT_GE(ann->wait_for([](const Received& r) { return is_code(r, MSG_SJOIN); }), 0);
    ASSERT_GE(bob->wait_for([](const Received& r) { return is_code(r, MSG_SJOIN) && r.m.sjoin.level[0]; }), 0);
    size_t mark = bob->got.size();
    send_ride(ann.get(), ride);
    ASSERT_GE(ann->wait_for([](const Received& r) { return is_code(r, MSG_STIME) && r.m.stime.type == 1; }), 0);
    ASSERT_GE(bob->wait_for([](const Received& r) { return is_code(r, MSG_SFIN); }, WireClient::kHangMs, mark), 0);
    RideBlocks copied;
    copied.level = ride.level;
    for (size_t i = mark; i < bob->got.size(); ++i)
        if (bob->got[i].code == MSG_SINP) {
            const auto& b = bob->got[i].m.sinp.block;
            copied.blocks.emplace_back(b.bytes, b.bytes + b.size);
        }
    ASSERT_EQ(copied.blocks.size(), ride.blocks.size());
    send_ride(bob.get(), copied);
    EXPECT_GE(bob->wait_notice("server", "Time not accepted: the run was not ridden on this connection"), 0);
    std::vector<StoreTime> best;
    ASSERT_EQ(store_.ops->best_times(store_.db, ride.level, 10, &best), 0);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_STREQ(best[0].name, "ann");
}

// The loop stalls (here: a pass that sleeps) while a run begins. The rider's
// pace is judged by when its bytes arrived, so the blocks that come after
// the stall at riding pace are not taken for a run ahead of real time.
struct Stall {
    std::atomic<int> phase{0};  // 1 asked, 2 stalling, 3 done, 4 the begin was read
};

void stall_pass(void* user, const World* w) {
    auto* s = static_cast<Stall*>(user);
    if (s->phase.load() == 3) {
        // The blocks wait until the begin has been read on its own: read in
        // one piece with them, it would carry their (later) arrival stamp.
        for (const auto& c : w->clients)
            if (c->id && c->last_event == EVENT_BEG) s->phase = 4;
        return;
    }
    int asked = 1;
    if (!s->phase.compare_exchange_strong(asked, 2)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    s->phase = 3;
}

TEST_F(ServerTest, ARiderIsNotDroppedWhenTheServerLagsBehindItsSockets) {
    Stall stall;
    restart_lagging(stall_pass, &stall);
    RideBlocks ride = proof_ride(1);
    auto ann = connect_as("ann");
    send_join(ann.get(), ride.level);
    ASSERT_GE(ann->wait_for([](const Received& r) { return r.code == MSG_SJOIN && r.m.sjoin.level[0]; }), 0);
    stall.phase = 1;
    while (stall.phase.load() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The run begins while the server sleeps; it rides on meanwhile, and
    // first 1.5 s of inputs go out at once when the server is back.
    MsgCBeg beg{};
    ann->send(MSG_CBEG, &beg);
    auto begun = std::chrono::steady_clock::now();
    while (stall.phase.load() != 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Under load this thread may have sent the begin late in the stall; the
    // three blocks stand for at least 1.5 s of riding after it.
    std::this_thread::sleep_until(begun + std::chrono::milliseconds(1500));
    for (size_t i = 0; i < 3; ++i) send_block(ann.get(), ride.blocks[i]);
    ann->pump(300);
    EXPECT_LT(ann->wait_notice("server", "Inputs faster than real time", 0), 0);
    EXPECT_FALSE(ann->closed);
    // A rider really ahead of real time is still dropped.
    for (size_t i = 3; i < 12 && i < ride.blocks.size(); ++i) send_block(ann.get(), ride.blocks[i]);
    EXPECT_GE(ann->wait_notice("server", "Inputs faster than real time", WireClient::kHangMs), 0);
}

// The loop stalls for as long as the rider needs, and the start of the run
// and its first 1.5 s of blocks wait in the socket meanwhile: read in one
// piece after the stall, they all carry the kernel's stamp of the last
// block, and the start must still count from before the stall.
struct Hold {
    std::atomic<int> phase{0};  // 1 asked, 2 holding, 3 let go
};

void hold_pass(void* user, const World*) {
    auto* h = static_cast<Hold*>(user);
    int asked = 1;
    if (!h->phase.compare_exchange_strong(asked, 2)) return;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WireClient::kHangMs);
    while (h->phase.load() == 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(ServerTest, ARunBegunWhileTheServerLagsIsJudgedFromWhenItsStartArrived) {
    Hold hold;
    restart_lagging(hold_pass, &hold);
    RideBlocks ride = proof_ride(1);
    ASSERT_GE(ride.blocks.size(), 12u);
    auto ann = connect_as("ann");
    send_join(ann.get(), ride.level);
    ASSERT_GE(ann->wait_for([](const Received& r) { return r.code == MSG_SJOIN && r.m.sjoin.level[0]; }), 0);
    hold.phase = 1;
    while (hold.phase.load() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    MsgCBeg beg{};
    ann->send(MSG_CBEG, &beg);
    // Three blocks are 1.5 s of riding; the allowance alone covers half a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    for (size_t i = 0; i < 3; ++i) send_block(ann.get(), ride.blocks[i]);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    hold.phase = 3;
    ann->pump(300);
    EXPECT_LT(ann->wait_notice("server", "Inputs faster than real time", 0), 0);
    EXPECT_FALSE(ann->closed);
    // A rider really ahead of real time is still dropped.
    for (size_t i = 3; i < 12; ++i) send_block(ann.get(), ride.blocks[i]);
    EXPECT_GE(ann->wait_notice("server", "Inputs faster than real time", WireClient::kHangMs), 0);
}

// With many players online the news is queued side by side on the pool;
// here from the first player on. It must reach the same players, in the
// same order among the rest of their messages, as when the loop queues it.
TEST_F(ServerTest, NewsQueuedOnThePoolReachesWhomItShouldInOrder) {
    options_.news_on_pool_from = 0;
    restart();
    if (loop_->pool.threads.empty()) GTEST_SKIP() << "no pool on one core";
    RideBlocks ride = proof_ride(1);
    // bob hides from everyone but the admins; cid is a stranger.
    auto bob = connect_raw();
    bob->login("bob", "pw");
    MsgCSet set{};
    set.kind = 2;
    bob->send(MSG_CSET, &set);
    ASSERT_GE(bob->wait_notice("server", "Welcome"), 0);
    auto ann = connect_as("ann");
    auto cid = connect_as("cid");
    send_join(bob.get(), ride.level);
    ASSERT_GE(bob->wait_for([](const Received& r) { return is_code(r, MSG_SJOIN) && r.m.sjoin.level[0]; }), 0);
    // ann, on bob's level, begins a run: bob hears of her join before her start.
    send_join(ann.get(), ride.level);
    MsgCBeg beg{};
    ann->send(MSG_CBEG, &beg);
    ASSERT_GE(bob->wait_for([](const Received& r) { return is_code(r, MSG_SBEG); }), 0);
    int at = bob->wait_for([](const Received& r) { return is_code(r, MSG_SUSER) && !std::strcmp(r.m.suser.name, "ann"); });
    ASSERT_GE(at, 0);
    uint16_t ann_id = bob->got[static_cast<size_t>(at)].m.suser.user_id;
    int ann_join = -1, ann_beg = -1;
    for (size_t i = 0; i < bob->got.size(); ++i) {
        const Received& r = bob->got[i];
        if (r.code == MSG_SJOIN && r.m.sjoin.user_id == ann_id && r.m.sjoin.level[0] && ann_join < 0) ann_join = int(i);
        if (r.code == MSG_SBEG && r.m.sbeg.user_id == ann_id && ann_beg < 0) ann_beg = int(i);
    }
    EXPECT_GE(ann_join, 0);
    EXPECT_GT(ann_beg, ann_join);
    // A line on #main reaches everyone.
    MsgCChat say{};
    copy_bounded(say.channel, "#main");
    copy_bounded(say.text, "hello all");
    ann->send(MSG_CCHAT, &say);
    auto said = [](const Received& r) { return is_code(r, MSG_SCHAT) && !std::strcmp(r.m.schat.text, "hello all"); };
    EXPECT_GE(bob->wait_for(said), 0);
    EXPECT_GE(cid->wait_for(said), 0);
    // The admin learns where hidden bob went; the stranger learns nothing of him.
    at = ann->wait_for([](const Received& r) { return is_code(r, MSG_SUSER) && !std::strcmp(r.m.suser.name, "bob"); });
    ASSERT_GE(at, 0);
    uint16_t bob_id = ann->got[static_cast<size_t>(at)].m.suser.user_id;
    EXPECT_GE(ann->wait_for([&](const Received& r) { return is_code(r, MSG_SJOIN) && r.m.sjoin.user_id == bob_id && r.m.sjoin.level[0]; }), 0);
    cid->pump(200);
    for (const Received& r : cid->got) {
        EXPECT_FALSE(r.code == MSG_SUSER && r.m.suser.user_id == bob_id);
        EXPECT_FALSE(r.code == MSG_SJOIN && r.m.sjoin.user_id == bob_id);
    }
}

// The account is deleted by the admin command while its player rides on.
TEST_F(ServerTest, ARunFinishedAfterTheAccountWasDeletedIsNotStored) {
    RideBlocks ride = proof_ride(1);
    auto bob = connect_as("bob");
    send_join(bob.get(), ride.level);
    ASSERT_GE(bob->wait_for([](const Received& r) { return is_code(r, MSG_SJOIN) && r.m.sjoin.level[0]; }), 0);
    // Goes straight to the store, past the running server, so bob's connection is still open when
    // his finish arrives. The join was confirmed before this, so the level cannot be the reason
    // for the refusal.
    ASSERT_EQ(store_.ops->user_delete(store_.db, "bob"), 0);
    send_ride(bob.get(), ride);
    EXPECT_GE(bob->wait_notice("server", "Time not stored: your account no longer exists"), 0);
    EXPECT_TRUE(bob->wait_closed());
    // Not even the driver gets a time: bob's log holds what came up to the close.
    EXPECT_EQ(bob->count(MSG_STIME), 0);
    std::vector<StoreTime> best;
    ASSERT_EQ(store_.ops->best_times(store_.db, ride.level, 10, &best), 0);
    EXPECT_TRUE(best.empty());
}

TEST_F(ServerTest, ALateWatcherGetsTheRunsCurrentStateThenItsInputs) {
    RideBlocks ride = proof_ride(1);
    auto ann = connect_as("ann");
    send_join(ann.get(), ride.level);
    MsgCBeg beg{};
    ann->send(MSG_CBEG, &beg);
    send_block(ann.get(), ride.blocks[0]);
    send_block(ann.get(), ride.blocks[1]);
    ann->pump(100);

    auto bob = connect_as("bob");
    send_join(bob.get(), ride.level);
    int at = bob->wait_for([](const Received& r) { return is_code(r, MSG_SDSTATE); });
    ASSERT_GE(at, 0);
    const MsgSDState& d = bob->got[size_t(at)].m.sdstate;
    ASSERT_EQ(d.dstate.size, DSTATE_SIZE);

    // The same two blocks simulated here give the same snapshot.
    Replay r;
    ASSERT_EQ(replay_init(&r), 0);
    ASSERT_EQ(replay_load_file(&r, "rec/QWQUU001.rec"), 0);
    LevelFile level;
    LevelCollision collision{};
    char base[LEVEL_NAME_SIZE];
    int used = 0;
    ASSERT_EQ(level_load_by_ref(&collision, &level, ride.level, LEVEL_SOURCE_AUTO, LevelDirs{}, base, &used), 0);
    replay_restart(&r, collision);
    for (int i = 0; i < 512; ++i) ASSERT_TRUE(replay_step(&r, collision));
    uint8_t expected[DSTATE_SIZE];
    dstate_write(r.play_state, expected);
    EXPECT_EQ(std::memcmp(d.dstate.bytes, expected, DSTATE_SIZE), 0);
    EXPECT_EQ(d.prev_input, r.block_prev.keys);
    replay_destroy(&r);
    level_free(&level);
    collision_release(&collision);

    size_t mark = bob->got.size();
    send_block(ann.get(), ride.blocks[2]);
    EXPECT_GE(bob->wait_for([](const Received& got) { return is_code(got, MSG_SINP); }, WireClient::kHangMs, mark), 0);
}

// Ann and bob share a level while cid is on another. The run must reach bob and not cid, though
// cid still hears which level ann joined.
TEST_F(ServerTest, RunsAreRelayedOnlyToPlayersOnTheSameLevel) {
    RideBlocks one = proof_ride(1);
    RideBlocks two = proof_ride(2);
    auto ann = connect_as("ann");
    auto bob = connect_as("bob");
    auto cid = connect_as("cid");
    send_join(ann.get(), one.level);
    send_join(bob.get(), one.level);
    send_join(cid.get(), two.level);
    ASSERT_GE(cid->wait_for([](const Received& r) { return is_code(r, MSG_SJOIN) && r.m.sjoin.level[0]; }), 0);
    MsgCBeg beg{};
    ann->send(MSG_CBEG, &beg);
    send_block(ann.get(), one.blocks[0]);
    // Bob having the block shows that the relay has taken place. Only then does the absence of it
    // at cid mean something, after a further pump for stragglers.
    EXPECT_GE(bob->wait_for([](const Received& r) { return is_code(r, MSG_SINP); }), 0);
    cid->pump(200);
    EXPECT_EQ(cid->count(MSG_SBEG), 0);
    EXPECT_EQ(cid->count(MSG_SINP), 0);
    // Everyone hears where ann went.
    EXPECT_GE(cid->wait_for([&](const Received& r) { return is_code(r, MSG_SJOIN) && !std::strcmp(r.m.sjoin.level, one.level.name); }), 0);
}

// A relay goes to the players of the driver's level as they are now: a
// player who moves takes the relays of its new level with it and gets none
// of the old one's, and one who leaves a level's players leaves them going.
TEST_F(ServerTest, RelaysFollowPlayersBetweenLevelsAndPastThoseWhoLeave) {
    RideBlocks one = proof_ride(1);
    RideBlocks two = proof_ride(2);
    auto ann = connect_as("ann");
    auto bob = connect_as("bob");
    auto cid = connect_as("cid");
    auto joined = [](WireClient* c, const LevelRef& level) {
        send_join(c, level);
        return c->wait_for([&](const Received& r) { return is_code(r, MSG_SJOIN) && !std::strcmp(r.m.sjoin.level, level.name); });
    };
    ASSERT_GE(joined(ann.get(), one.level), 0);
    ASSERT_GE(joined(bob.get(), one.level), 0);
    ASSERT_GE(joined(cid.get(), two.level), 0);
    // bob moves to the second level; the server has taken the join once
    // bob hears of it.
    size_t mark = bob->got.size();
    send_join(bob.get(), two.level);
    ASSERT_GE(bob->wait_for([&](const Received& r) { return is_code(r, MSG_SJOIN) && !std::strcmp(r.m.sjoin.level, two.level.name); }, 3000, mark), 0);
    // ann's run on the first level: bob hears her chat line, queued after
    // any relay, and no relay.
    mark = bob->got.size();
    MsgCBeg beg{};
    ann->send(MSG_CBEG, &beg);
    send_block(ann.get(), one.blocks[0]);
    MsgCChat line{};
    std::strcpy(line.channel, "#main");
    std::strcpy(line.text, "after my block");
    ann->send(MSG_CCHAT, &line);
    ASSERT_GE(bob->wait_for([](const Received& r) { return is_code(r, MSG_SCHAT) && !std::strcmp(r.m.schat.text, "after my block"); }, 3000, mark), 0);
    for (size_t i = mark; i < bob->got.size(); ++i) {
        EXPECT_NE(bob->got[i].code, MSG_SBEG);
        EXPECT_NE(bob->got[i].code, MSG_SINP);
    }
    // cid's run on the second level reaches bob.
    mark = bob->got.size();
    cid->send(MSG_CBEG, &beg);
    send_block(cid.get(), two.blocks[0]);
    EXPECT_GE(bob->wait_for([](const Received& r) { return is_code(r, MSG_SINP); }, 3000, mark), 0);
    // ann follows to the second level, cid goes away: bob's run reaches ann.
    ASSERT_GE(joined(ann.get(), two.level), 0);
    cid.reset();
    ASSERT_GE(ann->wait_for([](const Received& r) { return is_code(r, MSG_SUSERDEL); }), 0);
    mark = ann->got.size();
    bob->send(MSG_CBEG, &beg);
    send_block(bob.get(), two.blocks[0]);
    EXPECT_GE(ann->wait_for([](const Received& r) { return is_code(r, MSG_SINP); }, 3000, mark), 0);
}

TEST_F(ServerTest, AMalformedFrameDropsOnlyItsSender) {
    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
    };
    // In each row the first byte equals the number of bytes after the code: {2, 0, MSG_CBEG, 0, 0}
    // has two. The lengths are consistent, so what must be refused is the code or a payload that
    // does not fit it.
    const Case cases[] = {
        {"unknown code", {0, 0, 40}},
        {"server-only code", {1, 0, 32, 0}},
        {"bytes left over", {2, 0, MSG_CBEG, 0, 0}},
        {"short payload", {1, 0, MSG_CSET, 0}},
    };
    auto bob = connect_as("bob");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection for each row, as the frame before it ended the last one. Bob stays
        // connected through all four, and his chat at the end shows that the server still works
        // for him.
        auto bad = connect_as("cid");
        bad->send_raw(c.frame.data(), c.frame.size());
        EXPECT_TRUE(bad->wait_closed());
    }
    MsgCChat say{};
    copy_bounded(say.channel, "#main");
    copy_bounded(say.text, "hello");
    bob->send(MSG_CCHAT, &say);
    EXPECT_GE(bob->wait_notice("#main", "hello"), 0);
}

TEST_F(ServerTest, AClientThatStopsReadingIsDroppedAndTheOthersGoOn) {
    auto ann = connect_as("ann");
    auto slow = connect_raw(4096);
    slow->login("bob", "pw");
    slow->pump(200);
    // Announcements reach everyone; bob reads none of them.
    MsgCChat cmd{};
    copy_bounded(cmd.channel, "rcon");
    std::string text = "announce " + std::string(240, 'x');
    copy_bounded(cmd.text, text.c_str());
    for (int i = 0; i < 10000; ++i) {
        ann->send(MSG_CCHAT, &cmd);
        if (i % 100 == 0) ann->pump(1);
    }
    MsgCChat say{};
    copy_bounded(say.channel, "#main");
    copy_bounded(say.text, "after the flood");
    ann->send(MSG_CCHAT, &say);
    EXPECT_GE(ann->wait_notice("#main", "after the flood", WireClient::kHangMs), 0);
    // Bob's connection is gone: reading it now ends in the close.
    EXPECT_TRUE(slow->wait_closed(10000));
    EXPECT_LT(slow->count(MSG_SCHAT), 10000);
}

TEST_F(ServerTest, AConnectionThatNeverLogsInIsClosed) {
    stop();
    options_.login_timeout_ms = 300;
    restart();
    auto idle = connect_raw();
    auto ann = connect_as("ann");
    EXPECT_TRUE(idle->wait_closed(5000));
    ann->pump(500);
    EXPECT_FALSE(ann->closed) << "a player who logged in stays";
}

TEST_F(ServerTest, ChatIsRateLimitedAndRconIsForAdmins) {
    auto ann = connect_as("ann");
    auto bob = connect_as("bob");
    MsgCChat say{};
    copy_bounded(say.channel, "#main");
    // Ten lines at once, of which ann is expected to receive five. Bob gets a notice about the
    // rest.
    for (int i = 0; i < 10; ++i) {
        std::snprintf(say.text, sizeof say.text, "line %d", i);
        bob->send(MSG_CCHAT, &say);
    }
    EXPECT_GE(bob->wait_notice("server", "Slow down"), 0);
    ann->pump(WORLD_LATER_MS + 200);  // chat to the others may wait that long
    int lines = 0;
    // Counts the #main channel alone, as notices from the server are schat messages too.
    for (const Received& r : ann->got) lines += r.code == MSG_SCHAT && !std::strcmp(r.m.schat.channel, "#main");
    EXPECT_EQ(lines, 5);

    MsgCChat rcon{};
    copy_bounded(rcon.channel, "rcon");
    copy_bounded(rcon.text, "kick ann");
    // Ann is the target, and she must still be connected for the commands below, so this also
    // shows that the refused command had no effect.
    bob->send(MSG_CCHAT, &rcon);
    EXPECT_GE(bob->wait_notice("rcon", "Not allowed"), 0);
    // The answer goes to the admin on the rcon channel, while the player concerned is told on the
    // server channel; both are checked.
    copy_bounded(rcon.text, "mute bob 5");
    ann->send(MSG_CCHAT, &rcon);
    EXPECT_GE(ann->wait_notice("rcon", "Muted bob"), 0);
    EXPECT_GE(bob->wait_notice("server", "You are muted for 5 minutes"), 0);
    // Has to follow the mute, which needs bob online to get his notice.
    copy_bounded(rcon.text, "kick bob");
    ann->send(MSG_CCHAT, &rcon);
    EXPECT_GE(bob->wait_notice("server", "You were kicked"), 0);
    EXPECT_TRUE(bob->wait_closed());
    // Comes last because it ends the server for everyone. The notice must reach ann before her
    // connection closes.
    copy_bounded(rcon.text, "shutdown");
    ann->send(MSG_CCHAT, &rcon);
    EXPECT_GE(ann->wait_notice("server", "The server is shutting down"), 0);
    EXPECT_TRUE(ann->wait_closed());
}

}  // namespace
