// File transfers: the records, their ids and the five messages.
#include "net/transfer.h"

#include <cstring>

#include "base/console_out.h"
#include "base/log.h"
#include "base/strings.h"
#include "sim/level_names.h"

namespace {

// Moves files in both directions as records in two arrays, driven by messages from the peer and by
// a pump. A download takes an id from the local pool, waits for the peer's begin, fills a heap
// buffer from data messages and ends in the `finished` handler. An upload starts from a peer's
// request under the peer's own id, gets its bytes from the `open` handler and leaves in chunks as
// the pump runs. Whichever way a record ends, it leaves its array before its buffer is freed.
// Error codes above zero are failures.
Allocator* heap() { return heap_allocator(); }
void release(void* p) {
    if (p) heap()->release(heap()->user, p);
}

// Callers search one array at a time, because local download ids and peer-chosen upload ids are
// separate sets and may share a number.
int64_t index_of(const Array<Transfer>& array, int32_t id) {
    for (uint64_t i = 0; i < array.size(); ++i) {
        if (array[i].id == id) return int64_t(i);
    }
    return -1;
}

// Takes an incoming record out of the array, then hands it to the handler
// and frees what it left; the id is released last, so a transfer that the
// handler starts gets a new one.
void finish_incoming(Transfers* t, uint64_t index) {
    // Works on a copy, since `remove` gives up the slot and the handler may change the array by
    // starting another transfer.
    Transfer record = t->incoming[index];
    t->incoming.remove(index);
    if (t->handlers.finished) t->handlers.finished(t->handlers.user, &record);
    release(record.buffer);
    transfer_id_release(t, record.id);
}

// A download that ended without its data: the handler sees no buffer.
void fail_incoming(Transfers* t, uint64_t index, int32_t state) {
    Transfer* record = &t->incoming[index];
    record->state = state;
    // Freed and nulled here so that `finish_incoming` neither shows the handler a partial file nor
    // releases the buffer twice. `record` must not be used after that call.
    release(record->buffer);
    record->buffer = nullptr;
    finish_incoming(t, index);
}

// Unlike a download, no id goes back to the pool: the peer chose it. Any state but done,
// cancellation included, prints the error.
void finish_outgoing(Transfers* t, uint64_t index) {
    Transfer record = t->outgoing[index];
    t->outgoing.remove(index);
    if (record.state != TRANSFER_DONE) console_error_notify("Failed to send file to server: \"%s\"", record.name);
    if (record.free_when_done) release(record.buffer);
}

ErrorCode send_fail(Transfers* t, uint16_t id, uint8_t reason) {
    return t->peer.fail ? t->peer.fail(t->peer.user, id, reason) : ERR_GENERAL;
}

ErrorCode send_abort(Transfers* t, uint16_t id, uint8_t reason) {
    return t->peer.abort ? t->peer.abort(t->peer.user, id, reason) : ERR_GENERAL;
}

// Owns `bytes` from the call on, so each failure path releases them and tells the peer. A second
// upload under a live id is refused, since later messages find the record by id alone.
ErrorCode start_upload(Transfers* t, uint16_t id, const char* name, uint8_t* bytes, uint32_t size) {
    if (transfer_find_outgoing(*t, id) || t->outgoing.size() >= TRANSFER_MAX_UPLOADS) {
        release(bytes);
        send_fail(t, id, TRANSFER_REASON_START);
        return ERR_NOT_FOUND;
    }
    Transfer record;
    record.id = id;
    record.type = TRANSFER_OUTGOING;
    copy_bounded(record.name, name);
    record.size = size;
    record.buffer = bytes;
    record.state = TRANSFER_MOVING;
    record.free_when_done = true;
    if (t->outgoing.push(record) > 0) {
        release(bytes);
        send_fail(t, id, TRANSFER_REASON_START);
        return ERR_MEMORY;
    }
    ErrorCode sent = t->peer.begin ? t->peer.begin(t->peer.user, id, int32_t(size), record.name) : ERR_GENERAL;
    if (sent > 0) {
        // Takes back the record just pushed without going through `finish_outgoing`, which would
        // free the same bytes as the next line.
        t->outgoing.remove(t->outgoing.size() - 1);
        release(bytes);
        send_fail(t, id, TRANSFER_REASON_START);
        return sent;
    }
    return ERR_OK;
}

}  // namespace

// Resets the whole struct, so the peer and handlers must be set after this. `created` is set last;
// until then freeing and cancelling do nothing.
ErrorCode transfers_init(Transfers* t) {
    *t = Transfers{};
    ErrorCode err = t->incoming.init(4);
    if (err <= 0) err = t->outgoing.init(4);
    if (err <= 0) err = t->free_ids.init(16, heap());
    if (err > 0) {
        t->outgoing.free();
        t->incoming.free();
        return err;
    }
    t->created = true;
    return ERR_OK;
}

void transfers_free(Transfers* t) {
    if (!t->created) return;
    // Must come before the arrays and the id queue are freed: cancelling calls the handlers and
    // returns ids to the pool.
    transfers_cancel_all(t);
    t->free_ids.free();
    t->outgoing.free();
    t->incoming.free();
    *t = Transfers{};
}

void transfers_set_peer(Transfers* t, const TransferPeer* peer) { t->peer = peer ? *peer : TransferPeer{}; }
void transfers_set_handlers(Transfers* t, const TransferHandlers* handlers) {
    t->handlers = handlers ? *handlers : TransferHandlers{};
}

// Reuses freed ids before raising the counter, which keeps ids small enough for the 16-bit field
// in the messages.
int32_t transfer_id_take(Transfers* t) {
    int32_t id = 0;
    return t->free_ids.pop(&id) ? id : t->next_id++;
}

// Refuses ids that were never handed out or are already free; a double release would give two
// transfers the same id.
ErrorCode transfer_id_release(Transfers* t, int32_t id) {
    if (id < 0 || id >= t->next_id) return ERR_NAME;
    for (int64_t n = 0; n < t->free_ids.size(); ++n)
        if (t->free_ids[n] == id) return ERR_NAME;
    return t->free_ids.push(id);
}

// Stores the record before asking the peer, so an answer can find it. On failure both the record
// and the id are taken back, the `finished` handler is not called and `id_out` stays untouched.
ErrorCode transfer_request(Transfers* t, int32_t type, int64_t key, const char* name, void* attachment,
                           int32_t* id_out) {
    Transfer record;
    record.id = transfer_id_take(t);
    record.type = type;
    record.key = key;
    copy_bounded(record.name, name ? name : "");
    record.attachment = attachment;
    record.state = TRANSFER_REQUESTED;
    ErrorCode err = record.id > TRANSFER_MAX_ID ? ERR_CAPACITY : t->incoming.push(record);
    if (err <= 0) {
        err = t->peer.request ? t->peer.request(t->peer.user, uint16_t(record.id), uint8_t(type), key, record.name)
                              : ERR_GENERAL;
        // The record is still the last one only if `peer.request` itself adds or removes no
        // downloads.
        if (err > 0) t->incoming.remove(t->incoming.size() - 1);
    }
    if (err > 0) {
        transfer_id_release(t, record.id);
        return err;
    }
    if (id_out) *id_out = record.id;
    return ERR_OK;
}

ErrorCode transfer_on_request(Transfers* t, uint16_t id, uint8_t type, int64_t, const char* name) {
    if (type > TRANSFER_SERVER_OFFLINE) {
        send_fail(t, id, TRANSFER_REASON_TYPE);
        console_error("Failed to process transfer request");
        return ERR_UNSUPPORTED;
    }
    // The name becomes a path: only a level name may, and nothing else is
    // looked at for any other.
    if (!level_name_allowed(name)) {
        send_fail(t, id, TRANSFER_REASON_READ);
        return ERR_NAME;
    }
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // A reason of 0 means the file was opened; `bytes` then passes to `start_upload`, which frees
    // it on failure too.
    const uint8_t reason = t->handlers.open ? t->handlers.open(t->handlers.user, type, name, &bytes, &size)
                                            : uint8_t{TRANSFER_REASON_READ};
    if (reason != 0) {
        send_fail(t, id, reason);
        return ERR_IO;
    }
    ErrorCode err = start_upload(t, id, name, bytes, size);
    if (err > 0) console_error("Failed to start transfer");
    return err;
}

ErrorCode transfer_on_begin(Transfers* t, uint16_t id, int32_t size, const char* name) {
    const int64_t index = index_of(t->incoming, id);
    ErrorCode err = ERR_OK;
    if (index < 0) {
        err = ERR_NOT_FOUND;
    } else if (t->incoming[index].state != TRANSFER_REQUESTED) {
        err = ERR_NAME;
    } else if (size < 0 || size > TRANSFER_MAX_BYTES) {
        // Refused before anything is allocated; a negative size is as wrong
        // as a huge one.
        send_abort(t, id, TRANSFER_REASON_SIZE);
        fail_incoming(t, uint64_t(index), TRANSFER_FAILED);
        err = ERR_CAPACITY;
    } else {
        Transfer* record = &t->incoming[index];
        copy_bounded(record->name, name);
        // One byte more, so an empty file still has a buffer of its own.
        record->buffer = static_cast<uint8_t*>(heap()->allocate(heap()->user, size_t(size) + 1));
        if (!record->buffer) {
            fail_incoming(t, uint64_t(index), TRANSFER_FAILED);
            err = ERR_MEMORY;
        } else {
            record->size = size;
            record->position = 0;
            record->state = TRANSFER_MOVING;
        }
    }
    if (err > 0) log_error("failed to begin transfer[%u]", unsigned(id));
    return err;
}

ErrorCode transfer_on_data(Transfers* t, uint16_t id, const uint8_t* bytes, size_t count) {
    const int64_t index = index_of(t->incoming, id);
    ErrorCode err = ERR_OK;
    if (index < 0) {
        err = ERR_GENERAL;
    } else if (t->incoming[index].state != TRANSFER_MOVING) {
        fail_incoming(t, uint64_t(index), TRANSFER_FAILED);
        err = ERR_NAME;
    } else {
        Transfer* record = &t->incoming[index];
        // Comparing with the space left avoids adding to `position` first: with size 10 and
        // position 8, a block of 3 is refused. `position` never passes `size`, so the difference
        // is not negative.
        if (count > uint64_t(record->size - record->position)) {
            send_abort(t, id, TRANSFER_REASON_SIZE);
            fail_incoming(t, uint64_t(index), TRANSFER_FAILED);
            err = ERR_CAPACITY;
        } else {
            if (count) std::memcpy(record->buffer + record->position, bytes, count);
            record->position += int64_t(count);
            // An empty file finishes here too, on a data message with no bytes, since 0 equals 0.
            if (record->position == record->size) {
                record->state = TRANSFER_DONE;
                finish_incoming(t, uint64_t(index));
            }
        }
    }
    if (err > 0) console_error("Failed to receive data");
    return err;
}

ErrorCode transfer_on_fail(Transfers* t, uint16_t id, uint8_t reason) {
    const int64_t index = index_of(t->incoming, id);
    if (index < 0) return ERR_OK;
    // Stored before the record is copied out, so the handler can read the reason.
    t->incoming[index].reason = reason;
    fail_incoming(t, uint64_t(index), TRANSFER_FAILED);
    return ERR_OK;
}

ErrorCode transfer_on_abort(Transfers* t, uint16_t id, uint8_t reason) {
    const int64_t index = index_of(t->outgoing, id);
    // An unknown id is no error: the upload may have ended before the message came.
    if (index < 0) return ERR_OK;
    Transfer* record = &t->outgoing[index];
    record->state = TRANSFER_FAILED;
    record->reason = reason;
    finish_outgoing(t, uint64_t(index));
    return ERR_OK;
}

// Sends from the front upload until it is done, then goes on to the next. The backlog is checked
// before each chunk, so it can pass the limit by one chunk at most from here.
ErrorCode transfer_pump(Transfers* t) {
    while (t->outgoing.size() > 0) {
        if (t->peer.pending && t->peer.pending(t->peer.user) > TRANSFER_SEND_WAIT_BYTES) break;
        Transfer* record = &t->outgoing[0];
        const int64_t left = record->size - record->position;
        // The last chunk carries the remainder. An empty file sends one chunk of 0 bytes, which
        // the receiving side needs to finish.
        const uint16_t chunk = uint16_t(left < TRANSFER_CHUNK_BYTES ? left : TRANSFER_CHUNK_BYTES);
        if (!t->peer.data ||
            t->peer.data(t->peer.user, uint16_t(record->id), record->buffer + record->position, chunk) > 0) {
            break;  // not queued: the next step tries again
        }
        // Moves on only once the chunk was queued, so a retry sends the same bytes again.
        record->position += chunk;
        if (record->position == record->size) {
            record->state = TRANSFER_DONE;
            finish_outgoing(t, 0);
        }
    }
    return ERR_OK;
}

void transfers_cancel_all(Transfers* t) {
    if (!t->created) return;
    // The size is read again each round, so a download started by a handler during the loop is
    // cancelled as well.
    while (t->incoming.size() > 0) {
        fail_incoming(t, 0, TRANSFER_CANCELLED);
    }
    while (t->outgoing.size() > 0) {
        t->outgoing[0].state = TRANSFER_CANCELLED;
        finish_outgoing(t, 0);
    }
}

// The pointer leads into the array, so use it only until a transfer is added or removed.
Transfer* transfer_find_incoming(const Transfers& t, int32_t id) {
    const int64_t i = index_of(t.incoming, id);
    return i < 0 ? nullptr : &t.incoming[uint64_t(i)];
}

Transfer* transfer_find_outgoing(const Transfers& t, int32_t id) {
    const int64_t i = index_of(t.outgoing, id);
    return i < 0 ? nullptr : &t.outgoing[uint64_t(i)];
}
