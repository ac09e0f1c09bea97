// End to end against our own game server: vurix-server runs on a free
// loopback port with a scratch data folder, and two real clients take part
// in this one process, each with its own game and online client on a
// connection of its own. The rider
// rides a run on a small level through the game controller, so its events
// leave by the eev queue; the watcher spies on it and must see the rider's
// own states, step for step. Both chat, and the finished run reaches the
// times tables of both.
#include <gtest/gtest.h>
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
        EXPECT_EQ(game_load_level(client->game, level_ref_make("e2e", 0), LEVEL_SOURCE_EXTERNAL, false), ERR_OK);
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

// Frames of both clients until done holds or `seconds` have passed.
template <class Done>
bool pump_both(OnlineClient* a, OnlineClient* b, Done done, double seconds) {
    return pump_until(a, [&] {
        client_frame(b, 0.004f);
        return done();
    }, seconds);
}

TEST_F(OnlineServer, WatcherSeesTheRidersRunAndBothChat) {
    // The rider: a second online client with a game of its own, taken down
    // with the test.
    OnlineClient rider_client;
    Client rider(&rider_client, "rider", port, dir / "client");
    struct Down {
        OnlineClient* c;
        ~Down() {
            net_shutdown(c);
            online_lists_free(c);
            game_destroy(c->game);
            c->game = nullptr;
        }
    } down{&rider_client};
    Client me(client, "watcher", port, dir / "client");
    OnlineClient* r = &rider_client;
    net_connect(r);
    net_connect(client);
    ASSERT_TRUE(pump_both(client, r, [&] {
        return net_is_connected(client) && net_is_connected(r) && user_named(client, "rider") && user_named(r, "watcher");
    }, 20));
    send_say(r, "hello from rider");
    ASSERT_TRUE(pump_both(client, r, [&] { return chat_has(client, "rider", "hello from rider"); }, 20));
    send_say(client, "hi rider");

    // The run begun when the level was loaded started offline; the server
    // hears of runs from their start, so a new one begins.
    Game* ride = r->game;
    ride->keys.throttle = true;
    game_request_reset(ride);
    game_request_play(ride);
    client_frame(r, 0.0020001f);
    ASSERT_EQ(ride->live.frame, 1);

    // The rider takes one simulation step a frame, at about twice real time;
    // the watcher's frames follow real time. Every state the watcher's
    // playback reaches is noted, and the rider is told once its end has been
    // played.
    States own, seen;
    bool told = false;
    auto last_watch = std::chrono::steady_clock::now();
    const auto end = last_watch + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end && !told) {
        if (ride->playing || ride->live.frame <= 10) {
            client_frame(r, 0.0020001f);
            std::vector<uint8_t> record(DSTATE_SIZE);
            dstate_write(ride->live, record.data());
            own[ride->live.frame] = record;
        } else {
            client_frame(r, 0.004f);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - last_watch >= std::chrono::milliseconds(10)) {
            client_frame(client, std::chrono::duration<float>(now - last_watch).count());
            last_watch = now;
            if (NetUser* u = user_named(client, "rider"); u && u->sim.state.frame > 0) {
                std::vector<uint8_t> record(DSTATE_SIZE);
                dstate_write(u->sim.state, record.data());
                seen[u->sim.state.frame] = record;
                if (u->last_applied == SPY_EVENT_END) {
                    send_say(client, "seen it all");
                    told = true;
                }
            }
        }
        usleep(1000);
    }
    ride->keys.throttle = false;
    ASSERT_TRUE(told) << "the watcher did not play the rider's run to its end in time";
    // The rider stays online until the watcher has answered and its finished
    // time has come back.
    EXPECT_TRUE(pump_both(r, client, [&] { return chat_has(r, "watcher", "hi rider"); }, 20))
        << "no chat from the watcher";
    EXPECT_TRUE(pump_both(r, client, [&] { return r->session.finished.count > 0; }, 10)) << "no time for the rider";
    EXPECT_TRUE(pump_both(r, client, [&] { return chat_has(r, "watcher", "seen it all"); }, 20));
    EXPECT_TRUE(pump_both(client, r, [&] { return client->session.finished.count > 0; }, 10));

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
