// File transfers with the server: levels it asks for, levels and replays it
// serves, and the limits it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/strings.h"
#include "server/levels.h"
#include "server_fixture.h"
#include "sim/bike.h"
#include "sim/level_file.h"

namespace {

// A path that cannot be opened gives an empty vector, not an error. SetUp rejects that for the
// sample level, and since bytes_ is then known to be non-empty, a missing stored file also fails
// the comparison with it.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Collects one download: its xbeg size and the concatenated chunks, or the
// xfail reason.
struct Fetched {
    // -1 means that no xbeg came, which differs from an announced size of 0. In the same way fail
    // stays -1 unless an xfail arrives, so a request that got no answer has both at -1.
    int32_t size = -1;
    std::vector<uint8_t> data;
    int fail = -1;
};

// Sends one request and reads the answer out of the client's message log instead of consuming
// messages. Only entries from mark on with this transfer id count, so answers to earlier requests
// cannot leak in. The first wait ends early just for an xfail or an empty xbeg; an ordinary
// download is gathered by the loop after it.
Fetched fetch(WireClient* c, uint16_t id, uint8_t type, int64_t key, const char* name) {
    size_t mark = c->got.size();
    MsgXReq req{};
    req.transfer_id = id;
    req.type = type;
    req.key = key;
    copy_bounded(req.file, name);
    c->send(MSG_XREQ, &req);
    Fetched f;
    int end = c->wait_for(
        [&](const Received& r) {
            if (r.code == MSG_XFAIL && r.m.xfail.transfer_id == id) return true;
            if (r.code == MSG_XBEG && r.m.xbeg.transfer_id == id && r.m.xbeg.size == 0) return true;
            return false;
        },
        300, mark);
    (void)end;
    // Wait until every announced byte came.
    for (int tries = 0; tries < 300; ++tries) {
        // Each pass rebuilds the result from mark, because adding to the previous pass's data
        // would append the same chunks twice.
        f = Fetched{};
        for (size_t i = mark; i < c->got.size(); ++i) {
            const Received& r = c->got[i];
            if (r.code == MSG_XFAIL && r.m.xfail.transfer_id == id) f.fail = r.m.xfail.reason;
            if (r.code == MSG_XBEG && r.m.xbeg.transfer_id == id) f.size = r.m.xbeg.size;
            if (r.code == MSG_XDATA && r.m.xdata.transfer_id == id)
                f.data.insert(f.data.end(), r.m.xdata.chunk.bytes, r.m.xdata.chunk.bytes + r.m.xdata.chunk.size);
        }
        // A refusal ends the wait even if some data came. Without one, size must be known before
        // it is compared: the initial -1 cast to size_t would be a huge number.
        if (f.fail >= 0 || (f.size >= 0 && f.data.size() >= size_t(f.size))) break;
        c->pump(10);
    }
    return f;
}

// Answers the server's request for a level with the file's bytes.
void upload(WireClient* c, uint16_t id, const std::vector<uint8_t>& bytes, int32_t announced) {
    MsgXBeg beg{};
    beg.transfer_id = id;
    // Passed apart from bytes so that a test can announce a size that differs from what it sends.
    beg.size = announced;
    copy_bounded(beg.file, "x");
    c->send(MSG_XBEG, &beg);
    // 5000 bytes go out as chunks of 4096 and 904. An empty vector sends the xbeg alone.
    for (size_t at = 0; at < bytes.size(); at += 4096) {
        MsgXData d{};
        d.transfer_id = id;
        d.chunk.size = static_cast<uint16_t>(std::min<size_t>(4096, bytes.size() - at));
        std::memcpy(d.chunk.bytes, bytes.data() + at, d.chunk.size);
        c->send(MSG_XDATA, &d);
    }
}

class TransferTest : public ServerTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, since overriding SetUp replaces its version. A failed
        // ASSERT in here makes gtest skip the test body.
        ServerTest::SetUp();
        bytes_ = read_file(VURIX_SOURCE_DIR "/tests/cli/data/shortflat.lev");
        ASSERT_FALSE(bytes_.empty());
        LevelFile l;
        ASSERT_EQ(level_read_memory(&l, bytes_.data(), bytes_.size()), 0);
        // The identity comes from parsing the file itself, so the reference still matches if the
        // sample level is replaced. It is taken before level_free releases the parsed level.
        ref_ = level_ref_make("shortflat", l.identity);
        level_free(&l);
    }
    // Joins the level as c and waits for the server's request for it.
    int asked(WireClient* c) {
        send_join(c, ref_);
        int at = c->wait_for([](const Received& r) { return r.code == MSG_XREQ; });
        // The int return leaves room for -1 beside all 16-bit ids. Callers must check it before
        // casting back to uint16_t.
        if (at < 0) return -1;
        const MsgXReq& q = c->got[size_t(at)].m.xreq;
        // EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
        // function that returns int.
        EXPECT_EQ(q.type, 2);
        EXPECT_STREQ(q.file, "shortflat");
        return q.transfer_id;
    }
    std::vector<uint8_t> bytes_;
    LevelRef ref_;
};

TEST_F(TransferTest, ALevelTheServerLacksIsAskedForCheckedKeptAndServedToOthers) {
    auto ann = connect_as("ann");
    int id = asked(ann.get());
    ASSERT_GE(id, 0);
    upload(ann.get(), uint16_t(id), bytes_, int32_t(bytes_.size()));
    auto bob = connect_as("bob");
    Fetched f;
    // The upload may still be in progress when bob first asks, so refusals are retried until an
    // xbeg comes. Each try has its own transfer id, which keeps a late answer from being taken for
    // the next one.
    for (int i = 0; i < 50 && f.size < 0; ++i) f = fetch(bob.get(), uint16_t(i), 0, 0, "shortflat");
    ASSERT_EQ(f.fail, -1);
    EXPECT_EQ(f.size, int32_t(bytes_.size()));
    EXPECT_EQ(f.data, bytes_);
    Fetched by_ref = fetch(bob.get(), 99, 1, ref_.identity, "shortflat");
    EXPECT_EQ(by_ref.data, bytes_);
    // Flipping the lowest bit keeps the name right and makes the identity wrong, so a match by
    // name alone would fail here.
    EXPECT_EQ(fetch(bob.get(), 100, 1, ref_.identity ^ 1, "shortflat").fail, 3) << "another identity";
    char file[64];
    // The identity is padded to eight hex digits: 0x1A2B would give levels/shortflat_00001A2B.lev.
    std::snprintf(file, sizeof file, "levels/shortflat_%08X.lev", ref_.identity);
    EXPECT_EQ(read_file((data_->path / file).string()), bytes_);
}

// A download of the level asked while another player is still uploading it
// waits for the upload: served when it is kept, refused when it fails.
TEST_F(TransferTest, ALevelAskedForWhileItIsBeingUploadedIsAnsweredWhenTheUploadEnds) {
    for (bool completes : {false, true}) {  // a kept level is not asked for again
        SCOPED_TRACE(completes ? "the upload completes" : "the upload fails");
        auto ann = connect_as("ann");
        int id = asked(ann.get());
        ASSERT_GE(id, 0);
        // Half the file is in when bob asks.
        std::vector<uint8_t> half(bytes_.begin(), bytes_.begin() + bytes_.size() / 2);
        upload(ann.get(), uint16_t(id), half, int32_t(bytes_.size()));
        auto bob = connect_as("bob");
        MsgXReq req{};
        req.transfer_id = 7;
        req.type = 0;
        copy_bounded(req.file, "shortflat");
        size_t mark = bob->got.size();
        bob->send(MSG_XREQ, &req);
        // ann's first half was sent before bob logged in; a chat round trip
        // of ann's shows the server has read it, and bob has had no answer.
        MsgCChat line{};
        copy_bounded(line.channel, "#main");
        copy_bounded(line.text, "halfway");
        ann->send(MSG_CCHAT, &line);
        ASSERT_GE(bob->wait_notice("#main", "halfway"), 0);
        EXPECT_LT(bob->wait_for([](const Received& r) { return r.code == MSG_XFAIL || r.code == MSG_XBEG; }, 0, mark), 0);
        if (completes) {
            std::vector<uint8_t> rest(bytes_.begin() + bytes_.size() / 2, bytes_.end());
            for (size_t at = 0; at < rest.size(); at += 4096) {
                MsgXData d{};
                d.transfer_id = uint16_t(id);
                d.chunk.size = static_cast<uint16_t>(std::min<size_t>(4096, rest.size() - at));
                std::memcpy(d.chunk.bytes, rest.data() + at, d.chunk.size);
                ann->send(MSG_XDATA, &d);
            }
        } else {
            MsgXFail f{};
            f.transfer_id = uint16_t(id);
            f.reason = 3;
            ann->send(MSG_XFAIL, &f);
        }
        int at = bob->wait_for([](const Received& r) { return r.code == MSG_XFAIL || r.code == MSG_XBEG; }, WireClient::kHangMs, mark);
        ASSERT_GE(at, 0);
        const Received& answer = bob->got[size_t(at)];
        if (completes) {
            ASSERT_EQ(answer.code, MSG_XBEG);
            EXPECT_EQ(answer.m.xbeg.size, int32_t(bytes_.size()));
        } else {
            ASSERT_EQ(answer.code, MSG_XFAIL);
            EXPECT_EQ(answer.m.xfail.reason, 3);
        }
    }
}

// A run ridden while the server still lacks its level, and finished before
// the rider's upload of it is complete, is judged when the upload ends.
TEST_F(TransferTest, ARunThatBeatsItsLevelsUploadIsJudgedWhenTheUploadEnds) {
    // Throttle alone rides this level to its flower: count the steps on the
    // server's own reading of the file.
    ScratchDir scratch;
    LevelStore levels;
    ASSERT_EQ(level_store_start(&levels, scratch.path.string()), 0);
    ASSERT_EQ(level_store_add(&levels, ref_, bytes_.data(), bytes_.size()), 0);
    const ServerLevel* level = nullptr;
    ASSERT_EQ(level_store_get(&levels, ref_, &level), 0);
    BikeState bike;
    bike_init(&bike, level->collision);
    int64_t steps = 0;
    while (bike_run_state(bike) == RUN_RUNNING && steps < 20000) {
        bike_step(&bike, level->collision, InputFrame{KEY_THROTTLE, 0}, 0);
        ++steps;
    }
    ASSERT_EQ(bike_run_state(bike), uint32_t(RUN_FINISHED));
    RideBlocks ride;
    ride.level = ref_;
    ride.frames = steps;
    for (int64_t at = 0; at < steps; at += 256) {
        InputFrame prev = at ? InputFrame{KEY_THROTTLE, 0} : InputFrame{};
        ride.blocks.push_back(steady_block(KEY_THROTTLE, size_t(std::min<int64_t>(256, steps - at)), prev));
    }

    struct Case {
        const char* what;
        bool upload;  // else the rider's client says it has no such file
        const char* refusal;  // null: the time is stored
    };
    const Case cases[] = {  // a kept level is not asked for again: the failure first
        {"the upload fails", false, "Time not accepted: the server does not have the level"},
        {"the upload completes", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ann = connect_as("ann");
        int id = asked(ann.get());
        ASSERT_GE(id, 0);
        size_t mark = ann->got.size();
        send_ride(ann.get(), ride);
        if (c.upload) {
            upload(ann.get(), uint16_t(id), bytes_, int32_t(bytes_.size()));
        } else {
            MsgXFail f{};
            f.transfer_id = uint16_t(id);
            f.reason = 3;
            ann->send(MSG_XFAIL, &f);
        }
        if (c.refusal) {
            EXPECT_GE(ann->wait_notice("server", c.refusal, WireClient::kHangMs), 0);
            continue;
        }
        int at = ann->wait_for([](const Received& r) { return r.code == MSG_STIME && r.m.stime.type == 1; }, WireClient::kHangMs, mark);
        ASSERT_GE(at, 0);
        EXPECT_EQ(ann->got[size_t(at)].m.stime.time, steps);
        EXPECT_LT(ann->wait_notice("server", "Time not accepted", 0), 0);
        std::vector<StoreTime> best;
        ASSERT_EQ(store_.ops->best_times(store_.db, ref_, 10, &best), 0);
        ASSERT_EQ(best.size(), 1u);
        EXPECT_EQ(best[0].run.time, steps);
    }
}

TEST_F(TransferTest, UploadsThatAreNotTheLevelAskedForAreRefused) {
    struct Case {
        const char* what;
        int32_t announced;
        size_t sent;  // bytes of the file sent
        bool corrupt;
        int abort;  // expected xabort reason, -1 none
    };
    const Case cases[] = {
        {"over the size limit", 4194305, 0, false, 4},
        {"more data than announced", 100, 200, false, 4},
        {"not a level", -2, 0, true, -1},  // announced = the file's size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ann = connect_as("ann");
        int id = asked(ann.get());
        ASSERT_GE(id, 0);
        // A sent of 0 stands for the whole file, 200 for its first 200 bytes. The inner min keeps
        // the range inside bytes_ if the file is shorter.
        std::vector<uint8_t> bytes(bytes_.begin(), bytes_.begin() + std::min(c.sent ? c.sent : bytes_.size(), bytes_.size()));
        // The first 100 bytes and the length stay as they were, so the announced size is still
        // true and only the content is wrong.
        if (c.corrupt) std::fill(bytes.begin() + 100, bytes.end(), uint8_t(0x5A));
        size_t mark = ann->got.size();
        upload(ann.get(), uint16_t(id), bytes, c.announced == -2 ? int32_t(bytes.size()) : c.announced);
        // Where no abort is expected the wait has to run out, so it is kept short. The mark
        // precedes the upload, so an abort sent at once is still found.
        int at = ann->wait_for([](const Received& r) { return r.code == MSG_XABORT; }, c.abort >= 0 ? 3000 : 300, mark);
        if (c.abort >= 0) {
            ASSERT_GE(at, 0);
            EXPECT_EQ(ann->got[size_t(at)].m.xabort.reason, c.abort);
        } else {
            EXPECT_LT(at, 0);
        }
        auto bob = connect_as("bob");
        // For the corrupt level no xabort is expected, so this lookup is what shows that the
        // upload was turned down.
        EXPECT_EQ(fetch(bob.get(), 1, 1, ref_.identity, "shortflat").fail, 3) << "nothing was kept";
    }
}

TEST_F(TransferTest, RequestsTheServerDoesNotServeAreRefusedByReason) {
    auto bob = connect_as("bob");
    struct Case {
        uint8_t type;
        int64_t key;
        const char* name;
        int reason;
    };
    const Case cases[] = {
        {0, 0, "../../etc/passwd", 3}, {0, 0, "nosuchlevel", 3}, {0, 0, "", 3},
        {4, 12345, "", 3},             {5, 1, "", 2},            {2, 0, "x", 2},
    };
    // Runs on through all the requests, because they share one connection and fetch tells answers
    // apart by id.
    uint16_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetch(bob.get(), id++, c.type, c.key, c.name).fail, c.reason);
    }
    // An internal level is served from the resources.
    Fetched f = fetch(bob.get(), id++, 0, 0, "QWQUU001");
    EXPECT_EQ(f.fail, -1);
    EXPECT_GT(f.size, 0);
    // fetch stops once at least size bytes came; the equality also catches a surplus.
    EXPECT_EQ(f.data.size(), size_t(f.size));
}

TEST_F(TransferTest, ReplaysFollowTheirPublicState) {
    RideBlocks ride = proof_ride(1);
    auto ann = connect_as("ann");
    MsgCSet priv{};
    priv.kind = 4;  // new replays not public
    ann->send(MSG_CSET, &priv);
    send_join(ann.get(), ride.level);
    send_ride(ann.get(), ride, 2);
    int at = ann->wait_for([](const Received& r) { return r.code == MSG_STIME && r.m.stime.type == 1; });
    ASSERT_GE(at, 0);
    int64_t id = ann->got[size_t(at)].m.stime.replay_id;
    EXPECT_EQ(ann->got[size_t(at)].m.stime.flags & 0x0C, 0);

    auto cid = connect_as("cid");
    EXPECT_EQ(fetch(cid.get(), 1, 4, id, "").fail, 3) << "a private replay";
    Fetched own = fetch(ann.get(), 1, 4, id, "");
    EXPECT_EQ(own.fail, -1);
    EXPECT_EQ(own.data.size(), size_t(own.size));

    size_t mark = cid->got.size();
    MsgCSet pub{};
    pub.kind = 9;  // replay public
    pub.value = id;
    ann->send(MSG_CSET, &pub);
    int note = cid->wait_for([&](const Received& r) { return r.code == MSG_SRECPUB && r.m.srecpub.replay_id == id; }, WireClient::kHangMs, mark);
    ASSERT_GE(note, 0);
    EXPECT_EQ(cid->got[size_t(note)].m.srecpub.state, 1);
    Fetched f = fetch(cid.get(), 2, 4, id, "");
    EXPECT_EQ(f.data, own.data);
    // Someone else's replay cannot be changed.
    pub.kind = 8;
    cid->send(MSG_CSET, &pub);
    EXPECT_GE(cid->wait_notice("server", "No replay"), 0);
}

TEST_F(TransferTest, DownloadsAtOnceAreBoundedPerConnection) {
    auto bob = connect_as("bob");
    // All five in one write, so that they meet the server together.
    bob->hold = true;
    // Ids 0 to 3 are expected to be served and id 4, the fifth, to be refused with reason 1.
    for (uint16_t id = 0; id < 5; ++id) {
        MsgXReq req{};
        req.transfer_id = id;
        req.type = 0;
        copy_bounded(req.file, "QWQUU002");
        bob->send(MSG_XREQ, &req);
    }
    bob->flush();
    bob->hold = false;
    int fail = bob->wait_for([](const Received& r) { return r.code == MSG_XFAIL; });
    ASSERT_GE(fail, 0);
    EXPECT_EQ(bob->got[size_t(fail)].m.xfail.transfer_id, 4);
    EXPECT_EQ(bob->got[size_t(fail)].m.xfail.reason, 1);
    // Gives a late fifth xbeg time to show up before the count.
    bob->pump(300);
    EXPECT_EQ(bob->count(MSG_XBEG), 4);
}

}  // namespace
