// What the end-to-end suites share: vurix-server as a child process, a
// headless client's frame, a level a throttle-only ride finishes, and the
// session's user list by name.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "net/online_client.h"

struct NetUser;
struct OnlineClient;

// vurix-server on a free loopback port, with open registration.

// Picks a free port, starts `binary` with its data in `data` and its output
// in `log`, and waits until it accepts a connection. *pid is the child (or
// -1 when none was started) and stays the caller's to stop; false when the
// server did not come up.
bool server_process_start(const std::filesystem::path& binary, const std::filesystem::path& data,
                          const std::filesystem::path& log, pid_t* pid, uint16_t* port);

// One frame of a headless client: the clock (real time), the game, the network.
void client_frame(OnlineClient* client, float seconds);

// Frames of 4 ms with short pauses until done holds or `seconds` of real
// time have passed; done's last answer.
template <class Done>
bool pump_until(OnlineClient* client, Done done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        client_frame(client, 0.004f);
        usleep(2000);
    }
    return done();
}

// A throttle-only run must reach the flower: the x of the flower (4 or -4)
// for which a ride of the bike with the throttle held finishes the custom
// level, written to dir/probe.lev while trying; 0 when neither does.
double finishing_flower_x(const std::filesystem::path& dir);

// The session's user of that name, or null.
NetUser* user_named(OnlineClient* client, const char* name);

// A scratch folder with the server's data/levels, and vurix-server running
// on it once the test's own SetUp has put its levels in place
// (start_server). TearDown stops the server and the second player's process
// the test forked (child), and takes the client's state down. Skips when
// vurix-server is not built.
class ServerProcessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void start_server();

    // The test's own online client; a test may make more.
    std::unique_ptr<OnlineClient> owned_client = std::make_unique<OnlineClient>();
    OnlineClient* client = owned_client.get();
    std::filesystem::path dir;
    double flower = 0;  // the flower x of a level a throttle-only ride finishes
    pid_t server = -1;
    pid_t child = -1;
    uint16_t port = 0;
};
