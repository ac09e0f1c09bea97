// The online session: what makes the client a member of the server's world
// once the connection is up. It logs in, reports the local runs from the
// game's eev queue (join, begin, input blocks, end) in their order, keeps the
// players list and the spy list of those replaying a run on the local level,
// feeds the live playback of sim/spy.h from each player's queue of events,
// keeps the time tables and routes chat and server notices.
//
// The session reaches the panels only through the UI input queue (refresh
// and title requests) and the console output channels; the chat goes to its
// message log. Lines it "logs" go to the diagnostic log at error level.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/dynarray.h"
#include "base/errors.h"
#include "base/message_log.h"
#include "base/ringqueue.h"
#include "net/proto/codec.h"
#include "sim/bike.h"
#include "sim/level_file.h"
#include "sim/spy.h"

// Panels of the online data (window 3 and its second instance in window 2).
enum : int {
    NET_WINDOW = 3,
    NET_MENU_WINDOW = 2,
    PANEL_PLAYERS = 13,
    PANEL_PLAYERS2 = 14,
    PANEL_QUEUE = 15,
    PANEL_QUEUE2 = 16,
    PANEL_BEST = 17,
    PANEL_BEST2 = 18,
    PANEL_PERSONAL = 19,
    PANEL_PERSONAL2 = 20,
    PANEL_BATTLE = 21,
    PANEL_BATTLE2 = 22,
    PANEL_FINISHED = 23,
    PANEL_FINISHED2 = 24,
};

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
    RingQueue events;  // of UserEvent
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
    DynArray players;  // NetUser*, arrival order; owned
    DynArray spy;      // NetUser*, sorted by name
    int64_t spy_cursor = -1;
    TimeTable best, personal, battle;
    FinishedTimes finished;
    MessageLog chat;
    RingQueue battle_queue;  // squeue entries
    // The local level as last seen by the playback, to notice loads.
    bool seen_level_changed = false;
    LevelRef seen_level;
};

// What the session tells the parts of the client above it: a user appeared
// or changed (the file transfers learn its kuski and shirt), and the session
// was cleared (the battles end). The connection installs them at start-up.
struct SessionHooks {
    void (*user_seen)(const NetUser& user) = nullptr;
    void (*cleared)() = nullptr;
};
void session_set_hooks(const SessionHooks& hooks);

// Start-up row "online lists": the players and spy lists, the tables, the
// eev queue, the chat log and the battle queue; then a cleared session.
ErrorCode online_lists_init();
void online_lists_free();
Session& session();

// Called by the connection (net/connection.cpp).
void session_register_handlers();
void session_start();           // the connect completed
void session_forward_events();  // first thing of every connected step
void session_on_drop();         // the connection ended
void session_after_steps(float frame_time);
// For the orderly disconnect: queues `cfin` for a run in progress when the
// order allows an end (0 also when nothing was needed), else the queue error.
ErrorCode session_queue_run_end();

// Clears the session (users, lists, tables, eev queue, last sent kind) and
// refreshes the players panels.
void session_clear();

// `cset` kinds for the cvars (values outside 0..2 as the table says).
uint8_t cset_kind_hidden(int hidden);
uint8_t cset_kind_pubrecs(int pubrecs);
ErrorCode session_send_setting(uint8_t kind, int64_t value);

// Players and the spy list (net/users.cpp).
NetUser* session_find_user(uint16_t id);
size_t session_user_count();
NetUser* session_user_at(size_t index);
size_t session_spy_count();
NetUser* session_spy_at(size_t index);
// The user under the spy cursor, or null.
NetUser* session_spied_user();
// spynext (+1), spyprev (-1), spynone (0).
void session_move_spy_cursor(int step);
void spy_list_add(NetUser* user);
void spy_list_remove(NetUser* user);
void user_stop_playback(NetUser* user);
// Takes and applies the next event of a user (the playback's take_event).
void user_take_event(NetUser* user);
SpyHooks session_spy_hooks();
void session_refresh_players();

// Time tables (net/times.cpp).
void time_table_add(TimeTable* table, const TimeRecord& entry);
void finished_times_add(FinishedTimes* ring, const TimeRecord& entry);
const TimeRecord* finished_times_at(const FinishedTimes& ring, size_t index);
void session_mark_replay_public(int64_t replay_id, uint8_t state);
// Refresh requests for the panels whose tables changed.
void session_refresh_changed_tables();

// Chat and server notices (net/chat.cpp).
void session_route_chat(const MsgSChat& chat);

// Name ordering of the spy list: lower-cased character by character, the
// shorter name first when one ends.
int spy_name_compare(const char* a, const char* b);
