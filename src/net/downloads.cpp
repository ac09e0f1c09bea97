// Downloads and uploads: the requests, the handling of arrived files by
// type, and the files the server asks for.
#include "net/downloads.h"

#include <cstdio>
#include <cstring>

#include "base/atomic_file.h"
#include "base/console_out.h"
#include "base/files.h"
#include "base/log.h"
#include "base/strings.h"
#include "sim/game.h"
#include "sim/level_names.h"

namespace {

Allocator* heap() { return heap_allocator(); }
void release(void* p) {
    if (p) heap()->release(heap()->user, p);
}

// A null hook counts as not connected, so until hooks are set the download requests are refused
// before anything goes out.
bool connected(const Downloads* d) { return d->hooks.connected && d->hooks.connected(d->hooks.user); }
bool autodllev(const Downloads* d) { return d->hooks.autodllev && d->hooks.autodllev(d->hooks.user); }
void run_command(Downloads* d, const char* text) {
    if (d->hooks.run_command) d->hooks.run_command(d->hooks.user, text);
}

// Gives the transfer its own copy of the command, because the caller's text may be a local buffer
// that is gone long before the level arrives. The copy comes from the heap allocator and must go
// back through release, not delete.
char* copy_command(const char* follow_up) {
    if (!follow_up) return nullptr;
    char* text = static_cast<char*>(heap()->allocate(heap()->user, DOWNLOAD_COMMAND_SIZE));
    if (text) copy_bounded(text, follow_up, DOWNLOAD_COMMAND_SIZE);
    return text;
}

ErrorCode request(Downloads* d, int32_t type, int64_t key, const char* name, void* attachment) {
    return transfer_request(&d->transfers, type, key, name, attachment);
}

ErrorCode request_level(Downloads* d, int32_t type, const char* name, uint32_t identity, const char* follow_up) {
    if (!connected(d)) {
        console_error("Need to be connected to download levels");
        return ERR_GENERAL;
    }
    // The copy rides along as the transfer's attachment. If the request is refused it is freed
    // here; once accepted, it belongs to the transfer and finished frees it. An error code above
    // zero means failure throughout this code.
    char* command = copy_command(follow_up);
    ErrorCode err = request(d, type, identity, name, command);
    if (err > 0) release(command);
    return err;
}

// A level that arrived: saved, the list refreshed, the follow-up run.
void level_arrived(Downloads* d, Transfer* t) {
    // Only a level asked for by reference carries an identity in its key. For the other level
    // types zero is passed, which makes download_save_level skip the identity comparison.
    const uint32_t identity = t->type == TRANSFER_LEVEL_REF ? uint32_t(t->key) : 0;
    if (download_save_level(d->external_dir, t->name, t->buffer, size_t(t->size), identity) > 0) return;
    if (d->hooks.levels_changed) d->hooks.levels_changed(d->hooks.user);
    const char* follow_up = static_cast<const char*>(t->attachment);
    // Without a follow-up the level is only saved and the list refreshed. The refresh comes before
    // the command, so a command that loads the level runs after the list has been told about it.
    if (!follow_up || !follow_up[0]) return;
    // "lev" loads what arrived, under the name the server gave it.
    if (has_prefix(follow_up, "lev ") && std::strlen(follow_up) > 4) {
        char command[DOWNLOAD_COMMAND_SIZE];
        // With the follow-up "lev abc" and a transfer named "Abc", the command run is "lev Abc". A
        // bare "lev " is exactly four characters long, fails the length test and is run unchanged,
        // as is a command such as "dlrec 42".
        std::snprintf(command, sizeof command, "lev %s", t->name);
        run_command(d, command);
    } else {
        run_command(d, follow_up);
    }
}

// After a replay load that lacked its level: fetch the level, then run the
// command that fetches the replay again.
void replay_level_missing(Downloads* d, const LevelRef& missing, const char* follow_up) {
    // The error is printed when automatic level downloads are off or the request could not be
    // made. When the request goes out nothing is printed here; finished reports the level if it
    // fails to come.
    if (autodllev(d) && download_level_ref(d, missing, follow_up) <= 0) return;
    console_error("Failed to load level: \"%s.lev\"", missing.name);
}

// The slot of a replay asked for as a ghost, or null.
int64_t* ghost_slot(Downloads* d, int64_t replay_id) {
    for (int64_t& id : d->ghost_ids)
        if (id == replay_id) return &id;
    return nullptr;
}

// Decides by the replay id whether the bytes become a ghost or are played. Both hooks read
// straight from the transfer's buffer, which stays with the transfer.
void replay_arrived(Downloads* d, Transfer* t) {
    // The test for a non-zero key matters because zero marks a free slot: looking up id 0 would
    // match one and turn an ordinary replay into a ghost.
    if (int64_t* slot = t->key ? ghost_slot(d, t->key) : nullptr) {
        *slot = 0;
        if (d->hooks.ride_ghost) d->hooks.ride_ghost(d->hooks.user, t->buffer, size_t(t->size), t->name);
        return;
    }
    if (!d->hooks.play_replay) return;
    LevelRef missing;
    const ErrorCode result = d->hooks.play_replay(d->hooks.user, t->buffer, size_t(t->size), t->name, &missing);
    if (result == GAME_LEVEL_MISSING) {
        char follow_up[DOWNLOAD_COMMAND_SIZE];
        // Replay 42 gives "dlrec 42", which runs once the missing level is saved and so asks the
        // server for the replay a second time. The local buffer is enough, since request_level
        // copies it.
        std::snprintf(follow_up, sizeof follow_up, "dlrec %llu", static_cast<unsigned long long>(t->key));
        replay_level_missing(d, missing, follow_up);
    } else if (result <= 0 && d->hooks.stop_spying) {
        d->hooks.stop_spying(d->hooks.user);
    }
}

// The data came from the transfer's heap buffer and the record from new, so each is given back its
// own way. Data is null for a half that never arrived.
void free_pair(ReplayPair* p) {
    if (!p) return;
    release(p->data);
    delete p;
}

// self is the half that ended last, so the order passed to the game follows arrival and not the
// order of the dlmerge ids. If 5 and 9 were asked for and 5 came last, a missing level leads to
// "dlmerge 5 9"; if 9 came last, to "dlmerge 9 5".
void play_pair(Downloads* d, ReplayPair* self, ReplayPair* other) {
    if (!d->hooks.play_merge) return;
    LevelRef missing;
    const ErrorCode result = d->hooks.play_merge(d->hooks.user, self->data, size_t(self->size), self->name, other->data,
                                                 size_t(other->size), other->name, &missing);
    if (result == GAME_LEVEL_MISSING) {
        char follow_up[DOWNLOAD_COMMAND_SIZE];
        std::snprintf(follow_up, sizeof follow_up, "dlmerge %llu %llu",
                      static_cast<unsigned long long>(self->replay_id),
                      static_cast<unsigned long long>(other->replay_id));
        replay_level_missing(d, missing, follow_up);
    } else if (result <= 0 && d->hooks.stop_spying) {
        d->hooks.stop_spying(d->hooks.user);
    }
}

// One half of a dlmerge ended. The last half to end frees both records, so
// neither is lost whichever way round they end.
void pair_ended(Downloads* d, Transfer* t) {
    ReplayPair* self = static_cast<ReplayPair*>(t->attachment);
    ReplayPair* other = self->other;
    if (t->state == TRANSFER_DONE) {
        // The buffer moves from the transfer to the pair record, because the first half must
        // outlive its transfer while it waits for the second. Clearing t->buffer leaves the record
        // as the one owner, and free_pair releases it.
        self->data = t->buffer;
        t->buffer = nullptr;
        self->size = t->size;
        copy_bounded(self->name, t->name);
        self->state = PAIR_ARRIVED;
    } else {
        self->state = PAIR_FAILED;
    }
    if (other->state == PAIR_WAITING) return;  // the other half finishes the pair
    // When one half has failed, nothing is played and both records are just freed. For example,
    // the first half fails and returns above; the second then arrives, finds PAIR_FAILED in the
    // other record, and frees its own unused data along with both.
    if (self->state == PAIR_ARRIVED && other->state == PAIR_ARRIVED) play_pair(d, self, other);
    free_pair(other);
    free_pair(self);
}

void shirt_arrived(Downloads* d, Transfer* t) {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (shirt_unpack(t->buffer, size_t(t->size), &bytes, &size) > 0) {
        console_error("Failed to decompress shirt data");
        return;
    }
    const int32_t kuski_id = int32_t(t->key);
    // kuski_cache_store_shirt takes over the bytes even when it fails, so they are released here
    // only when there is no cache to hand them to. Releasing them after a failed store would free
    // them twice.
    if (!d->cache || kuski_cache_store_shirt(d->cache, kuski_id, bytes, size) > 0) {
        if (!d->cache) release(bytes);
        return;
    }
    if (d->hooks.shirt_changed) d->hooks.shirt_changed(d->hooks.user, kuski_id);
}

// Called by the transfers when one ends, whether it arrived or not. Handles the pair halves first,
// then reports, dispatches by type and cleans up the ghost slot and the attachment.
void finished(void* user, Transfer* t) {
    Downloads* d = static_cast<Downloads*>(user);
    // Of the replay requests, only download_merge sets an attachment, so a non-null one means a
    // ReplayPair. These must leave before the release at the end, which is for follow-up text from
    // the heap and not for records made with new.
    const bool pair = t->type == TRANSFER_REPLAY && t->attachment;
    if (pair) {
        pair_ended(d, t);
        return;
    }
    // A level asked for to be loaded that did not come says so, as the
    // command would have without a download.
    const bool level = t->type == TRANSFER_LEVEL || t->type == TRANSFER_LEVEL_REF;
    if (t->state == TRANSFER_FAILED && level && t->attachment) {
        console_error("Failed to load level: \"%s.lev\"", t->name);
    }
    if (t->state == TRANSFER_DONE) {
        switch (t->type) {
            case TRANSFER_LEVEL:
            case TRANSFER_LEVEL_REF:
            case TRANSFER_SERVER_LEVEL:
                level_arrived(d, t);
                break;
            case TRANSFER_REPLAY:
                replay_arrived(d, t);
                break;
            case TRANSFER_SHIRT:
                shirt_arrived(d, t);
                break;
            default:
                log_error("unhandled transfer type");
                break;
        }
    }
    // A ghost that did not come frees its slot.
    if (t->type == TRANSFER_REPLAY && t->state != TRANSFER_DONE)
        if (int64_t* slot = ghost_slot(d, t->key)) *slot = 0;
    release(t->attachment);  // a follow-up command
    t->attachment = nullptr;
}

// The server asks for one of the player's levels (the name is already known
// to be a level name).
uint8_t open_upload(void* user, int32_t type, const char* name, uint8_t** bytes, uint32_t* size) {
    const Downloads* d = static_cast<const Downloads*>(user);
    char path[PATH_SIZE];
    path_join(path, d->external_dir, name, ".lev");
    if (type == TRANSFER_SERVER_OFFLINE) {
        char offline[PATH_SIZE];
        path_join(offline, d->offline_dir, name, ".lev");
        // The offline copy wins only when it exists; otherwise the path in the external directory
        // stands, and the error below names whichever path was tried.
        if (file_exists(offline)) copy_bounded(path, offline);
    }
    uint64_t length = 0;
    void* data = file_exists(path) ? read_whole_file(path, &length) : nullptr;
    if (!data) {
        console_error("Failed to read file: \"%s\"", path);
        return TRANSFER_REASON_READ;
    }
    *bytes = static_cast<uint8_t*>(data);
    *size = uint32_t(length);
    return 0;
}

}  // namespace

ErrorCode downloads_init(Downloads* d, const TransferPeer* peer, KuskiCache* cache) {
    TRY(transfers_init(&d->transfers));
    d->cache = cache;
    transfers_set_peer(&d->transfers, peer);
    // d becomes the user pointer that finished and open_upload cast back, so the Downloads must
    // stay at the same address while its transfers are in use.
    const TransferHandlers handlers = {d, finished, open_upload};
    transfers_set_handlers(&d->transfers, &handlers);
    return ERR_OK;
}

void downloads_free(Downloads* d) {
    transfers_free(&d->transfers);
    for (int64_t& id : d->ghost_ids) id = 0;
}

void downloads_set_hooks(Downloads* d, const DownloadHooks* hooks) { d->hooks = hooks ? *hooks : DownloadHooks{}; }

ErrorCode download_level(Downloads* d, const char* name, const char* follow_up) {
    return request_level(d, TRANSFER_LEVEL, name, 0, follow_up);
}

ErrorCode download_level_ref(Downloads* d, const LevelRef& ref, const char* follow_up) {
    char name[LEVEL_NAME_SIZE];
    copy_bounded(name, ref.name, sizeof name);
    return request_level(d, TRANSFER_LEVEL_REF, name, ref.identity, follow_up);
}

ErrorCode download_replay(Downloads* d, int64_t replay_id) {
    if (!connected(d)) {
        console_error("Need to be connected to download replays");
        return ERR_GENERAL;
    }
    return request(d, TRANSFER_REPLAY, replay_id, "", nullptr);
}

ErrorCode download_ghost(Downloads* d, int64_t replay_id) {
    if (!connected(d)) {
        console_error_notify("Need to be connected to download replays");
        return ERR_GENERAL;
    }
    if (replay_id == 0 || ghost_slot(d, replay_id)) return ERR_OK;  // none, or on its way
    // Zero is the mark of a free slot, so the same search finds room. The slot is taken only after
    // the request is accepted, which leaves it free when the request fails.
    int64_t* slot = ghost_slot(d, 0);
    if (!slot) return ERR_CAPACITY;
    TRY(request(d, TRANSFER_REPLAY, replay_id, "", nullptr));
    *slot = replay_id;
    return ERR_OK;
}

ErrorCode download_merge(Downloads* d, int64_t first_id, int64_t second_id) {
    if (!connected(d)) {
        console_error("Need to be connected to download replays");
        return ERR_GENERAL;
    }
    // Both records are made and linked before the first request, so that whichever half ends can
    // look at the other. Until a request is accepted they belong to this function; afterwards
    // pair_ended frees them.
    ReplayPair* first = new (std::nothrow) ReplayPair;
    ReplayPair* second = new (std::nothrow) ReplayPair;
    if (!first || !second) {
        delete first;
        delete second;
        return ERR_MEMORY;
    }
    first->replay_id = first_id;
    second->replay_id = second_id;
    first->other = second;
    second->other = first;
    ErrorCode err = request(d, TRANSFER_REPLAY, first_id, "", first);
    if (err > 0) {
        delete first;
        delete second;
        return err;
    }
    err = request(d, TRANSFER_REPLAY, second_id, "", second);
    if (err > 0) {
        // The first half is under way and finishes the pair when it ends.
        second->state = PAIR_FAILED;
    }
    return err;
}

ErrorCode download_shirt(Downloads* d, int32_t kuski_id) {
    if (!connected(d)) return ERR_GENERAL;
    return request(d, TRANSFER_SHIRT, kuski_id, "", nullptr);
}

ErrorCode download_save_level(const char* dir, const char* name, const uint8_t* bytes, size_t size,
                              uint32_t identity) {
    // The name comes from the server and becomes part of a path, so it is checked before anything
    // touches the disk.
    if (!level_name_allowed(name)) {
        console_error("Refused a level with a bad name from the server: \"%s\"", name);
        return ERR_NAME;
    }
    LevelFile level;
    const ErrorCode read = level_read_memory(&level, bytes, size);
    // The parsed level serves only as a check and is freed at once; what gets written is the
    // original bytes. An identity of zero accepts any readable level, while a non-zero one must
    // match exactly.
    const bool wanted = read <= 0 && (identity == 0 || level.identity == identity);
    level_free(&level);
    if (!wanted) {
        console_error("Refused a damaged level from the server: \"%s\"", name);
        return ERR_INVALID;
    }
    if (dir && dir[0] && !file_exists(dir)) make_directory(dir);
    char path[PATH_SIZE];
    path_join(path, dir, name, ".lev");
    return write_whole_file_atomic(path, bytes, size);
}
