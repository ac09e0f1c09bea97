// The battle records the world keeps: the running battle, its standings,
// and the queue of battles waiting to start (the rules that change them are
// in server/battle.h).
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "server/store.h"

constexpr int BATTLE_MAX_MINUTES = 60;
constexpr size_t BATTLE_QUEUE_LIMIT = 16;
constexpr size_t BATTLE_QUEUE_PER_KUSKI = 2;
constexpr int64_t BATTLE_SYNC_MS = 30000;  // an sbtl time correction this often

enum : uint8_t { BATTLE_NORMAL = 0, BATTLE_FIRST_FINISH = 1, BATTLE_APPLE = 2 };

struct Battle {
    bool running = false;
    int32_t id = 0;
    int32_t entry_id = 0;  // its queue entry, while queued
    int32_t starter_kuski = 0;
    char starter[STORE_NAME_SIZE] = {};
    LevelRef level;
    uint8_t type = BATTLE_NORMAL;
    uint8_t minutes = 0;
    uint8_t flags = 0;
    int64_t start_ms = 0;
    int64_t end_ms = 0;
    int64_t sync_ms = 0;
    std::vector<StoreTime> standings;  // best first, one per kuski
    uint64_t remote = 0;  // the server of the cluster that runs it; 0: this one
};

struct BattleState {
    Battle current;
    std::deque<Battle> queue;
    int32_t next_id = 1;
    int32_t next_entry = 1;
};
