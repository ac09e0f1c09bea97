/*
 * Keeps the connected clients and puts messages on their send queues. world_frame encodes a
 * record, the frame is appended to the client's out buffer, and the client goes on the dirty or
 * the later list, with flags that stop it being listed twice. A client whose queue would pass
 * CLIENT_SEND_LIMIT is marked dead and goes through world_client_gone. Store work passes through
 * here too, run at once or handed to the store worker, and users are grouped by level into rooms.
 */
#include "server/world.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/strings.h"
#include "server/cluster_news.h"

// Copies a fixed number of bytes whatever the name's length, so ref.name must be at least that
// large. The last byte is set by hand because a long name may fill the rest.
void world_copy_level_name(char (&out)[NET_LEVEL_NAME], const LevelRef& ref) {
    std::memcpy(out, ref.name, NET_LEVEL_NAME - 1);
    out[NET_LEVEL_NAME - 1] = 0;
}

bool world_same_level(const Client& a, const Client& b) {
    return a.on_level && b.on_level && level_ref_equal(a.level, b.level);
}

MsgSUser world_suser_of(const Client& c) {
    MsgSUser m{};
    m.user_id = c.id;
    m.kuski_id = c.account.id;
    m.shirt_crc = 0;  // the server keeps no shirts
    copy_bounded(m.name, c.account.name);
    copy_bounded(m.team, c.account.team);
    return m;
}

bool world_can_see(const Client& viewer, const Client& subject) {
    if (&viewer == &subject || viewer.account.admin) return true;
    switch (subject.visibility) {
    case VISIBLE_TEAM:
        // Team id 0 means no team, so two players without one do not count as teammates.
        return subject.account.team_id != 0 && subject.account.team_id == viewer.account.team_id;
    case VISIBLE_NONE:
        return false;
    default:
        return true;
    }
}

Client* world_find_user(World* w, const char* name) {
    for (auto& c : w->clients)
        if (c->id && !c->dead && !c->closing && compare_nocase(c->account.name, name) == 0) return c.get();
    return nullptr;
}

ErrorCode world_start(World* w, const ServerOptions& options, Store* store) {
    w->options = options;
    w->store = store;
    codec_init();
    TRY(level_store_start(&w->levels, options.data_dir));
    return ERR_OK;
}

void world_stop(World* w) {
    w->dirty.clear();
    for (auto& c : w->clients) {
        netbuf_free(&c->buf);
        if (c->fd >= 0) close(c->fd);
    }
    w->clients.clear();
    w->by_serial.clear();
    w->rooms.clear();
}

Client* world_client_by_serial(World* w, uint64_t serial) {
    auto it = w->by_serial.find(serial);
    // A client being removed may still be in the map but is treated as absent, so whoever kept its
    // serial gets null.
    return it == w->by_serial.end() || it->second->removing ? nullptr : it->second;
}

namespace {

// Without a worker, work and done both run before this returns; with one, done may come later.
// Callers must therefore put up with either order and keep captured data alive.
void store_job(World* w, Client* c, std::function<ErrorCode(Store*)> work,
               std::function<void(World*, Client*, ErrorCode)> done, std::shared_ptr<StoreFinish> finish, bool read) {
    if (!w->store_worker) {
        ErrorCode e = work(w->store);
        if (done) done(w, c, e);
        return;
    }
    StoreJob job;
    // The job carries the serial and not the pointer, because the client may be gone when the job
    // ends. A job without a client carries 0.
    job.serial = c ? c->serial : 0;
    job.work = std::move(work);
    job.done = std::move(done);
    job.finish = std::move(finish);
    job.read = read;
    store_worker_submit(w->store_worker, std::move(job));
}

}  // namespace

void world_store(World* w, Client* c, std::function<ErrorCode(Store*)> work,
                 std::function<void(World*, Client*, ErrorCode)> done, std::shared_ptr<StoreFinish> finish) {
    store_job(w, c, std::move(work), std::move(done), std::move(finish), false);
}

void world_store_read(World* w, Client* c, std::function<ErrorCode(Store*)> work,
                      std::function<void(World*, Client*, ErrorCode)> done) {
    store_job(w, c, std::move(work), std::move(done), {}, true);
}

Client* world_add_client(World* w, int fd, const char* address) {
    auto c = std::make_unique<Client>();
    // On failure the descriptor has not been taken over, so it stays with the caller.
    if (netbuf_init(&c->buf, NET_TO_CLIENT) > 0) return nullptr;
    c->fd = fd;
    c->serial = w->next_serial++;
    c->connected_ms = w->now_ms;
    c->arrived_ms = c->arrived_floor_ms = c->drained_ms = w->now_ms;
    c->address = address;
    Client* raw = c.get();
    // The map holds a plain pointer while w->clients owns the client. Growing that vector moves
    // the owning pointers, not the clients.
    w->by_serial[raw->serial] = raw;
    w->clients.push_back(std::move(c));
    return raw;
}

bool world_frame(uint8_t code, const void* record, WorldFrame* f) {
    uint16_t n = 0;
    // A frame that fails to encode keeps size 0, which the queueing functions ignore.
    f->size = 0;
    if (codec_encode(NET_TO_CLIENT, code, record, f->bytes + NET_FRAME_HEADER, f->bytes + sizeof f->bytes, &n) > 0) {
        log_error("message %u could not be encoded", code);
        return false;
    }
    // The length comes low byte first and leaves out the header: a body of 300 bytes, 0x012C, is
    // written as 0x2C, 0x01.
    f->bytes[0] = static_cast<uint8_t>(n & 0xFF);
    f->bytes[1] = static_cast<uint8_t>(n >> 8);
    f->bytes[2] = code;
    f->size = NET_FRAME_HEADER + n;
    return true;
}

namespace {

// Puts one framed message on c's send queue; false when it is not queued.
bool queue_frame(World* w, Client* c, const WorldFrame& f) {
    if (c->dead || f.size == 0) return false;
    if (client_pending(*c) + f.size > CLIENT_SEND_LIMIT) {
        log_warning("%s (%s): not reading, dropped", c->id ? c->account.name : "-", c->address.c_str());
        ++w->stats.dropped_slow;
        // Set before world_client_gone, so that anything sent to c meanwhile is ignored and c is
        // not dropped a second time.
        c->dead = true;
        world_client_gone(w, c);
        return false;
    }
    // Everything queued has been sent, so the buffer starts again from the front instead of
    // growing behind old bytes.
    if (c->out_sent > 0 && c->out_sent == c->out.size()) {
        c->out.clear();
        c->out_sent = 0;
    }
    c->out.insert(c->out.end(), f.bytes, f.bytes + f.size);
    return true;
}

}  // namespace

void world_send_frame(World* w, Client* c, const WorldFrame& f) {
    if (!queue_frame(w, c, f) || c->dirty) return;
    c->dirty = true;
    w->dirty.push_back(c);
}

void world_send_frame_later(World* w, Client* c, const WorldFrame& f) {
    // A client already listed as dirty or later needs no second entry; the frame simply joins its
    // queue. The time kept is that of the first waiting frame.
    if (!queue_frame(w, c, f) || c->dirty || c->later) return;
    c->later = true;
    c->later_since_ms = w->now_ms;
    w->later.push_back({c, w->now_ms});
}

// Queues one frame for every user that `to` accepts. Each part writes only to its own clients and
// its own NewsPart, while the shared lists, the counters and the dropping are left to the loop
// after the run. `to` is called from several threads at once, so it must not change anything
// shared.
void world_news_on_pool(World* w, const WorldFrame& f, const std::function<bool(const Client&)>& to) {
    if (f.size == 0) return;
    // A few parts per thread, so that a slow thread does not hold up the rest.
    size_t parts = (w->pool->threads.size() + 1) * 4;
    size_t n = w->clients.size();
    // Rounded up so that no client is left out. Three pool threads make (3 + 1) * 4 = 16 parts,
    // and 100 clients give (100 + 15) / 16 = 7 each: parts 0 to 13 take 98, part 14 the last 2 and
    // part 15 none.
    size_t each = (n + parts - 1) / parts;
    if (w->news_parts.size() < parts) w->news_parts.resize(parts);
    int64_t now = w->now_ms;
    work_pool_run(
        w->pool, parts,
        [&](size_t k) {
            World::NewsPart& part = w->news_parts[k];
            part.later.clear();
            part.full.clear();
            for (size_t i = k * each; i < std::min(n, (k + 1) * each); ++i) {
                Client* o = w->clients[i].get();
                if (!o->id || o->dead || !to(*o)) continue;
                // What queue_frame does, but a full queue is the loop's to drop.
                if (client_pending(*o) + f.size > CLIENT_SEND_LIMIT) {
                    part.full.push_back(o);
                    continue;
                }
                if (o->out_sent > 0 && o->out_sent == o->out.size()) {
                    o->out.clear();
                    o->out_sent = 0;
                }
                o->out.insert(o->out.end(), f.bytes, f.bytes + f.size);
                if (o->dirty || o->later) continue;
                o->later = true;
                o->later_since_ms = now;
                part.later.push_back({o, now});
            }
        },
        2);
    for (size_t k = 0; k < parts; ++k) {
        World::NewsPart& part = w->news_parts[k];
        w->later.insert(w->later.end(), part.later.begin(), part.later.end());
        for (Client* o : part.full) {
            // Dropping one client sends news to others, which can drop a client further on in
            // these lists.
            if (o->dead) continue;
            log_warning("%s (%s): not reading, dropped", o->id ? o->account.name : "-", o->address.c_str());
            ++w->stats.dropped_slow;
            o->dead = true;
            world_client_gone(w, o);
        }
    }
}

void world_mark_downloading(World* w, Client* c) {
    if (c->downloading || c->dead) return;
    c->downloading = true;
    w->downloading.push_back(c);
}

// For bytes framed earlier, such as a stored intro, under the same limit and dirty listing as a
// single frame.
void world_send_bytes(World* w, Client* c, const uint8_t* bytes, size_t size) {
    if (c->dead || size == 0) return;
    if (client_pending(*c) + size > CLIENT_SEND_LIMIT) {
        log_warning("%s (%s): not reading, dropped", c->id ? c->account.name : "-", c->address.c_str());
        ++w->stats.dropped_slow;
        c->dead = true;
        world_client_gone(w, c);
        return;
    }
    c->out.insert(c->out.end(), bytes, bytes + size);
    if (c->dirty) return;
    c->dirty = true;
    w->dirty.push_back(c);
}

namespace {

// The zero byte keeps name and identity apart: "a" with 12 and "a1" with 2 would otherwise give
// the same key.
std::string room_key(const LevelRef& ref) {
    std::string key(ref.name, strnlen(ref.name, sizeof ref.name));
    key.push_back('\0');
    key.append(std::to_string(ref.identity));
    return key;
}

}  // namespace

void world_leave_room(World*, Client* c) {
    if (!c->room) return;
    // The slot is emptied, not erased, so the room_slot of the other players stays right.
    // world_tidy_rooms closes the gaps later.
    c->room->players[c->room_slot] = nullptr;
    ++c->room->holes;
    c->room = nullptr;
}

void world_enter_room(World* w, Client* c) {
    // Leaving comes first, so a client that is no longer a user or is on no level ends up in no
    // room.
    world_leave_room(w, c);
    if (!c->id || !c->on_level || c->dead) return;
    LevelRoom& room = w->rooms[room_key(c->level)];
    c->room = &room;
    c->room_slot = room.players.size();
    room.players.push_back(c);
}

void world_tidy_rooms(World* w) {
    for (auto it = w->rooms.begin(); it != w->rooms.end();) {
        LevelRoom& room = it->second;
        if (room.holes) {
            size_t kept = 0;
            for (Client* c : room.players)
                if (c) {
                    c->room_slot = kept;
                    // Players move down in order and their slots follow: A, null, C becomes A, C,
                    // and C goes from slot 2 to 1.
                    room.players[kept++] = c;
                }
            room.players.resize(kept);
            room.holes = 0;
        }
        if (room.players.empty()) it = w->rooms.erase(it);
        else ++it;
    }
}

// Stores the user and join frames back to back, so a viewer learns of the user before the join.
// The bytes are a snapshot of name, team and level, and visibility_introduce rebuilds them only
// when the buffer is empty, so a change to any of these has to refresh or clear it.
void world_make_intro(Client* c) {
    c->intro.clear();
    WorldFrame f;
    MsgSUser u = world_suser_of(*c);
    if (world_frame(MSG_SUSER, &u, &f)) c->intro.insert(c->intro.end(), f.bytes, f.bytes + f.size);
    MsgSJoin j{};
    j.user_id = c->id;
    world_copy_level_name(j.level, c->level);
    j.identity = static_cast<int32_t>(c->level.identity);
    if (world_frame(MSG_SJOIN, &j, &f)) c->intro.insert(c->intro.end(), f.bytes, f.bytes + f.size);
}

void world_send(World* w, Client* c, uint8_t code, const void* record) {
    if (c->dead) return;
    WorldFrame f;
    if (world_frame(code, record, &f)) world_send_frame(w, c, f);
}

void world_send_later(World* w, Client* c, uint8_t code, const void* record) {
    if (c->dead) return;
    WorldFrame f;
    if (world_frame(code, record, &f)) world_send_frame_later(w, c, f);
}

void world_notice(World* w, Client* c, const char* channel, bool error, const char* format, ...) {
    MsgSChat m{};
    copy_bounded(m.channel, channel);
    copy_bounded(m.sender, error ? "server" : "out");
    va_list args;
    va_start(args, format);
    // Text too long for the field is cut and still ends in a zero.
    std::vsnprintf(m.text, sizeof m.text, format, args);
    va_end(args);
    world_send(w, c, MSG_SCHAT, &m);
}

void world_kick(World* w, Client* c, const char* why) {
    world_notice(w, c, "server", true, "%s", why);
    world_client_gone(w, c);
    // The client is marked closing and not dead, and world_client_gone leaves its send queue
    // alone, so the notice stays queued.
    c->closing = true;
}

// Takes the user out of the others' view but neither frees the client nor closes its descriptor. A
// second call finds no uploads and id 0 and does nothing more.
void world_client_gone(World* w, Client* c) {
    // Its uploads end with it; whoever waited for them hears so.
    std::vector<Upload> uploads = std::move(c->uploads);
    // Emptied before world_level_arrived is called, so level_on_its_way no longer counts the ended
    // uploads.
    c->uploads.clear();
    for (const Upload& u : uploads) world_level_arrived(w, c, u.ref, false);
    if (!c->id) return;
    uint16_t id = c->id;
    log_info("%s (user %u) left", c->account.name, id);
    MsgSUserDel gone{};
    gone.user_id = id;
    WorldFrame f;
    // The message is the same for every receiver, so it is encoded once. Only those who could see
    // the user are told.
    if (world_frame(MSG_SUSERDEL, &gone, &f))
        world_for_each_user(w, [&](Client* o) {
            if (o != c && world_can_see(*o, *c)) world_send_frame(w, o, f);
        });
    if (w->cluster) cluster_tell_offline(w->cluster, c->account.id);
    w->users[id] = nullptr;
    world_leave_room(w, c);
    // From here on c is no longer a user: world_find_user passes it over and world_enter_room
    // gives it no room.
    c->id = 0;
}

