// vurix-bots: a load generator for vurix-server. N headless clients on
// loopback log in, ride the proof replays of the internal levels in real
// time (join, begin, a block of 256 inputs every 0.512 s, end), chat now and
// then and watch each other: every block relayed to a bot on the same level
// is timed from the moment its driver sent it. After a bounded time the
// bots stop by themselves and print what the server held and how fast it
// relayed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/proto/frame.h"
#include "sim/ride_blocks.h"

struct BotOptions {
    std::string host = "127.0.0.1";
    int port = 4000;
    int clients = 100;
    int seconds = 60;
    int levels = 55;          // the first this many internal levels are ridden
    int server_pid = 0;       // for CPU and memory figures; 0: none
    std::string spawn;        // a vurix-server to start (with --open-registration)
    std::string prefix = "bot";
    std::string password = "bots";
    std::string rec_dir = "rec";  // the proof replays
};

// Loads rec/QWQUU0nn.rec for n = 1..count, each cut into the blocks a
// client sends; false after a message when none loads.
bool rides_load(const std::string& dir, int count, std::vector<RideBlocks>* rides);

int bots_run(const BotOptions& options);
