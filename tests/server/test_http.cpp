// The public web pages against a running server and its database: every
// page and API address answers, tables come out as the game orders them,
// players' names are escaped, replays kept from view are not served, and
// hostile requests are refused while the pages go on answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/strings.h"
#include "http_client.h"
#include "server/http_service.h"
#include "server/http_text.h"
#include "server_fixture.h"
#include "sim/internal_levels.h"
#include "sim/rec_file.h"
#include "sim/replay.h"

namespace {

// Builds the reference of internal level n, counted from 1: n = 1 gives QWQUU001 and entry 0 of
// the identity table. The table must already be set and hold at least n entries.
LevelRef internal(int n) {
    char name[LEVEL_NAME_SIZE];
    std::snprintf(name, sizeof name, "QWQUU0%02d", n);
    return level_ref_make(name, internal_level_identities()[static_cast<size_t>(n - 1)]);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int32_t add_user(Store* store, const char* name) {
    StoreUser u;
    copy_bounded(u.name, name);
    copy_bounded(u.password, "x");
    EXPECT_EQ(store->ops->user_add(store->db, &u), 0) << name;
    return u.id;
}

// Stores a run directly, without a ride or its verification. Time counts steps of 1/500 second:
// 9000 is shown as 00:18:00. Runs added here share one date, so between equal times the order of
// adding has to decide.
int64_t add_run(Store* store, int32_t kuski, const LevelRef& level, int32_t time, uint8_t public_state,
                const std::string& bytes = "REPLAYBYTES") {
    StoreRun run;
    run.kuski = kuski;
    run.level = level;
    run.time = time;
    // Seconds since the start of 2010: 536000000 is 6203 days, 16 hours, 53 minutes and 20
    // seconds.
    run.date = 536000000;  // 2026-12-26 16:53 UTC
    run.public_state = public_state;
    EXPECT_EQ(store->ops->run_add(store->db, &run, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    return run.replay_id;
}

// The server with its web pages on the same database, and a seeded world:
// ann, bob and cid from the fixture (ids 1 to 3) and a player with a name
// made to break HTML.
class HttpTest : public ServerTest {
protected:
    static constexpr const char* kHostile = "<b>x&y</b>";
    // The base class has already started a server without the web hook, so it is stopped and
    // started again with online_publish_hook in place, which passes the online players on to
    // web_.online. The rate limits are read at the end, so a derived fixture must set them before
    // calling this.
    void SetUp() override {
        ServerTest::SetUp();
        stop();
        after_pass_ = online_publish_hook;
        after_pass_user_ = &web_.online;
        start();
        hostile_ = add_user(&store_, kHostile);
        level_ = internal(1);
        HttpOptions o;
        o.host = "127.0.0.1";
        o.db_url = db_->url;
        o.data_dir = data_->path.string();
        o.threads = 2;
        o.rate = rate_;
        o.burst = burst_;
        ASSERT_EQ(http_start(&web_, o), 0);
    }
    // The game server stops first because its hook works on web_.online; the web service has to
    // outlast it.
    void TearDown() override {
        stop();
        http_stop(&web_);
        ServerTest::TearDown();
    }
    HttpAnswer get(const std::string& path, const std::string& extra = "") { return http_get(web_.port, path, extra); }
    std::string level_path() { return "/levels/" + level_key(level_); }

    HttpService web_;
    LevelRef level_;
    int32_t hostile_ = 0;
    double rate_ = 0;  // no limit unless a test asks
    double burst_ = 60;
};

TEST_F(HttpTest, EveryPageAndApiAddressAnswers) {
    // Two finishers on one level: ann in 18 seconds, the hostile name in 16. The latter holds the
    // record, which is why the table below expects 00:16:00 in the lists sorted by record and no
    // records for ann.
    add_run(&store_, 1, level_, 9000, REPLAY_PUBLIC);
    int64_t replay = add_run(&store_, hostile_, level_, 8000, REPLAY_PUBLIC);
    struct Case {
        std::string path;
        int status;
        const char* type;
        // Text the body must hold, compared without regard to case; empty accepts any body, as for
        // the level file, which is looked at after the loop.
        std::string part;
    };
    const std::string key = level_key(level_);
    const Case cases[] = {
        {"/", 200, "text/html", "Newest records"},
        {"/style.css", 200, "text/css", "table{"},
        {"/levels", 200, "text/html", "Internal 01 - Warm Up"},
        {"/levels?sort=record", 200, "text/html", "00:16:00"},
        {"/levels?sort=finishers", 200, "text/html", "Finishers"},
        {"/levels?sort=date", 200, "text/html", "2026-12-26 16:53"},
        {level_path(), 200, "text/html", "00:18:00"},
        {level_path() + ".lev", 200, "application/octet-stream", ""},
        {"/players/ann", 200, "text/html", "00:18:00"},
        {"/players/ANN", 200, "text/html", "<h1>ann</h1>"},
        {"/replays/" + std::to_string(replay) + ".rec", 200, "application/octet-stream", "REPLAYBYTES"},
        {"/api/summary", 200, "application/json", "\"recent_records\""},
        {"/api/levels", 200, "application/json", "\"key\":\"" + key + "\""},
        {"/api/levels?sort=record", 200, "application/json", "\"time_text\":\"00:16:00\""},
        {"/api/levels/" + key, 200, "application/json", "\"time\":8000"},
        {"/api/players/ann", 200, "application/json", "\"records\":0"},
        {"/players/nobody", 404, "text/html", "No player"},
        {"/levels/NOSUCH_00000000", 404, "text/html", "no such level"},
        {"/levels/NOSUCH_00000000.lev", 404, "text/html", "no such level file"},
        {"/levels/bad", 404, "text/html", "No such level"},
        {"/replays/999999.rec", 404, "text/html", "No such replay"},
        {"/replays/abc.rec", 404, "text/html", "No such replay"},
        {"/api/players/nobody", 404, "application/json", "\"error\""},
        {"/api/nothing", 404, "application/json", "\"error\""},
        {"/elsewhere", 404, "text/html", "no page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpAnswer a = get(c.path);
        EXPECT_EQ(a.status, c.status);
        EXPECT_TRUE(contains(a.headers["content-type"], c.type)) << a.headers["content-type"];
        std::string body = a.body;
        std::string want = c.part;
        std::transform(body.begin(), body.end(), body.begin(), ::tolower);
        std::transform(want.begin(), want.end(), want.begin(), ::tolower);
        EXPECT_TRUE(contains(body, want)) << a.body.substr(0, 400);
        EXPECT_FALSE(a.headers["cache-control"].empty());
        if (c.type == std::string("text/html")) {
            EXPECT_TRUE(contains(a.headers["content-security-policy"], "default-src 'none'"));
            EXPECT_FALSE(contains(a.body, "<script")) << "the pages need no scripts";
            EXPECT_FALSE(contains(a.body, "http://") || contains(a.body, "https://")) << "nothing from elsewhere";
        }
    }
    // The level file is the internal level's own bytes.
    HttpAnswer file = get(level_path() + ".lev");
    EXPECT_GT(file.body.size(), 100u);
    EXPECT_TRUE(contains(file.headers["content-disposition"], "filename=\"QWQUU001.lev\""));
}

TEST_F(HttpTest, TheLevelTableHoldsEachPlayersBestFastestFirstAndThePlayerPageTheirRanks) {
    // In rank order this is bob 5000, ann 6000, cid 6000. Bob's first run of 7000 must vanish
    // behind his best but still count among the finishes.
    add_run(&store_, 2, level_, 7000, REPLAY_PUBLIC);  // bob
    add_run(&store_, 1, level_, 6000, REPLAY_PUBLIC);  // ann
    add_run(&store_, 2, level_, 5000, REPLAY_PUBLIC);  // bob's best
    add_run(&store_, 3, level_, 6000, REPLAY_PUBLIC);  // cid ties ann, later
    add_run(&store_, 3, internal(2), 4000, REPLAY_PUBLIC);
    HttpAnswer a = get("/api/levels/" + level_key(level_));
    ASSERT_EQ(a.status, 200);
    size_t bob = a.body.find("\"player\":\"bob\""), ann = a.body.find("\"player\":\"ann\""),
           cid = a.body.find("\"player\":\"cid\"");
    ASSERT_NE(bob, std::string::npos);
    EXPECT_LT(bob, ann);
    EXPECT_LT(ann, cid) << "equal times: the earlier run first";
    EXPECT_EQ(a.body.find("\"player\":\"bob\"", bob + 1), std::string::npos) << "one entry per player";
    EXPECT_TRUE(contains(a.body, "\"finishers\":3"));
    EXPECT_FALSE(contains(a.body, "\"time\":7000"));

    HttpAnswer page = get(level_path());
    EXPECT_TRUE(contains(page.body, "00:10:00"));  // bob's 5000 steps
    EXPECT_TRUE(contains(page.body, "3 players finished it"));

    HttpAnswer cid_page = get("/api/players/cid");
    // The tie with ann is not a shared second place: cid ranks third of three. On level 2 cid is
    // alone and first, which makes one record, and the total is 6000 + 4000 = 10000.
    EXPECT_TRUE(contains(cid_page.body, "\"rank\":3,\"finishers\":3")) << cid_page.body;
    EXPECT_TRUE(contains(cid_page.body, "\"rank\":1,\"finishers\":1")) << cid_page.body;
    EXPECT_TRUE(contains(cid_page.body, "\"records\":1,\"levels\":2,\"total_time\":10000")) << cid_page.body;

    HttpAnswer levels = get("/api/levels");
    EXPECT_TRUE(contains(levels.body, "\"finishers\":3,\"record\":{\"player\":\"bob\"")) << levels.body.substr(0, 600);
    HttpAnswer front = get("/api/summary");
    // Four players because the hostile one counts without a run; five finishes because bob's
    // slower run counts too.
    EXPECT_TRUE(contains(front.body, "\"totals\":{\"players\":4,\"levels\":2,\"finishes\":5}")) << front.body;
}

TEST_F(HttpTest, PlayersNamesAreEscapedOnEveryPageAndInTheApi) {
    add_run(&store_, hostile_, level_, 5000, REPLAY_PUBLIC);
    const std::string escaped = "&lt;b&gt;x&amp;y&lt;/b&gt;";
    // The slash in the name must be %2F here, or it would split the path in two.
    const std::string link = "/players/%3Cb%3Ex%26y%3C%2Fb%3E";
    for (const std::string& path : {std::string("/"), std::string("/levels"), level_path(), link}) {
        SCOPED_TRACE(path);
        HttpAnswer a = get(path);
        ASSERT_EQ(a.status, 200);
        EXPECT_FALSE(contains(a.body, kHostile));
        EXPECT_TRUE(contains(a.body, escaped));
    }
    EXPECT_TRUE(contains(get(level_path()).body, "href=\"" + link + "\"")) << "links carry the name percent-encoded";
    for (const std::string& path : {std::string("/api/summary"), "/api/levels/" + level_key(level_), "/api" + link}) {
        SCOPED_TRACE(path);
        HttpAnswer a = get(path);
        ASSERT_EQ(a.status, 200);
        EXPECT_FALSE(contains(a.body, kHostile));
        EXPECT_TRUE(contains(a.body, "\\u003cb\\u003ex\\u0026y\\u003c/b\\u003e")) << a.body;
    }
}

TEST_F(HttpTest, NamesBeyondAsciiAreLinkedInUtf8AndFoundEitherWay) {
    // E9 is the Latin-1 byte for e with an acute accent; in UTF-8 the same letter is the two bytes
    // C3 A9.
    const int32_t rene = add_user(&store_, "Ren\xE9");
    add_run(&store_, rene, level_, 5000, REPLAY_PUBLIC);
    EXPECT_TRUE(contains(get(level_path()).body, "<a href=\"/players/Ren%C3%A9\">Ren\xC3\xA9</a>"));
    // The name as UTF-8, as the bare Latin-1 byte, and with its ASCII letters in capitals. E9 at
    // the end of the text is not valid UTF-8, which tells the second form from the first.
    for (const char* path : {"/players/Ren%C3%A9", "/players/Ren%E9", "/players/REN%C3%A9"}) {
        SCOPED_TRACE(path);
        HttpAnswer a = get(path);
        EXPECT_EQ(a.status, 200);
        EXPECT_TRUE(contains(a.body, "<h1>Ren\xC3\xA9</h1>"));
    }
    // The euro sign has no Latin-1 byte, so this name matches no stored one and has to end as an
    // unknown player.
    EXPECT_EQ(get("/players/Ren%E2%82%AC").status, 404);
}

TEST_F(HttpTest, ReplaysAreServedExactlyWhenTheGameWouldLetAStrangerDownloadThem) {
    // Three drivers, because the level table keeps one run per player: this way all three runs
    // have a row of their own when the page's links are checked.
    const int64_t pub = add_run(&store_, 3, level_, 5000, REPLAY_PUBLIC, "PUBLIC");
    const int64_t priv = add_run(&store_, 1, level_, 5100, REPLAY_PRIVATE, "PRIVATE");
    const int64_t visible = add_run(&store_, 2, level_, 5200, REPLAY_PUBLIC_TO_VISIBLE, "VISIBLE");
    auto status = [&](int64_t id) { return get("/replays/" + std::to_string(id) + ".rec").status; };
    EXPECT_EQ(status(pub), 200);
    EXPECT_EQ(status(priv), 404);
    EXPECT_EQ(status(visible), 200) << "its driver is not online";
    EXPECT_EQ(get("/replays/" + std::to_string(pub) + ".rec").body, "PUBLIC");

    // bob comes online hidden from everyone: his public-to-visible replay is
    // no longer served, nor linked, nor is he among those online.
    auto bob = connect_raw();
    bob->login("bob", "pw");
    MsgCSet set{};
    set.kind = VISIBLE_NONE;
    bob->send(MSG_CSET, &set);
    ASSERT_GE(bob->wait_notice("server", "Welcome"), 0);
    // The snapshot is published by the running server, so the test has to poll. A hidden player
    // still has an entry, marked VISIBLE_NONE; leaving that entry out is up to the pages.
    auto hidden = [&] { return online_snapshot(&web_.online).size() == 1 && online_snapshot(&web_.online)[0].visibility == VISIBLE_NONE; };
    for (int i = 0; i < 500 && !hidden(); ++i) bob->pump(20);
    ASSERT_TRUE(hidden());
    EXPECT_EQ(status(visible), 404);
    EXPECT_EQ(status(pub), 200);
    const std::string page = get(level_path()).body;
    EXPECT_FALSE(contains(page, "/replays/" + std::to_string(visible) + ".rec"));
    EXPECT_FALSE(contains(page, "/replays/" + std::to_string(priv) + ".rec"));
    EXPECT_TRUE(contains(page, "/replays/" + std::to_string(pub) + ".rec"));
    EXPECT_FALSE(contains(get("/").body, "/players/bob\">bob</a></li>"));
    EXPECT_TRUE(contains(get("/api/levels/" + level_key(level_)).body, "\"player\":\"bob\"")) << "the time itself stays";

    // Visible again: served again, and shown online.
    set.kind = VISIBLE_ALL;
    bob->send(MSG_CSET, &set);
    auto shown = [&] { return !online_snapshot(&web_.online).empty() && online_snapshot(&web_.online)[0].visibility == VISIBLE_ALL; };
    for (int i = 0; i < 500 && !shown(); ++i) bob->pump(20);
    ASSERT_TRUE(shown());
    EXPECT_EQ(status(visible), 200);
    EXPECT_TRUE(contains(get("/").body, "/players/bob\">bob</a>"));
}

TEST_F(HttpTest, ARideThroughTheGameProtocolShowsWithItsVerifiedTimeAndItsReplayPlays) {
    RideBlocks ride = proof_ride(1);
    auto ann = connect_as("ann");
    send_join(ann.get(), ride.level);
    ASSERT_GE(ann->wait_for([](const Received& r) { return r.code == MSG_SJOIN; }), 0);
    send_ride(ann.get(), ride);
    std::string json;
    // The run reaches the table some time after the ride is sent, so the page is asked again until
    // ann appears, for at most 500 rounds. Pumping in between keeps her connection served.
    for (int i = 0; i < 500 && !contains(json, "\"player\":\"ann\""); ++i) {
        ann->pump(20);
        json = get("/api/levels/" + level_key(ride.level)).body;
    }
    char shown[32];
    format_race_time(shown, sizeof shown, static_cast<int32_t>(ride.frames), false);
    EXPECT_TRUE(contains(json, std::string("\"time_text\":\"") + shown + "\"")) << json;
    size_t at = json.find("\"replay\":\"/replays/");
    ASSERT_NE(at, std::string::npos);
    // Cuts the address out of the JSON: the key, colon and opening quote take 10 characters, so at
    // + 10 is the leading slash, and the address runs up to the next quote.
    const std::string path = json.substr(at + 10, json.find('"', at + 10) - at - 10);
    HttpAnswer file = get(path);
    ASSERT_EQ(file.status, 200);
    Replay r;
    ASSERT_EQ(replay_init(&r), 0);
    EXPECT_EQ(replay_load_memory(&r, file.body.data(), file.body.size()), 0);
    EXPECT_EQ(r.frames, ride.frames);
    replay_destroy(&r);
}

TEST_F(HttpTest, CopiesAreRevalidatedByTheirEntityTag) {
    int64_t id = add_run(&store_, 1, level_, 5000, REPLAY_PUBLIC);
    HttpAnswer first = get(level_path());
    ASSERT_FALSE(first.headers["etag"].empty());
    EXPECT_EQ(first.headers["cache-control"], "public, max-age=10");
    // The tag sent back is compared with that of the page as it is now; equal tags mean an empty
    // 304, and the client keeps its copy.
    HttpAnswer again = get(level_path(), "If-None-Match: " + first.headers["etag"] + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    add_run(&store_, 2, level_, 4000, REPLAY_PUBLIC);
    EXPECT_EQ(get(level_path(), "If-None-Match: " + first.headers["etag"] + "\r\n").status, 200) << "the table changed";
    // A replay may be hidden by its driver at any time: each use asks again.
    EXPECT_EQ(get("/replays/" + std::to_string(id) + ".rec").headers["cache-control"], "no-cache");
}

TEST_F(HttpTest, MalformedAndHugeRequestsAreRefusedAndThePagesGoOnAnswering) {
    struct Case {
        const char* what;
        std::string request;
        // Where one status is required both ends are equal; the bad version alone has a range, 400
        // to 505.
        int low, high;  // the range of statuses expected
    };
    const std::string big(100000, 'a');
    // The body case announces 100000000 bytes and sends four, so the refusal must come from the
    // header alone. In the path case %2F decodes to a slash, which turns the level name into
    // ../../vurix.db. The last three are well-formed HTTP and ask for the connection to be closed
    // after the answer.
    const Case cases[] = {
        {"garbage", "\x01\x02 nonsense\r\n\r\n", 400, 400},
        {"no version", "GET /\r\n\r\n", 400, 400},
        {"bad version", "GET / HTTP/7.3\r\nHost: x\r\n\r\n", 400, 505},
        {"a huge header", "GET / HTTP/1.1\r\nHost: x\r\nX-Junk: " + big + "\r\n\r\n", 431, 431},
        {"a huge address", "GET /" + big + " HTTP/1.1\r\nHost: x\r\n\r\n", 414, 414},
        {"a body", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\nxxxx", 413, 413},
        {"another method", "DELETE /levels HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405, 405},
        {"a path outside", "GET /levels/..%2F..%2Fvurix.db_00000000.lev HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404, 404},
        {"a long name", "GET /players/" + std::string(300, 'n') + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpAnswer a = http_exchange(web_.port, c.request);
        EXPECT_GE(a.status, c.low);
        EXPECT_LE(a.status, c.high);
        EXPECT_EQ(get("/levels").status, 200);
    }
}

class HttpLimitTest : public HttpTest {
protected:
    // Both limits are set first because HttpTest::SetUp hands them to http_start.
    void SetUp() override {
        rate_ = 0.001;  // nothing comes back within a test
        burst_ = 5;
        HttpTest::SetUp();
    }
};

TEST_F(HttpLimitTest, AnAddressAboveItsRateIsToldToWait) {
    // These five use up the burst. The sixth request is refused although it asks for another page:
    // the count belongs to the client's address, not to the page.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(get("/style.css").status, 200) << i;
    HttpAnswer over = get("/");
    EXPECT_EQ(over.status, 429);
    EXPECT_EQ(over.headers["retry-after"], "1");
}

TEST(HttpOption, TheWebPagesAreOffUnlessAnAddressIsGiven) {
    struct Case {
        std::vector<std::string> args;
        int rc;
        bool http;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {{}, 0, false, "0.0.0.0", 0},
        {{"--http", ":8080"}, 0, true, "0.0.0.0", 8080},
        {{"--http", "127.0.0.1:9000", "--listen", ":4100"}, 0, true, "127.0.0.1", 9000},
        {{"--http", "[::1]:8080"}, 0, true, "::1", 8080},
        {{"--http", "8081"}, 0, true, "0.0.0.0", 8081},
        {{"--http", "host:0"}, 2, false, "", 0},
        {{"--http", "::1:8080"}, 2, false, "", 0},
        {{"--http"}, 2, false, "", 0},
    };
    for (const Case& c : cases) {
        // The program's name comes first, as main would receive it. The casts drop const for the
        // parser's signature; the strings belong to c and outlive the call.
        std::vector<char*> argv{const_cast<char*>("vurix-server")};
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
        ServerOptions o;
        char* text = nullptr;
        size_t size = 0;
        FILE* err = open_memstream(&text, &size);
        EXPECT_EQ(options_parse(&o, static_cast<int>(argv.size()), argv.data(), err), c.rc);
        // Closing the stream sets text and size to their final values and ends the text with a
        // zero byte, so it must come before text is read. The buffer is then released with free.
        std::fclose(err);
        if (c.rc == 0) {
            EXPECT_EQ(o.http, c.http);
            EXPECT_EQ(o.http_host, c.host);
            EXPECT_EQ(o.http_port, c.port);
        } else {
            EXPECT_NE(std::string(text), "");
        }
        std::free(text);
    }
}

// Several servers on one PostgreSQL database: the pages of each show the
// runs every one of them stored.
TEST(HttpShared, AnyServersPagesShowTheWholeWorld) {
    TestDb db(Backend::Postgres);
    ASSERT_TRUE(db.ok());
    // This test has no fixture, and internal() reads this process-wide table, so it is set here
    // and cleared at the end.
    internal_level_identities_set(internal_level_table_builtin());
    Store a, b;
    // Two stores open on one database stand for two servers: ann and her run go in through one,
    // bob and his through the other.
    ASSERT_EQ(store_open(&a, db.url.c_str(), nullptr), 0);
    ASSERT_EQ(store_open(&b, db.url.c_str(), nullptr), 0);
    int32_t ann = add_user(&a, "ann");
    int32_t bob = add_user(&b, "bob");
    const LevelRef level = internal(3);
    add_run(&a, ann, level, 6000, REPLAY_PUBLIC, "ANN");
    // The length is given because the bytes hold a zero: without it the string would end after BOB
    // and the check below would miss the rest.
    int64_t bobs = add_run(&b, bob, level, 5000, REPLAY_PUBLIC, std::string("BOB\0\x01\xff", 6));
    ScratchDir data;
    // Each round starts a new web service on the shared database and must give the same answers,
    // though neither run was stored through it.
    for (int server = 0; server < 2; ++server) {
        SCOPED_TRACE(server);
        HttpService web;
        HttpOptions o;
        o.host = "127.0.0.1";
        o.db_url = db.url;
        o.data_dir = data.path.string();
        o.threads = 1;
        o.rate = 0;
        ASSERT_EQ(http_start(&web, o), 0);
        const std::string json = http_get(web.port, "/api/levels/" + level_key(level)).body;
        EXPECT_LT(json.find("\"player\":\"bob\""), json.find("\"player\":\"ann\"")) << json;
        EXPECT_EQ(http_get(web.port, "/replays/" + std::to_string(bobs) + ".rec").body, std::string("BOB\0\x01\xff", 6))
            << "replay bytes come out whole";
        EXPECT_TRUE(contains(http_get(web.port, "/players/bob").body, "1</b> records held"));
        http_stop(&web);
    }
    // Both stores close before db goes out of scope and drops the database.
    store_close(&a);
    store_close(&b);
    internal_level_identities_set({});
}

}  // namespace
