// Levels and replays are sent to clients in 4096-byte chunks (several downloads at once per connection, bounded),
// and levels asked from a client when a player joins one the server lacks.
// The same limits as the client's: 4194304 bytes a file, level names by the
// level-name rules, never a path from a client without them.
#include <cstring>

#include "base/log.h"
#include "base/strings.h"
#include "server/transfers.h"

namespace {

// Transfer types.
enum : uint8_t {
    XFER_LEVEL_NAME = 0,
    XFER_LEVEL_REF = 1,
    XFER_LEVEL_EXTERNAL = 2,
    XFER_LEVEL_OFFLINE = 3,
    XFER_REPLAY = 4,
    XFER_SHIRT = 5,
};
// Reasons.
enum : uint8_t { XFER_CANNOT_START = 1, XFER_NOT_SERVED = 2, XFER_UNREADABLE = 3, XFER_TOO_BIG = 4 };

// Send bytes waiting before another chunk is queued: as the client does.
constexpr size_t kPumpFill = 8192;

void send_fail(World* w, Client* c, uint16_t id, uint8_t reason) {
    MsgXFail m{};
    m.transfer_id = id;
    m.reason = reason;
    world_send(w, c, MSG_XFAIL, &m);
}

void start_download(World* w, Client* c, uint16_t id, const char* name, std::shared_ptr<const std::vector<uint8_t>> data) {
    // The asker picks the id, so an id still in use is refused: the chunks of two downloads under
    // one id could not be told apart.
    for (const Download& d : c->downloads)
        if (d.id == id) {
            send_fail(w, c, id, XFER_CANNOT_START);
            return;
        }
    Download d;
    d.id = id;
    d.name = name;
    d.data = std::move(data);
    MsgXBeg m{};
    m.transfer_id = id;
    m.size = static_cast<int32_t>(d.data->size());
    copy_bounded(m.file, name);
    // Queued before the download joins the list, so the announced size reaches the client ahead of
    // the first chunk from transfer_pump.
    world_send(w, c, MSG_XBEG, &m);
    c->downloads.push_back(std::move(d));
    world_mark_downloading(w, c);
}

// A replay the asker may download: its own, public ones, and public-to-
// visible ones unless the driver is online and hidden from the asker.
bool replay_visible(World* w, const Client& asker, const StoreRun& run) {
    if (asker.account.id == run.kuski || asker.account.admin) return true;
    if (run.public_state == REPLAY_PUBLIC) return true;
    if (run.public_state != REPLAY_PUBLIC_TO_VISIBLE) return false;
    // The first client found under the driver's account decides. With none online the run counts
    // as visible.
    for (auto& o : w->clients)
        if (o->id && o->account.id == run.kuski) return world_can_see(asker, *o);
    return true;
}

// Whether some connection is uploading a level that would answer a request
// for name (with the identity, for a request by reference).
bool level_on_its_way(World* w, const char* name, bool by_ref, uint32_t identity) {
    for (auto& o : w->clients)
        for (const Upload& u : o->uploads)
            if (std::strncmp(u.ref.name, name, LEVEL_NAME_SIZE) == 0 && (!by_ref || u.ref.identity == identity))
                return true;
    return false;
}

}  // namespace

// A request ends in one of three ways: start_download, a place in c->waiting, or an MSG_XFAIL
// carrying the request's own id. The token is taken before the other checks, so a request refused
// further down has used one too.
void transfer_request(World* w, Client* c, const MsgXReq& m) {
    if (!rate_take(&c->transfers, w->now_ms)) {
        send_fail(w, c, m.transfer_id, XFER_CANNOT_START);
        return;
    }
    if (c->downloads.size() >= CLIENT_MAX_DOWNLOADS) {
        send_fail(w, c, m.transfer_id, XFER_CANNOT_START);
        return;
    }
    const ServerLevel* level = nullptr;
    switch (m.type) {
    case XFER_LEVEL_NAME:
    case XFER_LEVEL_REF: {
        char name[LEVEL_NAME_SIZE] = {};
        copy_bounded(name, m.file);
        // copy_bounded cuts the name to fit, so the length is tested on the original text.
        // Otherwise an over-long name would be looked up as a different, shorter one.
        if (std::strlen(m.file) >= LEVEL_NAME_SIZE || !level_name_allowed(name)) {
            send_fail(w, c, m.transfer_id, XFER_UNREADABLE);
            return;
        }
        // By name alone the store picks the level. By reference the identity must match too, and
        // it is the low 32 bits of the key: 0x100000005 asks for identity 5.
        ErrorCode e = m.type == XFER_LEVEL_NAME
                          ? level_store_find_name(&w->levels, name, &level)
                          : level_store_get(&w->levels, level_ref_make(name, static_cast<uint32_t>(m.key)), &level);
        // The whole request is kept so that transfer_level_settled can run it again unchanged.
        // When the waiting list is full, the request is refused below instead.
        if (e > 0 && c->waiting.size() < CLIENT_MAX_DOWNLOADS &&
            level_on_its_way(w, name, m.type == XFER_LEVEL_REF, static_cast<uint32_t>(m.key))) {
            // Served once the upload ends, rather than refused a moment too early.
            c->waiting.push_back(m);
            return;
        }
        if (e > 0) {
            send_fail(w, c, m.transfer_id, XFER_UNREADABLE);
            return;
        }
        // The download gets its own copy of the bytes, so it does not depend on the level store's
        // entry while the chunks go out.
        auto bytes = std::make_shared<const std::vector<uint8_t>>(level->bytes);
        start_download(w, c, m.transfer_id, level->ref.name, std::move(bytes));
        return;
    }
    case XFER_REPLAY: {
        struct Found {
            StoreRun run;
            StoreUser driver;
            std::shared_ptr<std::vector<uint8_t>> bytes = std::make_shared<std::vector<uint8_t>>();
        };
        auto f = std::make_shared<Found>();
        // m belongs to the caller and the callbacks may run later, so the values they need are
        // copied out here.
        int64_t key = m.key;
        uint16_t id = m.transfer_id;
        world_store_read(
            w, c,
            [f, key](Store* s) -> ErrorCode {
                TRY(s->ops->replay_get(s->db, key, &f->run, f->bytes.get()));
                // A driver who cannot be looked up does not fail the download, because the name is
                // used only to build the file name.
                if (s->ops->user_by_id(s->db, f->run.kuski, &f->driver) > 0) copy_bounded(f->driver.name, "kuski");
                return ERR_OK;
            },
            [f, id](World* world, Client* to, ErrorCode e) {
                if (!to) return;
                // Visibility is decided here and not in the store job, because replay_visible
                // walks w->clients. A replay that cannot be read and one the asker may not see get
                // the same answer.
                if (e > 0 || !replay_visible(world, *to, f->run)) {
                    send_fail(world, to, id, XFER_UNREADABLE);
                    return;
                }
                char name[NET_FILE_NAME];
                // Up to 15 characters of the level and 15 of the driver, with nothing between
                // them: level "abc" by "bob" becomes "abcbob".
                std::snprintf(name, sizeof name, "%.15s%.15s", f->run.level.name, f->driver.name);
                start_download(world, to, id, name, std::move(f->bytes));
            });
        return;
    }
    default:  // shirts and the types only a client serves
        send_fail(w, c, m.transfer_id, XFER_NOT_SERVED);
        return;
    }
}

void transfer_level_settled(World* w, const LevelRef& ref) {
    for (size_t i = 0; i < w->clients.size(); ++i) {
        Client* c = w->clients[i].get();
        if (c->waiting.empty() || c->dead) continue;
        // Matching requests are taken off the list before any is run again, because
        // transfer_request may append to c->waiting and upset the loop over it.
        std::vector<MsgXReq> again;
        for (auto it = c->waiting.begin(); it != c->waiting.end();) {
            if (std::strncmp(it->file, ref.name, LEVEL_NAME_SIZE) == 0) {
                again.push_back(*it);
                it = c->waiting.erase(it);
            } else {
                ++it;
            }
        }
        // Asked again without the rate limit: they were counted once. A
        // request another upload still answers waits again.
        for (const MsgXReq& m : again) {
            // Makes up for the token rate_take is about to take. Without it a client with no
            // tokens left would be refused a request that had already been accepted.
            c->transfers.tokens += 1;
            transfer_request(w, c, m);
        }
    }
}

// Tops up the send queue while at most kPumpFill bytes wait in it, so one chunk may go in when
// exactly 8192 are pending. The dead test is repeated each round because world_send can drop the
// client.
void transfer_pump(World* w, Client* c) {
    while (!c->downloads.empty() && client_pending(*c) <= kPumpFill && !c->dead) {
        Download& d = c->downloads.front();
        MsgXData m{};
        m.transfer_id = d.id;
        // With chunks of 4096, a file of 10000 bytes goes out as 4096, 4096 and 1808. An empty
        // file gets one chunk of size 0 and is then finished.
        size_t n = std::min(TRANSFER_CHUNK, d.data->size() - d.sent);
        std::memcpy(m.chunk.bytes, d.data->data() + d.sent, n);
        m.chunk.size = static_cast<uint16_t>(n);
        world_send(w, c, MSG_XDATA, &m);
        d.sent += n;
        if (d.sent >= d.data->size()) {
            c->downloads.pop_front();
        } else {
            // Round robin: the next download gets the next chunk.
            c->downloads.push_back(std::move(d));
            // Removes the moved-from entry, whose content now sits at the back. With a single
            // download this simply puts it in front again.
            c->downloads.pop_front();
        }
    }
}

bool transfer_level_pending(const Client& c, const LevelRef& ref) {
    for (const Upload& u : c.uploads)
        if (level_ref_equal(u.ref, ref)) return true;
    return false;
}

void transfer_ask_level(World* w, Client* c, const LevelRef& ref, uint8_t type) {
    for (const Upload& u : c->uploads)
        if (level_ref_equal(u.ref, ref)) return;
    // At the limit nothing is sent or recorded, so transfer_level_pending stays false for ref.
    if (c->uploads.size() >= CLIENT_MAX_DOWNLOADS) return;
    Upload u;
    // Upload ids are counted here per client, apart from the ids the client chooses for its
    // downloads.
    u.id = c->next_upload_id++;
    u.ref = ref;
    MsgXReq m{};
    m.transfer_id = u.id;
    m.type = type;
    m.key = 0;
    // m was zeroed, so a name that fills all the copied bytes is still followed by a zero.
    std::memcpy(m.file, ref.name, LEVEL_NAME_SIZE - 1);
    c->uploads.push_back(u);
    world_send(w, c, MSG_XREQ, &m);
    log_info("%s: asking for level \"%s\"", c->account.name, m.file);
}

namespace {

// Callers take the entry off c->uploads first, so level_on_its_way and transfer_level_pending no
// longer count it when world_level_arrived runs. A refused level is reported there as well, with
// false.
void upload_done(World* w, Client* c, Upload& u) {
    ErrorCode e = level_store_add(&w->levels, u.ref, u.data.data(), u.data.size());
    if (e > 0) {
        log_warning("%s: uploaded level \"%.15s\" refused (%d)", c->account.name, u.ref.name, e);
        world_level_arrived(w, c, u.ref, false);
        return;
    }
    log_info("%s: uploaded level \"%.15s\" %08X", c->account.name, u.ref.name, u.ref.identity);
    world_level_arrived(w, c, u.ref, true);
}

}  // namespace

// MSG_XABORT concerns a download. The other codes belong to an upload the server asked for and are
// ignored when no upload has that id. An upload runs from one MSG_XBEG with the size through
// MSG_XDATA chunks until exactly that many bytes are in.
void transfer_receive(World* w, Client* c, uint8_t code, const NetMessage& m) {
    uint16_t id = code == MSG_XBEG ? m.xbeg.transfer_id
                  : code == MSG_XDATA ? m.xdata.transfer_id
                  : code == MSG_XFAIL ? m.xfail.transfer_id
                                      : m.xabort.transfer_id;
    if (code == MSG_XABORT) {  // the client refuses a download
        for (auto it = c->downloads.begin(); it != c->downloads.end(); ++it)
            if (it->id == id) {
                c->downloads.erase(it);
                break;
            }
        return;
    }
    auto it = c->uploads.begin();
    while (it != c->uploads.end() && it->id != id) ++it;
    if (it == c->uploads.end()) return;
    // The reference is copied before the erase destroys the entry. After this call the iterator is
    // no longer valid, so each use returns at once.
    auto abort = [&](uint8_t reason) {
        MsgXAbort a{};
        a.transfer_id = id;
        a.reason = reason;
        world_send(w, c, MSG_XABORT, &a);
        LevelRef ref = it->ref;
        c->uploads.erase(it);
        world_level_arrived(w, c, ref, false);
    };
    switch (code) {
    case MSG_XBEG:
        // The sign is tested before the cast, which would turn -1 into a huge number. A second
        // MSG_XBEG for the same upload also ends it.
        if (it->begun || m.xbeg.size < 0 || static_cast<uint64_t>(m.xbeg.size) > TRANSFER_FILE_LIMIT) {
            abort(XFER_TOO_BIG);
            return;
        }
        it->begun = true;
        it->size = static_cast<uint64_t>(m.xbeg.size);
        it->data.reserve(it->size);
        // An empty file has no chunk to wait for, so it is complete already.
        if (it->size == 0) {
            Upload done = std::move(*it);
            c->uploads.erase(it);
            upload_done(w, c, done);
        }
        return;
    case MSG_XDATA:
        // The total may not pass the announced size. With 5000 announced and 4096 received, a
        // chunk of 904 completes the file and one of 905 ends the upload.
        if (!it->begun || it->data.size() + m.xdata.chunk.size > it->size) {
            abort(XFER_TOO_BIG);
            return;
        }
        it->data.insert(it->data.end(), m.xdata.chunk.bytes, m.xdata.chunk.bytes + m.xdata.chunk.size);
        if (it->data.size() == it->size) {
            Upload done = std::move(*it);
            c->uploads.erase(it);
            upload_done(w, c, done);
        }
        return;
    case MSG_XFAIL: {
        log_info("%s: has no level \"%.15s\" to send (%u)", c->account.name, it->ref.name, m.xfail.reason);
        LevelRef ref = it->ref;
        c->uploads.erase(it);
        world_level_arrived(w, c, ref, false);
        return;
    }
    default:
        return;
    }
}
