// Battles from the server's side: a player asks for one on a level, it
// starts at once or waits in the queue, everyone hears of its start, the
// standings go out as they change (stime type 3, one entry per kuski), and
// at its end the winner is the first of the standings, whose stored replay
// anyone may download. Types: 0 normal (fastest finish), 1 first finish
// (the first verified finish wins and ends it), 2 apple (most apples; runs
// started with the apple-battle flag have no flower).
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "net/proto/codec.h"
#include "server/store.h"

struct World;
struct Client;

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
};

struct BattleState {
    Battle current;
    std::deque<Battle> queue;
    int32_t next_id = 1;
    int32_t next_entry = 1;
};

// cbtl: start or queue a battle; a level the server lacks is asked for first.
void battle_request(World* w, Client* c, const MsgCBtl& m);
// cset 7: 0 stop, 1 abort (the starter or an admin), 2 abort a queued battle.
void battle_control(World* w, Client* c, int64_t value);
// The admin's "battle stop" and "battle abort".
bool battle_admin_end(World* w, bool aborted);
// A newcomer learns of the running battle, its standings and the queue.
void battle_introduce(World* w, Client* c);
// Whether a run of c that began at begun_ms counts for the running battle.
bool battle_counts(const World& w, const Client& c, int64_t begun_ms);
// A stored run of the battle: the standings change when it improves its
// kuski's entry; a first-finish battle ends with it.
void battle_result(World* w, const StoreTime& t);
// Ends the battle when its time is up, and corrects the clients' clocks.
void battle_tick(World* w);
// A level asked for a battle arrived.
void battle_level_arrived(World* w, Client* c, const LevelRef& ref);
