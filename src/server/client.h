// One connection to the server: its socket, the receive half of the
// protocol's buffers (frames are taken from it as they complete), a bounded
// queue of framed messages to send, and the player's state in the world once
// logged in.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "net/proto/codec.h"
#include "net/proto/frame.h"
#include "server/live_run.h"
#include "server/store.h"
#include "sim/level_file.h"

// A client whose pending output passes this is not reading: it is dropped
// rather than letting the others wait or the server's memory grow.
constexpr size_t CLIENT_SEND_LIMIT = 1u << 20;
// Downloads served at once per connection, and uploads asked at once.
constexpr size_t CLIENT_MAX_DOWNLOADS = 4;
constexpr size_t TRANSFER_CHUNK = 4096;
constexpr uint64_t TRANSFER_FILE_LIMIT = 4194304;

// Visibility, as the client's "hidden" setting sends it.
enum : int { VISIBLE_ALL = 0, VISIBLE_TEAM = 1, VISIBLE_NONE = 2 };

// Last run event a client sent, for the order rules of its run.
enum : int { EVENT_NONE = -1, EVENT_JOIN = 0, EVENT_BEG = 1, EVENT_FIN = 2, EVENT_INPUTS = 4 };

// A token bucket: `rate` tokens a second up to `burst`.
struct RateLimit {
    double tokens = 0;
    double rate = 1;
    double burst = 1;
    int64_t at_ms = 0;
};
[[nodiscard]] bool rate_take(RateLimit* limit, int64_t now_ms);

struct Download {
    uint16_t id = 0;
    std::string name;
    std::shared_ptr<const std::vector<uint8_t>> data;
    size_t sent = 0;
};

struct Upload {
    uint16_t id = 0;
    LevelRef ref;  // the level asked for
    bool begun = false;
    std::vector<uint8_t> data;
    uint64_t size = 0;
};

// A run that ended while its level was still being uploaded.
struct HeldRun {
    LevelRef level;
    LiveRun run;  // its blocks, followed without a level so far
    uint8_t end_state = 0;
    bool in_battle = false;
    bool apples = false;
    int32_t battle_id = -1;
    uint8_t pubrecs = 0;
};

struct LevelRoom;

struct Client {
    int fd = -1;
    std::string address;  // for the log
    NetBuffers buf;       // its receive half; messages are sent through `out`
    std::vector<uint8_t> out;
    size_t out_sent = 0;
    bool want_write = false;  // EPOLLOUT registered
    bool closing = false;     // close once `out` has gone
    bool dead = false;        // close now
    bool removing = false;    // the socket loop is taking it away
    bool dirty = false;       // on the world's list of clients with output to send
    bool send_failed = false; // its socket failed while the pool wrote it
    bool later = false;       // output that may wait is queued (world_send_later)
    bool downloading = false; // on the world's list of clients with downloads to pump
    bool behind = false;      // on the world's list of live runs with blocks not yet stepped
    int64_t later_since_ms = 0;
    uint64_t serial = 0;      // never reused, unlike fds and user ids
    int64_t connected_ms = 0;
    bool login_pending = false;  // its password is being checked; its later messages wait
    bool read_paused = false;    // the socket loop stopped reading meanwhile

    // The world, once logged in.
    uint16_t id = 0;  // user id; 0 before login
    StoreUser account;
    int visibility = VISIBLE_ALL;
    uint8_t pubrecs = REPLAY_PUBLIC_TO_VISIBLE;
    uint8_t seed = 0;  // handed to it in sseed at login; its runs must carry it
    int64_t login_wall_ms = 0;  // when it logged in, by the wall clock: in a cluster the newer login wins
    LevelRef level;
    bool on_level = false;  // a named level was joined
    LevelRoom* room = nullptr;  // the world's players on `level`, this one at room_slot
    size_t room_slot = 0;
    std::vector<uint8_t> intro;  // its suser and sjoin, framed (world_make_intro)
    int last_event = EVENT_NONE;
    LiveRun run;
    int64_t run_started_ms = 0;
    // When the bytes being handled reached the machine, at the latest (the
    // kernel's stamp of the read) and at the earliest (arrived_floor_ms),
    // and when the run's start did at the earliest: a run's pace is judged
    // by these, so a server that lags behind its sockets does not take
    // honest riders for riders ahead of real time. The kernel stamps a
    // stretch of bytes that waited in the socket with the arrival of its
    // last piece, which is why the start needs a bound of its own.
    int64_t arrived_ms = 0;
    int64_t arrived_floor_ms = 0;
    int64_t run_arrived_ms = 0;
    // The last time the socket loop found the socket empty (a read that
    // took everything there was): every byte read since came later.
    int64_t drained_ms = 0;
    bool drained = false;  // nothing was left unread by the last read
    int64_t muted_until_ms = 0;
    RateLimit chat;
    RateLimit transfers;

    MsgCBtl pending_battle{};  // asked for on a level still being uploaded
    bool has_pending_battle = false;

    std::vector<HeldRun> held;
    std::vector<MsgXReq> waiting;  // level requests waiting for another's upload
    std::deque<Download> downloads;
    std::vector<Upload> uploads;
    uint16_t next_upload_id = 0;
};

size_t client_pending(const Client& c);
