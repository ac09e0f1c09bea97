// Battles from request to winner.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "base/resources.h"
#include "base/stream.h"
#include "base/strings.h"
#include "server_fixture.h"

namespace {

// Keeps internal level n under another name in the server's data folder: a
// level the server has, that is not internal, and that its proof ride
// finishes. Returns its reference.
LevelRef copy_level(const ScratchDir& data, int n, const char* name, const RideBlocks& ride) {
    char file_name[32];
    // Level 1 gives "QWQUU001.lev", the name of the level inside the resource file.
    std::snprintf(file_name, sizeof file_name, "QWQUU0%02d.lev", n);
    Stream s;
    EXPECT_EQ(resource_open(&s, file_name), 0);
    uint64_t size = 0;
    EXPECT_EQ(stream_size(&s, &size), ERR_OK);
    std::vector<char> bytes(size);
    EXPECT_EQ(stream_read(&s, bytes.data(), size), ERR_OK);
    stream_close(&s);
    char file[64];
    // The bytes are copied unchanged, so the copy keeps the identity of the internal level and
    // differs from it by name only. The stream below creates no folders: levels/ has to exist by
    // now.
    std::snprintf(file, sizeof file, "levels/%s_%08X.lev", name, ride.level.identity);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its reference is handed out.
    std::ofstream(data.path / file, std::ios::binary).write(bytes.data(), std::streamsize(size));
    return level_ref_make(name, ride.level.identity);
}

// Adds to the running server a level that battles accept (hill_) and a recorded ride that finishes
// it (ride_). Both come from internal level 1, so they have to be changed together.
class BattleTest : public ServerTest {
protected:
    void SetUp() override {
        // Comes first because copy_level writes into data_, which the base SetUp creates.
        ServerTest::SetUp();
        ride_ = proof_ride(1);
        hill_ = copy_level(*data_, 1, "hill", ride_);
    }
    // Requests a battle. Type 0 goes on after a finish, type 1 ends at the first finish and type 2
    // ranks apples. The message starts zeroed and one byte less than the field is copied, so the
    // name stays terminated.
    void ask(WireClient* c, uint8_t type, uint8_t minutes, LevelRef level) {
        MsgCBtl m{};
        std::memcpy(m.level, level.name, NET_LEVEL_NAME - 1);
        // The message field is signed; the cast keeps the bits, so 0xDEADBEEF travels as
        // -559038737.
        m.identity = int32_t(level.identity);
        m.type = type;
        m.minutes = minutes;
        c->send(MSG_CBTL, &m);
    }
    // Kind 7 acts on the running battle; value 0 ends it with its result standing, not as an
    // abort.
    void control(WireClient* c, int64_t value) {
        MsgCSet m{};
        m.kind = 7;
        m.value = value;
        c->send(MSG_CSET, &m);
    }
    void ride(WireClient* c) { send_ride(c, ride_, 2); }
    RideBlocks ride_;
    LevelRef hill_;
};

bool code_is(const Received& r, uint8_t code) { return r.code == code; }

TEST_F(BattleTest, ABattleRunsFromRequestThroughStandingsToItsWinner) {
    auto ann = connect_as("ann");
    auto bob = connect_as("bob");
    auto cid = connect_as("cid");
    send_join(bob.get(), hill_);
    ask(bob.get(), 0, 2, hill_);
    for (WireClient* w : {ann.get(), bob.get(), cid.get()}) {
        // wait_for answers an index into got, or a negative number when nothing matched, so each
        // result is checked before it is used as an index.
        int at = w->wait_for([](const Received& r) { return code_is(r, MSG_SBTLBEG); });
        ASSERT_GE(at, 0);
        const MsgSBtlBeg& b = w->got[size_t(at)].m.sbtlbeg;
        EXPECT_STREQ(b.level, "hill");
        EXPECT_STREQ(b.starter, "bob");
        EXPECT_EQ(b.minutes, 2);
        // Two minutes are 120 seconds; one second may have passed before the message was made.
        EXPECT_GE(b.seconds_left, 119);
        EXPECT_LE(b.seconds_left, 120);
    }
    // A second request waits in the queue, which everyone mirrors.
    ask(cid.get(), 1, 5, hill_);
    int queued = ann->wait_for([](const Received& r) { return code_is(r, MSG_SQUEUE); });
    ASSERT_GE(queued, 0);
    EXPECT_STREQ(ann->got[size_t(queued)].m.squeue.name, "cid");
    EXPECT_EQ(ann->got[size_t(queued)].m.squeue.type, 1);
    // Kept to recognise the message that takes this same entry off the queue later.
    int32_t entry = ann->got[size_t(queued)].m.squeue.entry_id;

    // A newcomer hears of the battle and the queue.
    {
        auto late = connect_raw();
        late->login("cid", "pw");
        EXPECT_GE(late->wait_for([](const Received& r) { return code_is(r, MSG_SBTLBEG); }), 0);
        EXPECT_GE(late->wait_for([](const Received& r) { return code_is(r, MSG_SQUEUE); }), 0);
    }
    cid = connect_as("cid");  // the newcomer replaced cid's first connection

    ride(bob.get());
    // Type 3 marks a battle standing. cid has not joined hill_, so this also shows that standings
    // reach players outside the level.
    int standing = cid->wait_for([](const Received& r) { return code_is(r, MSG_STIME) && r.m.stime.type == 3; }, WireClient::kHangMs);
    ASSERT_GE(standing, 0);
    const MsgSTime& s = cid->got[size_t(standing)].m.stime;
    EXPECT_STREQ(s.name, "bob");
    EXPECT_EQ(s.time, ride_.frames);
    int64_t winner_replay = s.replay_id;

    // Only the starter or an admin ends it; the end starts the queued one.
    control(cid.get(), 0);
    EXPECT_GE(cid->wait_notice("server", "Only bob or an admin"), 0);
    // cid was told of bob's battle when logging in again. Searching from this mark skips that
    // message; without it the wait for the next battle would find bob's and the starter check
    // would fail.
    size_t mark = cid->got.size();
    control(bob.get(), 0);
    int over = cid->wait_for([](const Received& r) { return code_is(r, MSG_SBTLEND); }, WireClient::kHangMs, mark);
    ASSERT_GE(over, 0);
    EXPECT_EQ(cid->got[size_t(over)].m.sbtlend.aborted, 0);
    // A queue message of type 255 removes the entry it names.
    EXPECT_GE(cid->wait_for([&](const Received& r) { return code_is(r, MSG_SQUEUE) && r.m.squeue.type == 255 && r.m.squeue.entry_id == entry; }, WireClient::kHangMs, mark), 0);
    int next = cid->wait_for([](const Received& r) { return code_is(r, MSG_SBTLBEG); }, WireClient::kHangMs, mark);
    ASSERT_GE(next, 0);
    EXPECT_STREQ(cid->got[size_t(next)].m.sbtlbeg.starter, "cid");

    // The winning replay is there for anyone.
    MsgXReq req{};
    // The client picks this number, and the answer carries it back, which ties the two together.
    req.transfer_id = 7;
    req.type = 4;
    req.key = winner_replay;
    ann->send(MSG_XREQ, &req);
    int beg = ann->wait_for([](const Received& r) { return code_is(r, MSG_XBEG) && r.m.xbeg.transfer_id == 7; });
    ASSERT_GE(beg, 0);
    EXPECT_GT(ann->got[size_t(beg)].m.xbeg.size, 42);

    // The first-finish battle ends at its first verified finish.
    mark = ann->got.size();
    send_join(ann.get(), hill_);
    ride(ann.get());
    EXPECT_GE(ann->wait_for([](const Received& r) { return code_is(r, MSG_SBTLEND); }, WireClient::kHangMs, mark), 0);
}

TEST_F(BattleTest, RequestsOutsideTheRulesAreRefused) {
    auto ann = connect_as("ann");
    struct Case {
        LevelRef level;
        uint8_t type, minutes;
        const char* notice;
    };
    // The minutes 0 and 61 lie just outside the range 1 to 60, and 3 is the first type past the
    // known ones; a bad type gets the same notice as bad minutes.
    const Case cases[] = {
        {ride_.level, 0, 5, "Can't start battle in internal levels"},
        {hill_, 0, 0, "Battles last 1 to 60 minutes"},
        {hill_, 0, 61, "Battles last 1 to 60 minutes"},
        {hill_, 3, 5, "Battles last 1 to 60 minutes"},
        {level_ref_make("", 0), 0, 5, "Battles need a level of your own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        // Three cases share one notice text, so without the mark a later case would pass on the
        // answer to an earlier one.
        size_t mark = ann->got.size();
        ask(ann.get(), c.type, c.minutes, c.level);
        int at = ann->wait_for([&](const Received& r) { return code_is(r, MSG_SCHAT) && std::strstr(r.m.schat.text, c.notice); }, WireClient::kHangMs, mark);
        EXPECT_GE(at, 0);
    }
    // Reads on for a moment, so that a battle begun by mistake has time to show before the count.
    ann->pump(100);
    EXPECT_EQ(ann->count(MSG_SBTLBEG), 0);
    control(ann.get(), 1);
    EXPECT_GE(ann->wait_notice("server", "No battle is running"), 0);
}

TEST_F(BattleTest, AbortEndsWithoutAWinnerAndAdminsMayAbort) {
    auto ann = connect_as("ann");
    auto bob = connect_as("bob");
    ask(bob.get(), 0, 10, hill_);
    ASSERT_GE(bob->wait_for([](const Received& r) { return code_is(r, MSG_SBTLBEG); }), 0);
    // An admin's command travels as a chat line on the channel "rcon", and its answer comes back
    // on that channel. ann did not start this battle, so it is her admin right that counts.
    MsgCChat rcon{};
    copy_bounded(rcon.channel, "rcon");
    copy_bounded(rcon.text, "battle abort");
    ann->send(MSG_CCHAT, &rcon);
    int end = bob->wait_for([](const Received& r) { return code_is(r, MSG_SBTLEND); });
    ASSERT_GE(end, 0);
    EXPECT_EQ(bob->got[size_t(end)].m.sbtlend.aborted, 1);
    EXPECT_GE(ann->wait_notice("rcon", "Battle aborted"), 0);
}

TEST_F(BattleTest, AnAppleBattleRanksApplesTakenWithoutAFinish) {
    RideBlocks apples_ride = proof_ride(2);  // takes 3 apples on its way to the flower
    LevelRef orchard = copy_level(*data_, 2, "orchard", apples_ride);
    auto ann = connect_as("ann");
    auto bob = connect_as("bob");
    send_join(ann.get(), orchard);
    send_join(bob.get(), orchard);
    ask(bob.get(), 2, 5, orchard);
    ASSERT_GE(ann->wait_for([](const Received& r) { return code_is(r, MSG_SBTLBEG); }), 0);
    // The apple-battle flag takes the flower away: the ride ends still running.
    send_ride(ann.get(), apples_ride, 0, 1);
    int at = bob->wait_for([](const Received& r) { return code_is(r, MSG_STIME) && r.m.stime.type == 3; }, WireClient::kHangMs);
    ASSERT_GE(at, 0);
    const MsgSTime& t = bob->got[size_t(at)].m.stime;
    EXPECT_STREQ(t.name, "ann");
    // Apples are ranked through the time field as 2147483647 minus their number: 3 give 2147483644
    // and 4 would give 2147483643, so more apples make the lower, better value.
    EXPECT_EQ(t.time, 2147483647 - 3);
    EXPECT_GT(t.replay_id, 0);
    // Bob saw the apples as they were taken; the last bitmap holds three.
    int last = -1;
    // The scan keeps the last match because earlier bitmaps may hold fewer apples.
    for (size_t i = 0; i < bob->got.size(); ++i)
        if (bob->got[i].code == MSG_SAPPLES) last = int(i);
    ASSERT_GE(last, 0);
    int bits = 0;
    // One bit stands for one apple taken, so the sum over all bytes is their number, whichever
    // apples they were.
    for (uint8_t byte : bob->got[size_t(last)].m.sapples.bitmap) bits += __builtin_popcount(byte);
    EXPECT_EQ(bits, 3);
    // Not a finish: nothing in the time tables.
    EXPECT_EQ(bob->count(MSG_STIME), 1);
    std::vector<StoreTime> best;
    // The store is asked directly, so an entry that was saved without any message to bob would
    // show up too.
    ASSERT_EQ(store_.ops->best_times(store_.db, orchard, 10, &best), 0);
    EXPECT_TRUE(best.empty());
}

}  // namespace
