/*
 * Forks and execs the server binary on a loopback port the kernel has just handed out, then tries
 * that port until a connection succeeds. SetUp makes the scratch folder and finds a level that can
 * be finished; start_server is a separate step, so a test can first write levels into data/levels.
 * During the test client_frame advances the game and then the network. TearDown ends the processes
 * before it takes the client apart, and keeps the folder after a failure so that the server's log
 * can be read.
 */
#include "e2e_helpers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "base/clock.h"
#include "base/console_out.h"
#include "console/cmd_game.h"
#include "net/net.h"
#include "net/proto/socket.h"
#include "net/session.h"
#include "replay_test_util.h"
#include "sim/game.h"

namespace {

// Up once it accepts a connection.
bool wait_until_up(uint16_t port) {
    bool up = false;
    // Each round uses a new socket, because a refused connect ends that attempt. If every round
    // gets as far as connecting, the sleeps add up to 500 x (20 + 10) ms, about 15 seconds.
    for (int i = 0; i < 500 && !up; ++i) {
        int fd = NET_NO_SOCKET;
        NetResolve r;
        const addrinfo* a = nullptr;
        if (sock_resolve_begin(&r, "127.0.0.1", port) <= 0 && sock_resolve_poll(&r, &a) == ERR_OK &&
            sock_open(a, &fd) <= 0) {
            (void)sock_connect(fd, a);  // under way; the poll below tells
            for (int k = 0; k < 20 && !up; ++k) {
                up = sock_poll_connect(fd) == ERR_OK;
                usleep(1000);
            }
        }
        sock_close(&fd, up);
        sock_resolve_free(&r);
        if (!up) usleep(10000);
    }
    return up;
}

}  // namespace

bool server_process_start(const std::filesystem::path& binary, const std::filesystem::path& data,
                          const std::filesystem::path& log, pid_t* pid, uint16_t* port) {
    *pid = -1;
    // A free port: the kernel picks one, the server takes it over.
    int probe = NET_NO_SOCKET;
    if (sock_listen("127.0.0.1", 0, &probe) != ERR_OK) return false;
    *port = sock_local_port(probe);
    // The probe has to let go of the port before the server can bind it.
    sock_close(&probe, false);

    // These strings are built before fork, so the child allocates nothing between fork and exec;
    // in a process with threads that could hang.
    const std::string listen = "127.0.0.1:" + std::to_string(*port);
    const std::string data_dir = data.string();
    const std::string log_file = log.string();
    *pid = fork();
    if (*pid < 0) return false;
    if (*pid == 0) {
        const int fd = open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        execl(binary.c_str(), binary.c_str(), "--listen", listen.c_str(), "--data", data_dir.c_str(),
              "--open-registration", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the parent's exit handlers and its copied
        // output buffers, which exit would run and flush a second time.
        _exit(127);
    }
    return wait_until_up(*port);
}

void client_frame(OnlineClient* client, float seconds) {
    using namespace std::chrono;
    // Every client of a test rides on the one wall clock.
    static FrameClock wall;
    wall.now = fixed_from_double(duration<double>(steady_clock::now().time_since_epoch()).count());
    wall.frame_time = seconds;
    client->clock = &wall;
    // A client without a game still gets its network step.
    if (client->game) game_update(client->game, seconds);
    net_update(client, seconds);
}

double finishing_flower_x(const std::filesystem::path& dir) {
    for (double x : {4.0, -4.0}) {
        const std::filesystem::path path = dir / "probe.lev";
        if (custom_level_write(CustomLevel{x, 0, {}}, path.c_str()) > 0) return 0;
        LoadedLevel level(path.c_str());
        if (level.result > 0) return 0;
        BikeState s;
        bike_init(&s, level.collision);
        // The cap ends a ride that neither finishes nor crashes, so the search cannot hang.
        for (int i = 0; i < 5000 && bike_run_state(s) == RUN_RUNNING; ++i)
            bike_step(&s, level.collision, InputFrame{KEY_THROTTLE, 0}, 0);
        if (bike_run_state(s) == RUN_FINISHED) return x;
    }
    return 0;
}

NetUser* user_named(OnlineClient* client, const char* name) {
    for (size_t i = 0; i < session_user_count(client); ++i)
        if (std::strcmp(session_user_at(client, i)->name, name) == 0) return session_user_at(client, i);
    return nullptr;
}

void ServerProcessTest::SetUp() {
    // The skip leaves dir empty and both pids at -1; TearDown still runs and tests for exactly
    // that.
    if (!std::filesystem::exists(std::filesystem::path(VURIX_RUN_DIR) / "vurix-server"))
        GTEST_SKIP() << "vurix-server is not built";
    char templ[] = "/tmp/vurix_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    std::filesystem::create_directories(dir / "data" / "levels");
    flower = finishing_flower_x(dir);
    ASSERT_NE(flower, 0.0);
}

void ServerProcessTest::start_server() {
    const std::filesystem::path log = dir / "server.log";
    ASSERT_TRUE(server_process_start(std::filesystem::path(VURIX_RUN_DIR) / "vurix-server", dir / "data", log,
                                     &server, &port))
        << "vurix-server did not come up; see " << log.string();
}

void ServerProcessTest::TearDown() {
    for (pid_t* p : {&child, &server}) {
        // Also guards kill itself: a pid of -1 would signal every process the user may signal.
        if (*p > 0) {
            kill(*p, p == &server ? SIGTERM : SIGKILL);
            // Reaps the child, and makes sure the server is gone before its data folder is
            // deleted.
            waitpid(*p, nullptr, 0);
        }
    }
    net_shutdown(client);
    online_lists_free(client);
    game_destroy(client->game);
    client->game = nullptr;
    net_set_cvars(client, nullptr);
    console_output_set(nullptr);
    if (!dir.empty() && !HasFailure()) std::filesystem::remove_all(dir);
}
