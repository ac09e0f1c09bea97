// A server running on its own thread for the duration of a test: SQLite in
// a scratch data folder, the internal levels from the run directory's
// vurix.res, three accounts (ann: admin of team Red; bob: team Red; cid: no
// team), all with the password "pw".
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "../common/temp_dir.h"
#include "server/server.h"
#include "sim/bike.h"
#include "sim/input_block.h"
#include "sim/ride_blocks.h"
#include "test_db.h"
#include "wire_client.h"

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the server (SetUp does, with these options).
    void start(bool open_registration = false);
    // Stops the server and serves again on the same data folder and store,
    // with options_ and the pass hook (after_pass_) as they are now.
    void restart();
    // The same with half a second of run-ahead allowance and a pass hook
    // that makes the server lag behind its sockets.
    void restart_lagging(void (*pass)(void*, const World*), void* user);
    void stop();
    // A client logged in as user (waits for its own suser).
    std::unique_ptr<WireClient> connect_as(const char* user, const char* password = "pw");
    std::unique_ptr<WireClient> connect_raw(int rcvbuf = 0);

    // The database served: a fresh SQLite file unless a fixture sets it
    // before SetUp.
    std::string url_;
    ServerOptions options_;
    // Readers of the database beside the writer (ServerOptions::store_readers),
    // opened on url_.
    size_t store_readers_ = 0;
    // Handed to the loop before it runs (ServerLoop::after_pass).
    void (*after_pass_)(void*, const World*) = nullptr;
    void* after_pass_user_ = nullptr;
    std::unique_ptr<ScratchDir> data_;
    std::unique_ptr<TestDb> db_;
    Store store_;
    std::unique_ptr<ServerLoop> loop_;
    std::thread thread_;
    ErrorCode run_result_ = ERR_OK;  // what server_run answered, read after the join
    bool running_ = false;
    char saved_cwd_[1024] = {};
};

// The accounts the server tests log in as: ann (admin of team Red), bob
// (team Red) and cid (no team), each with the password "pw".
void add_test_accounts(Store* store);
// A port below the ephemeral range that nothing listens on just now.
int free_low_port();

// The proof replay of an internal level (1..55), cut into the input blocks
// a client sends (sim/ride_blocks.h).
RideBlocks proof_ride(int internal_number);
// A block of n steps of one key state.
std::vector<uint8_t> steady_block(uint8_t keys, size_t n, InputFrame prev = {});

void send_join(WireClient* c, const LevelRef& level);
void send_block(WireClient* c, const std::vector<uint8_t>& block);
// A whole run: cbeg with start_flags, every block of the ride, cfin with end_state.
void send_ride(WireClient* c, const RideBlocks& ride, uint8_t end_state = RUN_FINISHED, uint8_t start_flags = 0);
