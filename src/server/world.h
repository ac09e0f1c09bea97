// The online world: the record of the players logged in and what the
// server keeps for them, and the few primitives every concern of the world
// uses — queuing a message on a client's send queue, notices, kicks, who may
// see whom. The concerns themselves (login, visibility, relays, run checks,
// settings, chat, battles, transfers) each have their file; server/messages.h
// hands decoded client messages to them, and the socket loop
// (server/server.h) moves the bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/proto/codec.h"
#include "server/battle_state.h"
#include "server/client.h"
#include "server/levels.h"
#include "server/options.h"
#include "server/password_worker.h"
#include "server/store.h"
#include "server/store_worker.h"
#include "server/work_pool.h"

constexpr uint16_t PROTOCOL_VERSION = 2;

struct Cluster;

struct WorldStats {
    uint64_t runs_checked = 0;
    uint64_t runs_stored = 0;
    uint64_t runs_refused = 0;
    uint64_t runs_kept = 0;      // put into the journal for later
    uint64_t runs_unstored = 0;  // verified, but neither stored nor kept
    uint64_t dropped_slow = 0;
    uint64_t dropped_protocol = 0;
};

// One message framed for the wire, to be queued for many clients without
// encoding it for each.
struct WorldFrame {
    uint8_t bytes[NET_FRAME_MAX];
    size_t size = 0;
};

// The players on one level (logged in, joined): whom a relay goes to. A
// player who leaves leaves a hole, so that a relay going through the room
// meanwhile is not disturbed; world_tidy_rooms closes the holes.
struct LevelRoom {
    std::vector<Client*> players;
    size_t holes = 0;
};

struct World {
    ServerOptions options;
    Store* store = nullptr;
    LevelStore levels;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<Client*> dirty;  // clients whose send queues grew since the last flush
    // Clients with only news queued (world_send_later), oldest first; an
    // entry whose time is not its client's later_since_ms is stale.
    struct Later {
        Client* client;
        int64_t since_ms;
    };
    std::vector<Later> later;
    // The clients whose downloads are pumped each pass and those whose live
    // runs have blocks left to step: kept as lists, so that a pass costs
    // what is going on, not what is connected.
    std::vector<Client*> downloading;
    std::vector<Client*> behind;
    int64_t logins_checked_ms = 0;  // when world_tick last looked for logins that take too long
    // The runs of one background slice on the pool, with the apples they
    // had taken before it.
    struct Stepped {
        Client* c;
        uint32_t apples;
    };
    std::vector<Stepped> stepping;
    std::vector<Client*> stepped_left;  // relay_background's
    // What one thread of world_news_on_pool leaves for the loop: the clients
    // it put on the news list and those whose queues were full.
    struct NewsPart {
        std::vector<Later> later;
        std::vector<Client*> full;
    };
    std::vector<NewsPart> news_parts;
    std::vector<Client*> catching_up;  // the runs of one such slice
    Client* users[65536] = {};  // by user id
    BattleState battles;
    PasswordWorker* passwords = nullptr;  // null: checks run on the socket thread
    StoreWorker* store_worker = nullptr;  // null: store work runs on the socket thread
    WorkPool* pool = nullptr;  // null: the live runs are stepped on the socket thread alone
    // New accounts waiting to be made, while a batch of them is being made
    // (registering): the registrations of a burst of logins share a commit.
    struct Registration {
        uint64_t serial;
        StoreUser user;
        ErrorCode result = ERR_OK;
    };
    std::vector<Registration> registrations;
    bool registering = false;
    Cluster* cluster = nullptr;  // the other servers sharing the database (server/cluster.h); null: none
    std::unordered_map<uint64_t, Client*> by_serial;
    std::unordered_map<std::string, LevelRoom> rooms;  // by level name and identity
    uint64_t next_serial = 1;
    size_t next_seed = 0;  // the next of options.seeds to hand out
    bool stopping = false;  // a shutdown was asked for
    int64_t now_ms = 0;
    WorldStats stats;
};

[[nodiscard]] ErrorCode world_start(World* w, const ServerOptions& options, Store* store);
void world_stop(World* w);

// A new connection (the socket loop owns the fd).
[[nodiscard]] Client* world_add_client(World* w, int fd, const char* address);
// Before a client goes: tells the others and frees its user id.
void world_client_gone(World* w, Client* c);

// Frames one message onto c's send queue, to be written in this pass; a
// client whose queue is full is marked dead.
void world_send(World* w, Client* c, uint8_t code, const void* record);
// The same for news that may wait a little (chat and times sent to
// everyone): it leaves with the client's next urgent message, or after
// WORLD_LATER_MS, so that one line to a thousand players costs a thousand
// small writes only when nothing else is going their way.
void world_send_later(World* w, Client* c, uint8_t code, const void* record);
constexpr int64_t WORLD_LATER_MS = 250;
// Encodes one message into f; false (logged) when it cannot be.
[[nodiscard]] bool world_frame(uint8_t code, const void* record, WorldFrame* f);
// world_send and world_send_later for a message framed once.
void world_send_frame(World* w, Client* c, const WorldFrame& f);
void world_send_frame_later(World* w, Client* c, const WorldFrame& f);
// Bytes of whole frames (a client's cached introduction), as world_send does.
void world_send_bytes(World* w, Client* c, const uint8_t* bytes, size_t size);

// News for every player online (chat on "#main", finished times, the
// players list's news of a newcomer): framed once and queued, as news that
// may wait, for every logged-in player `to` accepts. Everything that goes
// to all players goes through here.
template <typename F>
void world_news(World* w, const WorldFrame& f, F to);

// c has downloads to pump: on the world's list of them (world_tick pumps it).
void world_mark_downloading(World* w, Client* c);

// c's room follows its level: out of the old room, into the new one (when
// it is logged in and on a named level).
void world_enter_room(World* w, Client* c);
void world_leave_room(World* w, Client* c);
// Closes the rooms' holes and drops the empty rooms; not while a relay goes
// through a room.
void world_tidy_rooms(World* w);
// c's suser and sjoin, framed once for everyone it is introduced to; made
// again when its level changes.
void world_make_intro(Client* c);

// A server notice: sender "out" for information, anything else for errors.
void world_notice(World* w, Client* c, const char* channel, bool error, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// The visibility rule: oneself and admins see everyone; a hidden player is
// seen by no one else, a team-visible one by the team.
bool world_can_see(const Client& viewer, const Client& subject);
[[nodiscard]] Client* world_find_user(World* w, const char* name);
void world_kick(World* w, Client* c, const char* why);

// A level a client was asked for has arrived and is kept (stored), or its
// upload failed or was refused. It is answered by server/messages.cpp, which
// knows every concern that waits for a level.
void world_level_arrived(World* w, Client* c, const LevelRef& ref, bool stored);

// Store work for c (null: for no one): `work` runs on the store worker,
// `done` back on the socket thread with c, or null when c has gone.
void world_store(World* w, Client* c, std::function<ErrorCode(Store*)> work,
                 std::function<void(World*, Client*, ErrorCode)> done, std::shared_ptr<StoreFinish> finish = {});
// The same for a read that needs no order with the writes (it may run on a
// reader of its own, beside the writer and the other reads).
void world_store_read(World* w, Client* c, std::function<ErrorCode(Store*)> work,
                      std::function<void(World*, Client*, ErrorCode)> done);
// The client of a serial number, or null once it has gone.
[[nodiscard]] Client* world_client_by_serial(World* w, uint64_t serial);
// Takes c's frames that waited (server/messages.cpp): after its login.
void world_take_frames(World* w, Client* c);

// Every logged-in client that is not dead.
template <typename F>
void world_for_each_user(World* w, F f) {
    for (auto& c : w->clients)
        if (c->id && !c->dead) f(c.get());
}

// world_news's copies on the pool, each thread on its own clients (with
// thousands of players one line of news is thousands of copies); `to` must
// only read.
void world_news_on_pool(World* w, const WorldFrame& f, const std::function<bool(const Client&)>& to);

template <typename F>
void world_news(World* w, const WorldFrame& f, F to) {
    if (w->pool && !w->pool->threads.empty() && w->clients.size() >= w->options.news_on_pool_from) {
        world_news_on_pool(w, f, [&](const Client& o) { return to(o); });
        return;
    }
    world_for_each_user(w, [&](Client* o) {
        if (to(*o)) world_send_frame_later(w, o, f);
    });
}

// The level fields of messages are one byte longer than a level name.
void world_copy_level_name(char (&out)[NET_LEVEL_NAME], const LevelRef& ref);
bool world_same_level(const Client& a, const Client& b);
MsgSUser world_suser_of(const Client& c);
