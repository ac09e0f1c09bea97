// Who is online on this server (and on the other servers of its cluster),
// as the web pages may know it: a copy the
// game loop's thread refreshes every few hundred milliseconds and the page
// threads read, each under one short lock, so a page never touches the
// world's own records.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/level_file.h"

struct World;

struct OnlinePlayer {
    int32_t kuski = 0;
    std::string name;
    int visibility = 0;  // VISIBLE_ALL, VISIBLE_TEAM or VISIBLE_NONE
    LevelRef level;
    bool on_level = false;
    std::string server;  // another server of the cluster it plays on; empty: this one
};

struct OnlineBoard {
    std::mutex lock;
    std::vector<OnlinePlayer> players;  // by name
    int64_t published_ms = -1;          // on the loop's clock
};

constexpr int64_t ONLINE_PUBLISH_MS = 200;

// The loop's side: copies the logged-in players when the last copy is older
// than ONLINE_PUBLISH_MS (cheap to call on every pass).
void online_publish(OnlineBoard* board, const World* w);
// For the pass hook of the server loop: user is the board.
void online_publish_hook(void* user, const World* w);
// The pages' side.
std::vector<OnlinePlayer> online_snapshot(OnlineBoard* board);
