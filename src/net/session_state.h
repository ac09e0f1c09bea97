// The online session's records: the players as the server forwards them
// with their queued events, the time tables, and the session itself.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/array.h"
#include "base/message_log.h"
#include "base/queue.h"
#include "net/proto/codec.h"
#include "sim/bike.h"
#include "sim/game_eev.h"
#include "sim/level_file.h"
#include "sim/spy.h"

struct OnlineClient;

constexpr int NET_PROTOCOL_VERSION = 2;
constexpr size_t NET_TABLE_CAPACITY = 100;
// What a server can make the client hold: players at once, and events
// queued for one player that playback has not consumed yet.
constexpr size_t NET_MAX_USERS = 2048;
constexpr int64_t NET_MAX_USER_EVENTS = 4096;

// One event of a player, as forwarded by the server.
struct UserEvent {
    int32_t kind = 0;     // SPY_EVENT_*
    int64_t arrival = 0;  // frame clock when it arrived (raw Fixed seconds)
    LevelRef level;       // level
    uint8_t flags = 0;    // beg: start flags; fin: end state; dstate: start flags
    uint8_t prev_input = 0;  // dstate: the last input byte before the snapshot
    BikeState state;         // dstate
    uint16_t input_size = 0;  // inputs
    uint8_t inputs[NET_INPUT_BLOB] = {};
};

struct NetUser {
    uint16_t id = 0;
    int32_t kuski_id = 0;
    int32_t shirt_crc = 0;
    char name[NET_USER_NAME] = {};
    char team[NET_TEAM] = {};
    LevelRef level;
    Queue<UserEvent> events;
    int32_t last_applied = -1;
    uint64_t buffered_frames = 0;
    SpyPlayer sim;
};

// A time record (`stime_t`) as the server sends it.
using TimeRecord = MsgSTime;

struct TimeTable {
    TimeRecord entries[NET_TABLE_CAPACITY + 1];
    size_t count = 0;
    bool one_per_kuski = false;
    bool changed = false;
};

// Finished times: arrival order, the oldest dropped when full.
struct FinishedTimes {
    TimeRecord entries[NET_TABLE_CAPACITY];
    size_t first = 0;
    size_t count = 0;
    bool changed = false;
};

struct Session {
    bool lists_ready = false;
    char own_name[NET_USER_NAME] = {};
    NetUser* own_user = nullptr;
    int32_t own_kuski_id = 0;
    bool level_confirmed = false;
    int32_t last_sent = -1;  // kind of the last local event sent: -1 none
    bool forwarding = false;
    Array<NetUser*> players;  // arrival order; owned
    Array<NetUser*> spy;      // sorted by name
    int64_t spy_cursor = -1;
    TimeTable best, personal, battle;
    FinishedTimes finished;
    MessageLog chat;
    Queue<MsgSQueue> battle_queue;  // squeue entries
    Queue<EevEvent> eev;            // the game's events waiting to be sent
    // The local level as last seen by the playback, to notice loads.
    bool seen_level_changed = false;
    LevelRef seen_level;
};

// What the session tells the parts of the client above it: a user appeared
// or changed (the file transfers learn its kuski and shirt), and the session
// was cleared (the battles end). The client installs them at start-up.
struct SessionHooks {
    void (*user_seen)(OnlineClient* client, const NetUser& user) = nullptr;
    void (*cleared)(OnlineClient* client) = nullptr;
};
