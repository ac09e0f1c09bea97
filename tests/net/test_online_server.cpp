// End to end against our own game server: vurix-server runs on a free
// loopback port with a scratch data folder, and two real clients take part,
// each a process of its own (the client is one per program). The rider
// rides a run on a small level through the game controller, so its events
// leave by the eev queue; the watcher spies on it and must see the rider's
// own states, step for step. Both chat, and the finished run reaches the
// times tables of both.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/console_out.h"
#include "base/fixed.h"
#include "console/cvar_table.h"
#include "net/proto/login_hash.h"
#include "net/net.h"
#include "net/session.h"
#include "replay_test_util.h"
#include "e2e_helpers.h"
#include "sim/dstate.h"
#include "sim/game.h"
#include "sim/game_eev.h"

namespace {

namespace fs = std::filesystem;
using States = std::map<int64_t, std::vector<uint8_t>>;

void quiet(void*, const char*, bool) {}
const ConsoleOutput kQuiet = {nullptr, quiet, quiet};

// A client process's whole setup: settings, lists, network, game and level.
struct Client {
    OnlineClient* client;
    CvarValues cv{};
    GameSettings settings;
    Client(OnlineClient* online, const char* name, uint16_t port, const fs::path& levels) : client(online) {
        console_output_set(&kQuiet);
        std::strcpy(cv.host, "127.0.0.1");
        cv.port = port;
        std::snprintf(cv.name, sizeof cv.name, "%s", name);
        char hash[LOGIN_HASH_TEXT];
        login_prehash(hash, "pw");
        std::strcpy(cv.pwdhash, hash);
        cv.pubrecs = 2;
        cv.showothers = 1;
        net_set_cvars(client, &cv);
        std::snprintf(settings.level_dirs.extdir, sizeof settings.level_dirs.extdir, "%s", levels.c_str());
        // The game first: the transfers keep its level folders.
        EXPECT_EQ(game_init(&client->game, &settings), ERR_OK);
        EXPECT_EQ(online_lists_init(client), ERR_OK);
        EXPECT_EQ(net_init(client), ERR_OK);
        game_load_level(client->game, level_ref_make("e2e", 0), LEVEL_SOURCE_EXTERNAL, false);
    }
};

bool chat_has(OnlineClient* client, const char* sender, const char* text) {
    const MessageLog& log = client->session.chat;
    for (int i = 0; i < message_log_count(log); ++i) {
        const LogRecord* r = message_log_at(log, i);
        if (std::strcmp(r->sender, sender) == 0 && std::strcmp(r->text, text) == 0) return true;
    }
    return false;
}

void send_say(OnlineClient* client, const char* text) {
    MsgCChat m{};
    std::strcpy(m.channel, "#main");
    std::snprintf(m.text, sizeof m.text, "%s", text);
    net_send(client, MSG_CCHAT, &m);
}

// The rider's process: rides with the throttle held until the run ends,
// writing its state after every step; exit code 0 when it also got the
// watcher's chat line and its finished time.
[[noreturn]] void ride(uint16_t port, const fs::path& levels, const fs::path& states_path) {
    OnlineClient* client = new OnlineClient;  // the process ends with _exit
    Client me(client, "rider", port, levels);
    net_connect(client);
    if (!pump_until(client, [&] { return net_is_connected(client) && user_named(client, "watcher"); }, 20)) _exit(10);
    send_say(client, "hello from rider");
    FILE* out = std::fopen(states_path.c_str(), "wb");
    if (!out) _exit(11);
    // The run begun when the level was loaded started offline; the server
    // hears of runs from their start, so a new one begins.
    client->game->keys.throttle = true;
    game_request_reset(client->game);
    game_request_play(client->game);
    client_frame(client, 0.0020001f);
    if (client->game->live.frame != 1) _exit(14);
    int64_t last = -1;
    // One simulation step a frame, at about twice real time.
    for (int i = 0; i < 20000; ++i) {
        client_frame(client, 0.0020001f);
        const BikeState& live = client->game->live;
        if (live.frame != last) {
            uint8_t record[DSTATE_SIZE];
            dstate_write(live, record);
            std::fwrite(&live.frame, sizeof live.frame, 1, out);
            std::fwrite(record, 1, sizeof record, out);
            last = live.frame;
        }
        if (i > 10 && !client->game->playing) break;
        usleep(1000);
    }
    std::fclose(out);
    client->game->keys.throttle = false;
    // Stay online until the watcher has played the run and answered.
    const bool chat = pump_until(client, [&] { return chat_has(client, "watcher", "hi rider"); }, 20);
    const bool times = pump_until(client, [&] { return client->session.finished.count > 0; }, 10);
    pump_until(client, [&] { return chat_has(client, "watcher", "seen it all"); }, 20);
    net_disconnect(client);
    _exit(chat ? (times ? 0 : 13) : 12);
}

States read_states(const fs::path& path) {
    States out;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return out;
    int64_t frame;
    std::vector<uint8_t> record(DSTATE_SIZE);
    while (std::fread(&frame, sizeof frame, 1, in) == 1 && std::fread(record.data(), 1, DSTATE_SIZE, in) == DSTATE_SIZE)
        out[frame] = record;
    std::fclose(in);
    return out;
}

class OnlineServer : public ServerProcessTest {
protected:
    void SetUp() override {
        ServerProcessTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fs::create_directories(dir / "client");
        const fs::path client_level = dir / "client" / "e2e.lev";
        ASSERT_EQ(custom_level_write(CustomLevel{flower, 0, {}}, client_level.c_str()), ERR_OK);
        // The server keeps its levels by name and identity.
        LoadedLevel loaded(client_level.c_str());
        ASSERT_EQ(loaded.result, ERR_OK);
        char server_name[64];
        std::snprintf(server_name, sizeof server_name, "e2e_%08X.lev", loaded.level.identity);
        fs::copy_file(client_level, dir / "data" / "levels" / server_name);
        start_server();
    }
};

TEST_F(OnlineServer, WatcherSeesTheRidersRunAndBothChat) {
    const fs::path states_path = dir / "rider.states";
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) ride(port, dir / "client", states_path);

    Client me(client, "watcher", port, dir / "client");
    net_connect(client);
    ASSERT_TRUE(pump_until(client, [&] { return net_is_connected(client) && user_named(client, "rider"); }, 20));
    ASSERT_TRUE(pump_until(client, [&] { return chat_has(client, "rider", "hello from rider"); }, 20));
    send_say(client, "hi rider");

    // Watch until the rider has gone; note every state the playback reached,
    // and tell the rider once its end has been played.
    States seen;
    int status = -1;
    bool told = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        client_frame(client, 0.01f);
        if (NetUser* u = user_named(client, "rider"); u && u->sim.state.frame > 0) {
            std::vector<uint8_t> record(DSTATE_SIZE);
            dstate_write(u->sim.state, record.data());
            seen[u->sim.state.frame] = record;
            if (!told && u->last_applied == SPY_EVENT_END) {
                send_say(client, "seen it all");
                told = true;
            }
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            child = -1;
            break;
        }
        usleep(10000);
    }
    ASSERT_EQ(child, -1) << "the rider did not finish in time";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no login, 11 no state file, 12 no chat from the watcher, 13 no time";

    const States own = read_states(states_path);
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(seen.empty()) << "the watcher never played the run";
    size_t compared = 0;
    for (const auto& [frame, record] : seen) {
        auto it = own.find(frame);
        ASSERT_NE(it, own.end()) << "frame " << frame << " was never the rider's";
        ASSERT_EQ(record, it->second) << "frame " << frame;
        ++compared;
    }
    EXPECT_EQ(seen.rbegin()->first, own.rbegin()->first) << "the playback reached the end of the run";
    EXPECT_GT(compared, 50u);
    ASSERT_GE(client->session.finished.count, 1u) << "the finished time reached the watcher";
    EXPECT_STREQ(finished_times_at(client->session.finished, 0)->name, "rider");
}

}  // namespace
