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
#include "base/resources.h"
#include "base/stream.h"
#include "console/cmd_config.h"
#include "console/cmd_game.h"
#include "console/config.h"
#include "net/net.h"
#include "net/net_battle.h"
#include "net/net_commands.h"
#include "net/net_files.h"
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
        ASSERT_EQ(game_init(), 0);
        test_online_client::install_game_hooks();
        LevelDirs& dirs = game_settings()->level_dirs;
        saved_dirs_ = dirs;
        std::snprintf(dirs.extdir, sizeof dirs.extdir, "%s/lev", client_dir_.path.c_str());
        std::snprintf(dirs.offlinedir, sizeof dirs.offlinedir, "%s/lev/offline", client_dir_.path.c_str());

        console_ = std::make_unique<Console>();
        ASSERT_EQ(console_create(console_.get(), test_online_client::register_commands), 0);
        CvarValues& cv = console_->cvars;
        std::snprintf(cv.host, sizeof cv.host, "127.0.0.1");
        cv.port = loop_->port;
        std::snprintf(cv.name, sizeof cv.name, "ann");
        std::snprintf(cv.pwdhash, sizeof cv.pwdhash, "%s", client_hash("pw").c_str());
        net_set_cvars(&cv);
        ASSERT_EQ(online_lists_init(), 0);
        ASSERT_EQ(net_init(), 0);
        run("connect");
        ASSERT_TRUE(step_until([] { return session().own_user != nullptr; })) << "ann logged in";
    }
    void TearDown() override {
        net_shutdown();
        online_lists_free();
        net_set_cvars(nullptr);
        if (console_) console_destroy(console_.get());
        game_commands_set_hooks(nullptr);
        game_set_hooks(nullptr);
        game_destroy();
        game_settings()->level_dirs = saved_dirs_;
        console_output_set(nullptr);
        ServerTest::TearDown();
    }

    void run(const char* line) { csys_execute(&console_->csys, line, false, CSYS_SOURCE_NORMAL); }

    // Client steps (and the other player's reads) until done, about 5 s at most.
    template <class Done>
    bool step_until(Done done, WireClient* other = nullptr) {
        for (int i = 0; i < 2500; ++i) {
            if (done()) return true;
            net_step();
            if (other) other->pump(0);
            usleep(2000);
        }
        return done();
    }

    bool hill_loaded() const {
        const Game& g = game_state();
        return g.level_loaded && std::strcmp(g.level_ref.name, "hill") == 0 && g.level_ref.identity == hill_.identity;
    }

    ScratchDir client_dir_;
    LevelDirs saved_dirs_;
    std::unique_ptr<Console> console_;
    RideBlocks ride_;
    LevelRef hill_;
    std::vector<uint8_t> level_bytes_;
};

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
    ASSERT_TRUE(step_until([] { return saw("error: Failed to load level: \"nowhere.lev\""); }));
    EXPECT_FALSE(fs::exists(client_dir_.path / "lev/nowhere.lev"));
    EXPECT_TRUE(net_is_connected());
}

TEST_F(Online, ABattleFromStartToTheWinnersReplay) {
    run("lev hill");
    ASSERT_TRUE(step_until([&] { return hill_loaded(); }));

    auto bob = connect_as("bob");
    send_join(bob.get(), hill_);
    shown().clear();
    run("start 1 f");
    ASSERT_TRUE(step_until([] { return net_battles().state.running; }, bob.get()));
    EXPECT_TRUE(saw("!1 min First finish battle running in hill"));
    const OnlineBattle& b = net_battles().state;
    EXPECT_TRUE(level_ref_equal(b.level, hill_));
    EXPECT_STREQ(b.starter, "ann");
    char line1[BATTLE_LINE_SIZE], line2[BATTLE_LINE_SIZE];
    int64_t left = 0;
    ASSERT_TRUE(net_battle_status(line1, line2, &left));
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
    ASSERT_TRUE(step_until([] { return !net_battles().state.running; }, bob.get()));
    EXPECT_TRUE(saw("!Battle over, gz bob!!!"));
    ASSERT_GT(session().battle.count, 0u);
    EXPECT_STREQ(session().battle.entries[0].name, "bob");
    EXPECT_EQ(session().battle.entries[0].time, ride_.frames);
    EXPECT_NE(b.winner_replay_id, 0);
    EXPECT_EQ(b.winner_replay_id, session().battle.entries[0].replay_id);
    EXPECT_FALSE(net_battle_status(line1, line2, &left));

    // The winning replay comes down and plays.
    run("dlwinrec");
    ASSERT_TRUE(step_until([] { return game_state().mode == GAME_MODE_REPLAY; }, bob.get()));
    const Game& g = game_state();
    EXPECT_EQ(g.a->frames, ride_.frames);
    EXPECT_TRUE(level_ref_equal(g.a->level, hill_));
    EXPECT_TRUE(net_is_connected());
}

}  // namespace
