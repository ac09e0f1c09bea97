// The online world: the players logged in, what each may see of the
// others, their chat, their runs relayed live to the players on the same
// level, and their server-checked times. It reacts to decoded client
// messages and queues the answers on the clients' send queues; the socket
// loop (server/server.h) moves the bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "net/proto/codec.h"
#include "server/battle.h"
#include "server/client.h"
#include "server/levels.h"
#include "server/options.h"
#include "server/password_worker.h"
#include "server/store.h"

constexpr uint16_t PROTOCOL_VERSION = 2;
constexpr int TIMES_TABLE_SIZE = 100;

// Time types of stime.
enum : uint8_t { TIME_BEST = 0, TIME_PERSONAL = 1, TIME_FINISHED = 2, TIME_BATTLE = 3 };
// stime flags: the entry shows its public state (to the driver), and that state.
enum : uint8_t { TIME_FLAG_MARKER = 0x02, TIME_FLAG_PUBLIC = 0x04, TIME_FLAG_PUBLIC_TO_VISIBLE = 0x08 };

struct WorldStats {
    uint64_t runs_checked = 0;
    uint64_t runs_stored = 0;
    uint64_t runs_refused = 0;
    uint64_t dropped_slow = 0;
    uint64_t dropped_protocol = 0;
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
    size_t simulate_next = 0;  // where the background simulation goes on
    Client* users[65536] = {};  // by user id
    BattleState battles;
    PasswordWorker* passwords = nullptr;  // null: checks run on the socket thread
    uint64_t next_serial = 1;
    uint8_t seed = 0;
    bool stopping = false;  // a shutdown was asked for
    int64_t now_ms = 0;
    WorldStats stats;
};

ErrorCode world_start(World* w, const ServerOptions& options, Store* store);
void world_stop(World* w);

// A new connection (the socket loop owns the fd).
Client* world_add_client(World* w, int fd, const char* address);
// Handles one decoded message.
void world_receive(World* w, Client* c, uint8_t code, const NetMessage& m);
// Finishes the logins whose password checks are done.
void world_password_results(World* w);
// Takes the complete frames of c's receive half; a malformed frame drops c.
// Stops while c's login waits for its password check.
void world_take_frames(World* w, Client* c);
// Before a client goes: tells the others and frees its user id.
void world_client_gone(World* w, Client* c);
// Periodic work: transfer chunks.
void world_tick(World* w);
// The work that may wait for the sockets, the live runs' simulation, for
// about budget_us. True while work is left.
bool world_background(World* w, int64_t budget_us);
// Tells every player the server is going down.
void world_announce_shutdown(World* w);

// Frames one message onto c's send queue, to be written in this pass; a
// client whose queue is full is marked dead.
void world_send(World* w, Client* c, uint8_t code, const void* record);
// The same for news that may wait a little (chat and times sent to
// everyone): it leaves with the client's next urgent message, or after
// WORLD_LATER_MS, so that one line to a thousand players costs a thousand
// small writes only when nothing else is going their way.
void world_send_later(World* w, Client* c, uint8_t code, const void* record);
constexpr int64_t WORLD_LATER_MS = 250;
// A server notice: sender "out" for information, anything else for errors.
void world_notice(World* w, Client* c, const char* channel, bool error, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

bool world_can_see(const Client& viewer, const Client& subject);
Client* world_find_user(World* w, const char* name);
void world_kick(World* w, Client* c, const char* why);

// Transfers (server/transfers.cpp).
void transfer_request(World* w, Client* c, const MsgXReq& m);
void transfer_receive(World* w, Client* c, uint8_t code, const NetMessage& m);
// type 2 asks the external level folder, 3 the offline one first.
void transfer_ask_level(World* w, Client* c, const LevelRef& ref, uint8_t type = 2);
void transfer_pump(World* w, Client* c);

// Admin commands on channel "rcon" (server/rcon.cpp).
void rcon_command(World* w, Client* c, const char* text);
