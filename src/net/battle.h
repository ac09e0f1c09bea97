// Battles: timed contests that the server runs on one level for everybody
// online. The client keeps the running battle's state from four messages
// (sbtlbeg starts it, sbtl corrects its clock, sbtlend ends it, squeue
// mirrors the server's queue of battles waiting to run), builds the texts
// the player sees (the start and end notifications with the winner, the two
// lines of the battle status window and where that window stands), and
// parses the `start` command's flags into a cbtl request.
//
// Standings arrive as time entries of type 3 and live in the session's
// battle results table; this module reaches that table, the users' apple
// bitmaps and the panels only through BattleHooks, so it runs headless.
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "base/fixed.h"
#include "base/queue.h"
#include "net/proto/codec.h"
#include "sim/level_file.h"

enum : uint8_t {
    BATTLE_TYPE_NORMAL = 0,
    BATTLE_TYPE_FIRST_FINISH = 1,
    BATTLE_TYPE_APPLE = 2,
    BATTLE_QUEUE_REMOVE = 255,  // squeue type: remove the entry with that id
};

constexpr int BATTLE_NAME_SIZE = 20;
constexpr int BATTLE_LINE_SIZE = 256;
constexpr int BATTLE_WINNER_SIZE = 32;  // 19 characters with a vowel held ten times
constexpr int32_t BATTLE_RESULT_CAP = 2147483390;  // larger values count apples

struct OnlineBattle {
    bool running = false;
    int32_t battle_id = 0;
    int32_t starter_kuski_id = 0;
    LevelRef level;
    char starter[BATTLE_NAME_SIZE] = {};
    uint8_t type = BATTLE_TYPE_NORMAL;
    uint8_t duration = 0;  // minutes
    uint8_t flags = 0;     // bit 0 from the start flag 's'; kept, not interpreted
    Fixed end_time{0};     // now + seconds left, as of the last sbtlbeg or sbtl
    int64_t winner_replay_id = 0;
};

// A queued battle as squeue announced it (name, entry id, type, minutes, flags).
using BattleQueueEntry = MsgSQueue;

// The leader of the battle results table.
struct BattleResult {
    char name[BATTLE_NAME_SIZE] = {};
    int32_t value = 0;  // steps, or 2147483647 minus apples
    int64_t replay_id = 0;
};

// What the battle messages change outside this module. Every pointer may be null.
struct BattleHooks {
    void* user = nullptr;
    Fixed (*now)(void* user) = nullptr;
    // The first entry of the battle results table; false when it is empty.
    bool (*leader)(void* user, BattleResult* out) = nullptr;
    void (*clear_results)(void* user) = nullptr;  // empties it and marks it changed
    void (*clear_apples)(void* user) = nullptr;   // every user's apple bitmap
    void (*notify)(void* user, const char* text) = nullptr;
    void (*set_results_title)(void* user, const char* text) = nullptr;  // both battle results panels
    void (*refresh_results)(void* user) = nullptr;
    void (*refresh_status)(void* user) = nullptr;  // the battle status window
    void (*refresh_queue)(void* user) = nullptr;   // both battle queue panels
    void (*battle_level_changed)(void* user) = nullptr;  // recompute the apple battle on the local level
    bool (*bigname)(void* user) = nullptr;
};

struct Battles {
    OnlineBattle state;
    Queue<BattleQueueEntry> own_queue;
    Queue<BattleQueueEntry>* queue = nullptr;  // own_queue, or the one the session keeps
    BattleHooks hooks;
    bool created = false;
};

[[nodiscard]] ErrorCode battles_init(Battles* b);  // queue room for 8
void battles_free(Battles* b);
// Mirrors the queue into another ring of BattleQueueEntry (null: its own).
void battles_use_queue(Battles* b, Queue<BattleQueueEntry>* queue);
void battles_set_hooks(Battles* b, const BattleHooks* hooks);
// With the session: not running, end time and winner zeroed, queue emptied.
void battles_clear(Battles* b);

const char* battle_type_short(uint8_t type);  // "Normal", "First finish", "Apple", "Unknown"
const char* battle_type_long(uint8_t type);   // "Battle", "First finish battle", "Apple battle", "Unknown"

void battle_on_begin(Battles* b, const MsgSBtlBeg& m);
void battle_on_time(Battles* b, const MsgSBtl& m);
void battle_on_end(Battles* b, const MsgSBtlEnd& m);
// ERR_OK, or ERR_MEMORY when the queue could not be rebuilt or grown ("memory" is logged).
ErrorCode battle_on_queue(Battles* b, const MsgSQueue& m);

int64_t battle_queue_count(const Battles& b);
const BattleQueueEntry* battle_queue_at(const Battles& b, int64_t index);

// True with the battle level when an apple battle is running.
bool battle_apple_level(const Battles& b, LevelRef* level);
// The winner's name as announced; with bigname the last vowel is held ten
// times and the name shouted ("johnny" -> "JOHNNYYYYYYYYYY").
void battle_winner_name(char (&out)[BATTLE_WINNER_SIZE], const char* name, bool bigname);

// The battle status window's two lines ("" when no battle runs); false when
// the window is hidden. millis: results with thousandths (`timerms`).
bool battle_status_lines(const Battles& b, Fixed now, bool millis, char (&line1)[BATTLE_LINE_SIZE],
                         char (&line2)[BATTLE_LINE_SIZE]);

// The `start` command's arguments (duration [flags]) as a cbtl request for
// the loaded level. Results: ERR_OK filled; ERR_GENERAL wrong count (print the usage); ERR_INVALID a
// flag letter other than s, f, a (*bad_flag holds it).
[[nodiscard]] ErrorCode battle_parse_start(int argc, const char* const* argv, const LevelRef& level, MsgCBtl* out, char* bad_flag);
