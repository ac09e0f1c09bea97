// A battle end to end with two real clients, each a process of its own,
// against vurix-server on a free loopback port. The starter has a small
// level the server lacks: joining it, the server asks for it and the
// starter's client uploads it. The starter asks for a first-finish battle;
// the other player lacks the level, so `battle` downloads it and the
// follow-up loads it; that player rides it to the flower with the throttle,
// the server checks the run, and the battle ends with its winner, whose
// replay the starter's `dlwinrec` fetches and plays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "../common/online_client.h"
#include "base/clock.h"
#include "base/console_out.h"
#include "console/cmd_config.h"
#include "console/cmd_game.h"
#include "console/config.h"
#include "net/proto/login_hash.h"
#include "net/net.h"
#include "net/net_battle.h"
#include "net/net_commands.h"
#include "net/net_files.h"
#include "net/session.h"
#include "replay_test_util.h"
#include "e2e_helpers.h"
#include "sim/game.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string>& said() {
    static std::vector<std::string> lines;
    return lines;
}
void record(void*, const char* text, bool) { said().push_back(text); }
const ConsoleOutput kRecord = {nullptr, record, record};
bool was_said(const char* text) {
    for (const std::string& s : said())
        if (s == text) return true;
    return false;
}

// One client process: console with the program's online commands, lists,
// network, game; its level folder of its own.
struct Client {
    OnlineClient* client;
    std::unique_ptr<Console> console = std::make_unique<Console>();
    GameSettings settings;
    Client(OnlineClient* online, const char* name, uint16_t port, const fs::path& levels) : client(online) {
        console_output_set(&kRecord);
        console->online = client;
        if (console_create(console.get(), test_online_client::register_commands) > 0) _exit(20);
        CvarValues& cv = console->cvars;
        std::strcpy(cv.host, "127.0.0.1");
        cv.port = port;
        std::snprintf(cv.name, sizeof cv.name, "%s", name);
        char hash[LOGIN_HASH_TEXT];
        login_prehash(hash, "pw");
        std::strcpy(cv.pwdhash, hash);
        net_set_cvars(client, &cv);
        GameSettings* s = &settings;
        std::snprintf(s->level_dirs.extdir, sizeof s->level_dirs.extdir, "%s", levels.c_str());
        std::snprintf(s->level_dirs.offlinedir, sizeof s->level_dirs.offlinedir, "%s/offline", levels.c_str());
        // The game first: the transfers keep its level folders.
        EXPECT_EQ(game_init(&client->game, &settings), ERR_OK);
        console->game = client->game;
        console->game_settings = &settings;
        EXPECT_EQ(online_lists_init(client), ERR_OK);
        EXPECT_EQ(net_init(client), ERR_OK);
        test_online_client::install_game_hooks(client, console.get());
    }
    ~Client() { console_destroy(console.get()); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    void run(const char* line) { csys_execute(&console->csys, line, false, CSYS_SOURCE_NORMAL); }
};

// The other player's process. Exit codes say where it stopped.
[[noreturn]] void rider(uint16_t port, const fs::path& levels) {
    OnlineClient* client = new OnlineClient;  // the process ends with _exit
    Client me(client, "bob", port, levels);
    me.run("connect");
    if (!pump_until(client, [&] { return net_is_connected(client) && user_named(client, "ann"); }, 20)) _exit(10);
    if (!pump_until(client, [&] { return net_battles(client).state.running; }, 20)) _exit(11);
    // The battle level is not here: `battle` downloads it and loads it.
    me.run("battle");
    if (!pump_until(client, [&] { return client->game->level_loaded && std::strcmp(client->game->level_ref.name, "e2e") == 0; },
                       20)) {
        _exit(12);
    }
    client->game->keys.throttle = true;
    game_request_reset(client->game);
    game_request_play(client->game);
    for (int i = 0; i < 20000; ++i) {
        client_frame(client, 0.0020001f);
        if (i > 10 && !client->game->playing) break;
        usleep(500);
    }
    client->game->keys.throttle = false;
    if (!pump_until(client, [&] { return !net_battles(client).state.running; }, 30)) _exit(13);
    const bool won = was_said("Battle over, gz bob!!!");
    pump_until(client, [&] { return false; }, 0.5);
    net_disconnect(client);
    _exit(won ? 0 : 14);
}

class OnlineBattle : public ServerProcessTest {
protected:
    void SetUp() override {
        ServerProcessTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::create_directories(dir / "ann");
        fs::create_directories(dir / "bob");
        ASSERT_EQ(custom_level_write(CustomLevel{flower, 0, {}}, (dir / "ann" / "e2e.lev").c_str()), ERR_OK);
        start_server();
    }
};

TEST_F(OnlineBattle, FromStartThroughTheOtherPlayersRideToTheWinnersReplay) {
    // The other player first: a process with no client of ours in it yet.
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) rider(port, dir / "bob");

    Client me(client, "ann", port, dir / "ann");
    me.run("lev e2e");
    ASSERT_TRUE(client->game->level_loaded);
    me.run("connect");
    ASSERT_TRUE(pump_until(client, [&] { return net_is_connected(client) && client->session.own_user; }, 20));
    // The server lacks the level: it asks for it, the client sends it.
    ASSERT_TRUE(pump_until(client, [&] { return fs::exists(dir / "data" / "levels") &&
                                           !fs::is_empty(dir / "data" / "levels"); }, 20))
        << "the level never reached the server";
    ASSERT_TRUE(pump_until(client, [&] { return user_named(client, "bob") != nullptr; }, 20));

    me.run("start 1 f");
    ASSERT_TRUE(pump_until(client, [&] { return net_battles(client).state.running; }, 20)) << "no battle began";
    EXPECT_TRUE(was_said("1 min First finish battle running in e2e"));

    int status = -1;
    ASSERT_TRUE(pump_until(client, [&] { return waitpid(child, &status, WNOHANG) == child; }, 60))
        << "the other player never finished";
    child = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10 no login, 11 no battle, 12 the level never loaded, 13 the battle never ended, 14 not the winner";
    ASSERT_TRUE(pump_until(client, [&] { return !net_battles(client).state.running; }, 20));
    EXPECT_TRUE(was_said("Battle over, gz bob!!!"));
    ASSERT_NE(net_battles(client).state.winner_replay_id, 0);
    // bob's download went into bob's folder only, through a temporary file.
    EXPECT_TRUE(fs::exists(dir / "bob" / "e2e.lev"));

    me.run("dlwinrec");
    ASSERT_TRUE(pump_until(client, [&] { return client->game->mode == GAME_MODE_REPLAY; }, 20)) << "the replay never played";
    EXPECT_STREQ(client->game->a->level.name, "e2e");
    EXPECT_GT(client->game->a->frames, 0);
    EXPECT_EQ(client->session.battle.entries[0].time, client->game->a->frames);
}

}  // namespace
