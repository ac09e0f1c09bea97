// File transfers: numbered transfers in both directions over the one
// connection. The client downloads (incoming: levels, replays, shirts) under
// ids of its own, and uploads (outgoing: levels) under the ids of the
// server's requests. Five messages carry them, the same both ways:
//   xreq (id, type, key, name)  ask for a file
//   xbeg (id, size, name)       the file follows, size bytes
//   xdata (id, chunk)           up to 4096 bytes of it
//   xfail (id, reason)          the sender cannot send it
//   xabort (id, reason)         the receiver refuses it
// A download lands in one buffer of the announced size, allocated only after
// the size passed the limit; more data than announced aborts it. Uploads go
// out one chunk at a time without filling the send buffer past ~12 kB.
//
// This module is the bookkeeping alone: messages leave through TransferPeer,
// finished downloads and the files for uploads go through TransferHandlers
// (net/downloads.h gives them their meaning), so it runs without a socket.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/array.h"
#include "base/errors.h"
#include "base/queue.h"

enum : int32_t {
    TRANSFER_LEVEL = 0,          // client: a level by name
    TRANSFER_LEVEL_REF = 1,      // client: a level by name and identity (key)
    TRANSFER_SERVER_LEVEL = 2,   // server: a level from the external folder
    TRANSFER_SERVER_OFFLINE = 3, // server: from the offline folder, else the external one
    TRANSFER_REPLAY = 4,         // client: a replay by id (key)
    TRANSFER_SHIRT = 5,          // client: a shirt by kuski id (key)
    TRANSFER_OUTGOING = -1,
};

enum : int32_t {
    TRANSFER_REQUESTED = 0,
    TRANSFER_MOVING = 1,
    TRANSFER_DONE = 2,
    TRANSFER_FAILED = 3,
    TRANSFER_CANCELLED = 4,
};

// Reason bytes of xfail and xabort.
enum : uint8_t {
    TRANSFER_REASON_START = 1,  // the sender could not start (id in use, xbeg not sent)
    TRANSFER_REASON_TYPE = 2,   // the request's type is not served
    TRANSFER_REASON_READ = 3,   // the file could not be read (or its name is not allowed)
    TRANSFER_REASON_SIZE = 4,   // the receiver refuses the size
};

constexpr int64_t TRANSFER_MAX_BYTES = 4194304;
constexpr uint32_t TRANSFER_CHUNK_BYTES = 4096;
constexpr uint32_t TRANSFER_SEND_WAIT_BYTES = 8192;  // upload waits while the send buffer holds more
constexpr int TRANSFER_NAME_SIZE = 32;
constexpr int32_t TRANSFER_MAX_ID = 65535;
// Uploads held in memory at once; a further request is answered with xfail
// reason 1, so a peer cannot make the client hold many files.
constexpr uint64_t TRANSFER_MAX_UPLOADS = 8;

struct Transfer {
    int32_t id = 0;        // incoming: our id; outgoing: the server's request id
    int32_t type = 0;      // TRANSFER_*; TRANSFER_OUTGOING for uploads
    char name[TRANSFER_NAME_SIZE] = {};
    int64_t key = 0;       // level identity, replay id or kuski id
    int64_t size = 0;      // from xbeg
    uint8_t* buffer = nullptr;  // the whole file (heap_allocator)
    int64_t position = 0;  // bytes received or sent
    int32_t state = TRANSFER_REQUESTED;
    int32_t reason = 0;    // of an xfail or xabort received
    bool free_when_done = false;  // outgoing: the buffer is the transfer's
    void* attachment = nullptr;   // incoming: the requester's
};

// Messages to the peer. Each returns the network layer's result; above 0
// means the message was not queued.
struct TransferPeer {
    void* user = nullptr;
    ErrorCode (*request)(void* user, uint16_t id, uint8_t type, int64_t key, const char* name) = nullptr;
    ErrorCode (*begin)(void* user, uint16_t id, int32_t size, const char* name) = nullptr;
    ErrorCode (*data)(void* user, uint16_t id, const uint8_t* bytes, uint16_t count) = nullptr;
    ErrorCode (*fail)(void* user, uint16_t id, uint8_t reason) = nullptr;
    ErrorCode (*abort)(void* user, uint16_t id, uint8_t reason) = nullptr;
    uint32_t (*pending)(void* user) = nullptr;  // bytes waiting in the send buffer
};

struct TransferHandlers {
    void* user = nullptr;
    // A download ended: done (every byte is in buffer), failed or cancelled.
    // The record is already out of the module's arrays, so the handler may
    // start new transfers; it takes the buffer by nulling it, and owns the
    // attachment in every case.
    void (*finished)(void* user, Transfer* transfer) = nullptr;
    // An upload request of a served type (0 to 3) for a name that passed the
    // level-name rules: 0 with the file's bytes (a heap_allocator buffer the
    // module takes), or a reason byte to answer with.
    uint8_t (*open)(void* user, int32_t type, const char* name, uint8_t** bytes, uint32_t* size) = nullptr;
};

struct Transfers {
    Array<Transfer> incoming;
    Array<Transfer> outgoing;
    Queue<int32_t> free_ids;  // released ids in release order
    int32_t next_id = 0; // the next id never handed out
    TransferPeer peer;
    TransferHandlers handlers;
    bool created = false;
};

[[nodiscard]] ErrorCode transfers_init(Transfers* t);
// Cancels every transfer (handlers see state 4) and frees the module.
void transfers_free(Transfers* t);
void transfers_set_peer(Transfers* t, const TransferPeer* peer);
void transfers_set_handlers(Transfers* t, const TransferHandlers* handlers);

// Transfer ids: released ones first, oldest first, then new ones counting up.
int32_t transfer_id_take(Transfers* t);
// ERR_NAME for an id never handed out or already released.
ErrorCode transfer_id_release(Transfers* t, int32_t id);

// Starts a download and sends xreq. ERR_CAPACITY when the id would be above 65535, or
// the peer's error; on failure nothing is kept and the caller still owns
// the attachment.
[[nodiscard]] ErrorCode transfer_request(Transfers* t, int32_t type, int64_t key, const char* name, void* attachment,
                           int32_t* id_out = nullptr);

// Messages from the peer. Each returns an ErrorCode for the log; none of them
// ends the connection.
ErrorCode transfer_on_request(Transfers* t, uint16_t id, uint8_t type, int64_t key, const char* name);
ErrorCode transfer_on_begin(Transfers* t, uint16_t id, int32_t size, const char* name);
ErrorCode transfer_on_data(Transfers* t, uint16_t id, const uint8_t* bytes, size_t count);
ErrorCode transfer_on_fail(Transfers* t, uint16_t id, uint8_t reason);
ErrorCode transfer_on_abort(Transfers* t, uint16_t id, uint8_t reason);

// Sends upload chunks, once per network step after the received messages.
[[nodiscard]] ErrorCode transfer_pump(Transfers* t);
// The connection dropped: every transfer ends as cancelled.
void transfers_cancel_all(Transfers* t);

inline uint64_t transfer_incoming_count(const Transfers& t) { return t.incoming.size(); }
inline uint64_t transfer_outgoing_count(const Transfers& t) { return t.outgoing.size(); }
Transfer* transfer_find_incoming(const Transfers& t, int32_t id);
Transfer* transfer_find_outgoing(const Transfers& t, int32_t id);
