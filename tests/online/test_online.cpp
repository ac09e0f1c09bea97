// The online client against our own server, end to end in one process: the
// server runs on its own thread (SQLite in a scratch folder), the real client
// (console, game, session, transfers, battles) on the test's thread, and a
// second player speaks the protocol through the server tests' wire client.
//
//   - a level the client lacks is downloaded by loading it by name, saved,
//     and loaded by the follow-up;
//   - a battle goes from `start` through the other player's verified ride
//     to its winner, whose replay `dlwinrec` downloads and plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../common/online_client.h"
#include "../server/server_fixture.h"
#include "base/console_out.h"
#include "base/message_log.h"
#include "base/resources.h"
#include "base/stream.h"
#include "console/cmd_config.h"
#include "console/cmd_game.h"
#include "console/config.h"
#include "net/net.h"
#include "net/net_battle.h"
#include "net/net_commands.h"
#include "net/net_files.h"
#include "net/online_client.h"
#include "net/session.h"
#include "sim/game.h"
#include "sim/level_load.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string>& shown() {
    static std::vector<std::string> lines;
    return lines;
}
void show_info(void*, const char* text, bool notify) { shown().push_back((notify ? "!" : "") + std::string(text)); }
void show_error(void*, const char* text, bool notify) {
    shown().push_back((notify ? "!error: " : "error: ") + std::string(text));
}
const ConsoleOutput kShown = {nullptr, show_info, show_error};

bool saw(const std::string& line) {
    for (const std::string& l : shown())
        if (l == line) return true;
    return false;
}

class Online : public ServerTest {
protected:
    std::unique_ptr<OnlineClient> owned_client_ = std::make_unique<OnlineClient>();
    OnlineClient* client = owned_client_.get();
    void SetUp() override {
        ServerTest::SetUp();
        if (HasFatalFailure()) return;
        console_output_set(&kShown);
        shown().clear();
        // The battle level: the first internal level under a name of its
        // own, which the server has and the proof ride finishes.
        ride_ = proof_ride(1);
        Stream s;
        ASSERT_EQ(resource_open(&s, "QWQUU001.lev"), 0);
        uint64_t size = 0;
        ASSERT_EQ(stream_size(&s, &size), 0);
        level_bytes_.resize(size);
        ASSERT_EQ(stream_read(&s, level_bytes_.data(), size), 0);
        stream_close(&s);
        char file[64];
        std::snprintf(file, sizeof file, "levels/hill_%08X.lev", ride_.level.identity);
        std::ofstream(data_->path / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(level_bytes_.data()), std::streamsize(size));
        hill_ = level_ref_make("hill", ride_.level.identity);

        // The client: its level folders in a scratch folder of its own.
        LevelDirs& dirs = settings_.level_dirs;
        std::snprintf(dirs.extdir, sizeof dirs.extdir, "%s/lev", client_dir_.path.c_str());
        std::snprintf(dirs.offlinedir, sizeof dirs.offlinedir, "%s/lev/offline", client_dir_.path.c_str());

        ASSERT_EQ(game_init(&client->game, &settings_), 0);
        console_ = std::make_unique<Console>();
        console_->online = client;
        console_->game = client->game;
        console_->game_settings = &settings_;
        test_online_client::install_game_hooks(client, console_.get());
        ASSERT_EQ(console_create(console_.get(), test_online_client::register_commands), 0);
        CvarValues& cv = console_->cvars;
        std::snprintf(cv.host, sizeof cv.host, "127.0.0.1");
        cv.port = loop_->port;
        std::snprintf(cv.name, sizeof cv.name, "ann");
        std::snprintf(cv.pwdhash, sizeof cv.pwdhash, "%s", client_hash("pw").c_str());
        net_set_cvars(client, &cv);
        ASSERT_EQ(online_lists_init(client), 0);
        ASSERT_EQ(net_init(client), 0);
        run("connect");
        ASSERT_TRUE(step_until([&] { return client->session.own_user != nullptr; })) << "ann logged in";
    }
    void TearDown() override {
        net_shutdown(client);
        online_lists_free(client);
        net_set_cvars(client, nullptr);
        if (console_) console_destroy(console_.get());
        game_destroy(client->game);
        client->game = nullptr;
        console_output_set(nullptr);
        ServerTest::TearDown();
    }

    void run(const char* line) { csys_execute(&console_->csys, line, false, CSYS_SOURCE_NORMAL); }

    // Client steps (and the other player's reads) until done, about 5 s at most.
    template <class Done>
    bool step_until(Done done, WireClient* other = nullptr) {
        for (int i = 0; i < 2500; ++i) {
            if (done()) return true;
            net_step(client);
            if (other) other->pump(0);
            usleep(2000);
        }
        return done();
    }

    bool hill_loaded() const {
        const Game& g = *client->game;
        return g.level_loaded && std::strcmp(g.level_ref.name, "hill") == 0 && g.level_ref.identity == hill_.identity;
    }

    ScratchDir client_dir_;
    GameSettings settings_;  // the client game's
    std::unique_ptr<Console> console_;
    RideBlocks ride_;
    LevelRef hill_;
    std::vector<uint8_t> level_bytes_;
};

// Two online clients in one process: each is a record of its own, so bob's
// client logs in beside ann's, each sees the other in its players list, and
// a chat line said by one arrives in the other's chat log only.
TEST_F(Online, TwoClientsInOneProcessSeeEachOtherAndChat) {
    OnlineClient bob_client;
    OnlineClient* bob = &bob_client;
    CvarValues bob_cv{};
    std::snprintf(bob_cv.host, sizeof bob_cv.host, "127.0.0.1");
    bob_cv.port = loop_->port;
    std::snprintf(bob_cv.name, sizeof bob_cv.name, "bob");
    std::snprintf(bob_cv.pwdhash, sizeof bob_cv.pwdhash, "%s", client_hash("pw").c_str());
    net_set_cvars(bob, &bob_cv);
    ASSERT_EQ(online_lists_init(bob), 0);
    ASSERT_EQ(net_init(bob), 0);
    net_connect(bob);
    auto both_step = [&](auto done) {
        for (int i = 0; i < 2500; ++i) {
            if (done()) return true;
            net_step(client);
            net_step(bob);
            usleep(2000);
        }
        return done();
    };
    auto knows = [](OnlineClient* c, const char* name) {
        for (size_t i = 0; i < session_user_count(c); ++i)
            if (std::strcmp(session_user_at(c, i)->name, name) == 0) return true;
        return false;
    };
    auto heard = [](OnlineClient* c, const char* sender, const char* text) {
        const MessageLog& log = c->session.chat;
        for (int i = 0; i < message_log_count(log); ++i) {
            const LogRecord* r = message_log_at(log, i);
            if (std::strcmp(r->sender, sender) == 0 && std::strcmp(r->text, text) == 0) return true;
        }
        return false;
    };
    ASSERT_TRUE(both_step([&] { return bob->session.own_user != nullptr; })) << "bob logged in";
    ASSERT_TRUE(both_step([&] { return knows(client, "bob") && knows(bob, "ann"); }));
    EXPECT_STREQ(client->session.own_user->name, "ann");
    EXPECT_STREQ(bob->session.own_user->name, "bob");

    net_send_chat(bob, "#main", "hello ann");
    ASSERT_TRUE(both_step([&] { return heard(client, "bob", "hello ann"); }));
    run("say \"hi bob\"");
    ASSERT_TRUE(both_step([&] { return heard(bob, "ann", "hi bob"); }));

    // bob leaving ends only bob's connection.
    net_disconnect(bob);
    EXPECT_FALSE(net_is_connected(bob));
    ASSERT_TRUE(both_step([&] { return !knows(client, "bob"); }));
    EXPECT_TRUE(net_is_connected(client));
    net_shutdown(bob);
    online_lists_free(bob);
}

TEST_F(Online, ALevelTheClientLacksIsDownloadedByLoadingItByName) {
    const std::string file = client_dir_.path.string() + "/lev/hill.lev";
    ASSERT_FALSE(fs::exists(file));
    run("lev hill");
    ASSERT_TRUE(step_until([&] { return hill_loaded(); }));
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, level_bytes_);
    // Only the finished file is in the folder.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(client_dir_.path / "lev")) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);

    // A level the server does not have either fails with the usual message.
    shown().clear();
    run("lev nowhere");
    ASSERT_TRUE(step_until([&] { return saw("error: Failed to load level: \"nowhere.lev\""); }));
    EXPECT_FALSE(fs::exists(client_dir_.path / "lev/nowhere.lev"));
    EXPECT_TRUE(net_is_connected(client));
}

TEST_F(Online, ABattleFromStartToTheWinnersReplay) {
    run("lev hill");
    ASSERT_TRUE(step_until([&] { return hill_loaded(); }));

    auto bob = connect_as("bob");
    send_join(bob.get(), hill_);
    shown().clear();
    run("start 1 f");
    ASSERT_TRUE(step_until([&] { return net_battles(client).state.running; }, bob.get()));
    EXPECT_TRUE(saw("!1 min First finish battle running in hill"));
    const OnlineBattle& b = net_battles(client).state;
    EXPECT_TRUE(level_ref_equal(b.level, hill_));
    EXPECT_STREQ(b.starter, "ann");
    char line1[BATTLE_LINE_SIZE], line2[BATTLE_LINE_SIZE];
    int64_t left = 0;
    ASSERT_TRUE(net_battle_status(client, line1, line2, &left));
    EXPECT_EQ(std::string(line1).rfind("First finish battle in hill by ann ends in ", 0), 0u) << line1;
    EXPECT_GE(left, 55);

    // bob rides the level to its flower; the server checks the run, ranks
    // it and ends the first-finish battle with bob the winner.
    MsgCBeg beg{};
    bob->send(MSG_CBEG, &beg);
    for (const auto& block : ride_.blocks) send_block(bob.get(), block);
    MsgCFin fin{};
    fin.end_state = 2;
    bob->send(MSG_CFIN, &fin);
    ASSERT_TRUE(step_until([&] { return !net_battles(client).state.running; }, bob.get()));
    EXPECT_TRUE(saw("!Battle over, gz bob!!!"));
    ASSERT_GT(client->session.battle.count, 0u);
    EXPECT_STREQ(client->session.battle.entries[0].name, "bob");
    EXPECT_EQ(client->session.battle.entries[0].time, ride_.frames);
    EXPECT_NE(b.winner_replay_id, 0);
    EXPECT_EQ(b.winner_replay_id, client->session.battle.entries[0].replay_id);
    EXPECT_FALSE(net_battle_status(client, line1, line2, &left));

    // The winning replay comes down and plays.
    run("dlwinrec");
    ASSERT_TRUE(step_until([&] { return client->game->mode == GAME_MODE_REPLAY; }, bob.get()));
    const Game& g = *client->game;
    EXPECT_EQ(g.a->frames, ride_.frames);
    EXPECT_TRUE(level_ref_equal(g.a->level, hill_));
    EXPECT_TRUE(net_is_connected(client));
}

}  // namespace

namespace {

// The other player rides the level to its flower with new replays public
// (or private).
void ride_to_the_flower(WireClient* rider, const RideBlocks& ride, bool make_public) {
    MsgCSet set{};
    set.kind = cset_kind_pubrecs(make_public ? 1 : 0);
    rider->send(MSG_CSET, &set);
    MsgCBeg beg{};
    rider->send(MSG_CBEG, &beg);
    for (const auto& block : ride.blocks) send_block(rider, block);
    MsgCFin fin{};
    fin.end_state = 2;
    rider->send(MSG_CFIN, &fin);
}

}  // namespace

// Race the record: the best time's replay comes down and rides as a ghost
// beside the player's own ghosts when the server lets it be had; a private
// record is refused before anything is asked for.
TEST_F(Online, RaceTheRecordRidesItsReplayAsAGhost) {
    run("lev hill");
    ASSERT_TRUE(step_until([&] { return hill_loaded() && client->session.level_confirmed; }));
    shown().clear();
    run("racerecord");
    EXPECT_TRUE(saw("!error: No record on this level yet"));

    auto bob = connect_as("bob");
    send_join(bob.get(), hill_);
    ride_to_the_flower(bob.get(), ride_, true);
    ASSERT_TRUE(step_until([&] { return client->session.best.count > 0; }, bob.get()));
    EXPECT_STREQ(client->session.best.entries[0].name, "bob");
    ASSERT_TRUE(client->session.best.entries[0].flags & 0x04);

    // Were it private, nothing would be asked for.
    const uint8_t flags = client->session.best.entries[0].flags;
    client->session.best.entries[0].flags = uint8_t(flags & ~0x0C);
    shown().clear();
    run("racerecord");
    EXPECT_TRUE(saw("!error: The record's replay is not public"));
    EXPECT_EQ(client->game->mode, GAME_MODE_PLAY);
    client->session.best.entries[0].flags = flags;

    shown().clear();
    run("racerecord");
    EXPECT_TRUE(saw("!Racing the record of bob"));
    ASSERT_TRUE(step_until([&] { return client->game->mode == GAME_MODE_GHOST; }, bob.get()));
    const Game& g = *client->game;
    EXPECT_EQ(g.b->frames, ride_.frames);
    EXPECT_TRUE(level_ref_equal(g.b->level, hill_));
    EXPECT_TRUE(g.playing);
    EXPECT_TRUE(net_is_connected(client));
}
