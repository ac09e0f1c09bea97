// The online client's costs. RideBytesPerSecond rides the proof run of the
// first internal level through the game controller while connected to a
// loopback sink, so every input block leaves by the eev queue and the
// session, and reports the bytes sent per second of riding.
// SpyTenPlayersFrame measures one 60 Hz frame of the playback of ten spied
// players, all riding that run on the local level.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_common.h"
#include "base/clock.h"
#include "base/console_out.h"
#include "base/files.h"
#include "console/cvar_table.h"
#include "net/net.h"
#include "net/online_client.h"
#include "net/proto/socket.h"
#include "net/session.h"
#include "sim/game.h"
#include "sim/input_block.h"

namespace {

void quiet(void*, const char*, bool) {}
const ConsoleOutput kQuiet = {nullptr, quiet, quiet};

const char* level_path() { return VURIX_GEN_DIR "/QWQUU001.lev"; }

std::vector<InputFrame> proof_inputs() {
    std::vector<InputFrame> out;
    uint64_t size = 0;
    void* data = read_whole_file(VURIX_SOURCE_DIR "/tests/levels/QWQUU001.inputs", &size);
    if (!data) return out;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    for (uint64_t i = 0; i + 1 < size; i += 2) out.push_back(InputFrame{b[i], b[i + 1]});
    free_whole_file(data);
    return out;
}

// The client with the game on the level, started once for the program.
struct World {
    std::unique_ptr<OnlineClient> owned = std::make_unique<OnlineClient>();
    OnlineClient* client = owned.get();
    CvarValues cv{};
    GameSettings settings;
    FrameClock clock;  // moved by the benchmark's frames
    bool ok = false;
    World() {
        console_output_set(&kQuiet);
        std::strcpy(cv.host, "127.0.0.1");
        std::strcpy(cv.name, "bench");
        std::strcpy(cv.pwdhash, "00");
        cv.pubrecs = 2;
        net_set_cvars(client, &cv);
        client->clock = &clock;
        ok = game_init(&client->game, &settings) <= 0 && online_lists_init(client) <= 0 && net_init(client) <= 0 &&
             game_load_level_path(client->game, level_path(), false) <= 0;
    }
};

World& world() {
    static World w;
    return w;
}

void drain(int fd) {
    uint8_t sink[16384];
    size_t got = 0;
    while (sock_recv(fd, sink, sizeof sink, &got) == ERR_OK && got) {
    }
}

void RideBytesPerSecond(benchmark::State& state) {
    World& w = world();
    OnlineClient* client = w.client;
    const std::vector<InputFrame> inputs = proof_inputs();
    if (!w.ok || inputs.empty()) {
        state.SkipWithError("level or proof inputs missing");
        return;
    }
    int listener = NET_NO_SOCKET, peer = NET_NO_SOCKET;
    bench::check(sock_listen("127.0.0.1", 0, &listener));
    w.cv.port = sock_local_port(listener);
    net_connect(client);
    for (int i = 0; i < 1000 && (peer == NET_NO_SOCKET || !net_is_connected(client)); ++i) {
        if (peer == NET_NO_SOCKET) (void)sock_accept(listener, &peer);  // peer stays unset until one is there
        net_step(client);
        usleep(1000);
    }
    if (!net_is_connected(client)) {
        state.SkipWithError("no connection");
        return;
    }
    double bytes = 0, seconds = 0;
    for (auto _ : state) {
        net_update(client, 0.01f);
        drain(peer);
        const uint64_t before = net_stats(client).sent;
        game_request_reset(client->game);
        game_request_play(client->game);
        GameKeys* k = &client->game->keys;
        size_t steps = 0;
        for (const InputFrame& in : inputs) {
            k->throttle = in.keys & KEY_THROTTLE;
            k->brake = in.keys & KEY_BRAKE;
            k->left = in.keys & KEY_VOLT_CCW;
            k->right = in.keys & KEY_VOLT_CW;
            k->turn = in.keys & KEY_TURN;
            game_update(client->game, 0.0020001f);
            net_update(client, 0.0020001f);
            drain(peer);
            ++steps;
            if (!client->game->playing) break;
        }
        for (int i = 0; i < 10; ++i) net_update(client, 0.01f);  // the end of the run leaves
        drain(peer);
        bytes += static_cast<double>(net_stats(client).sent - before);
        seconds += static_cast<double>(steps) * 0.002;
    }
    state.counters["bytes_per_second"] = bytes / seconds;
    state.counters["run_seconds"] = seconds / static_cast<double>(state.iterations());
    net_disconnect(client);
    sock_close(&peer, true);
    sock_close(&listener, false);
}
BENCHMARK(RideBytesPerSecond)->Iterations(3)->Unit(benchmark::kMillisecond);

// Ten players riding the proof run on the local level, each a few seconds
// apart; their input blocks arrive as a server relays them, one per 256
// steps of riding, so the playback runs at its steady real-time pace.
struct Rider {
    uint16_t id = 0;
    double steps = 0;  // how far the rider has ridden
    size_t sent = 0;   // inputs relayed so far
};

void relay(OnlineClient* client, Rider* r, const std::vector<InputFrame>& inputs) {
    NetMessage m{};
    if (r->sent == 0) {
        m.sbeg.user_id = r->id;
        net_handle_message(client, MSG_SBEG, m);
    }
    while (r->sent < inputs.size() && r->steps >= static_cast<double>(r->sent + INPUT_BLOCK_FRAMES)) {
        const size_t n = std::min(INPUT_BLOCK_FRAMES, inputs.size() - r->sent);
        m = NetMessage{};
        m.sinp.user_id = r->id;
        const InputFrame prev = r->sent ? inputs[r->sent - 1] : InputFrame{};
        m.sinp.block.size = static_cast<uint16_t>(input_block_encode(prev, &inputs[r->sent], n, m.sinp.block.bytes));
        net_handle_message(client, MSG_SINP, m);
        r->sent += n;
    }
    if (r->sent >= inputs.size()) {
        m = NetMessage{};
        m.sfin.user_id = r->id;
        m.sfin.end_state = RUN_FINISHED;
        net_handle_message(client, MSG_SFIN, m);
        r->sent = 0;  // and again, from the start
        r->steps = 0;
    }
}

void SpyTenPlayersFrame(benchmark::State& state) {
    World& w = world();
    OnlineClient* client = w.client;
    const std::vector<InputFrame> inputs = proof_inputs();
    if (!w.ok || inputs.empty()) {
        state.SkipWithError("level or proof inputs missing");
        return;
    }
    session_clear(client);
    const LevelRef level = client->game->level_ref;
    std::vector<Rider> riders;
    for (uint16_t id = 1; id <= 10; ++id) {
        NetMessage m{};
        m.suser.user_id = id;
        m.suser.kuski_id = id;
        std::snprintf(m.suser.name, sizeof m.suser.name, "spied%02u", static_cast<unsigned>(id));
        net_handle_message(client, MSG_SUSER, m);
        m = NetMessage{};
        m.sjoin.user_id = id;
        std::memcpy(m.sjoin.level, level.name, sizeof m.sjoin.level);
        m.sjoin.identity = static_cast<int32_t>(level.identity);
        net_handle_message(client, MSG_SJOIN, m);
        riders.push_back(Rider{id, 0, 0});
    }
    const int64_t frame_raw = (int64_t{1} << 32) / 60;
    const double steps_per_frame = 500.0 / 60.0;
    auto frame = [&] {
        for (Rider& r : riders) {
            r.steps += steps_per_frame;
            relay(w.client, &r, inputs);
        }
        w.clock.now = Fixed{w.clock.now.raw + frame_raw};
    };
    // Three seconds first: past the hold of new runs, every player riding.
    for (int i = 0; i < 180; ++i) {
        frame();
        session_after_steps(client, 1.0f / 60.0f);
    }
    int64_t active = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        frame();
        state.ResumeTiming();
        session_after_steps(client, 1.0f / 60.0f);
        state.PauseTiming();
        for (size_t i = 0; i < session_user_count(client); ++i) active += session_user_at(client, i)->sim.active;
        ++frames;
        state.ResumeTiming();
    }
    state.counters["active_players"] = static_cast<double>(active) / static_cast<double>(frames);
}
BENCHMARK(SpyTenPlayersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
