#include "server/world.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "base/strings.h"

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
}

Client* world_client_by_serial(World* w, uint64_t serial) {
    auto it = w->by_serial.find(serial);
    return it == w->by_serial.end() || it->second->removing ? nullptr : it->second;
}

void world_store(World* w, Client* c, std::function<ErrorCode(Store*)> work,
                 std::function<void(World*, Client*, ErrorCode)> done, std::shared_ptr<StoreFinish> finish) {
    if (!w->store_worker) {
        ErrorCode e = work(w->store);
        if (done) done(w, c, e);
        return;
    }
    StoreJob job;
    job.serial = c ? c->serial : 0;
    job.work = std::move(work);
    job.done = std::move(done);
    job.finish = std::move(finish);
    store_worker_submit(w->store_worker, std::move(job));
}

Client* world_add_client(World* w, int fd, const char* address) {
    auto c = std::make_unique<Client>();
    if (netbuf_init(&c->buf, NET_TO_CLIENT) > 0) return nullptr;
    c->fd = fd;
    c->serial = w->next_serial++;
    c->connected_ms = w->now_ms;
    c->arrived_ms = w->now_ms;
    c->address = address;
    Client* raw = c.get();
    w->by_serial[raw->serial] = raw;
    w->clients.push_back(std::move(c));
    return raw;
}

namespace {

// Frames one message onto c's send queue; false when it is not queued.
bool queue_message(World* w, Client* c, uint8_t code, const void* record) {
    if (c->dead) return false;
    uint8_t frame[NET_FRAME_MAX];
    uint16_t n = 0;
    if (codec_encode(NET_TO_CLIENT, code, record, frame + NET_FRAME_HEADER, frame + sizeof frame, &n) > 0) {
        log_error("message %u could not be encoded", code);
        return false;
    }
    frame[0] = static_cast<uint8_t>(n & 0xFF);
    frame[1] = static_cast<uint8_t>(n >> 8);
    frame[2] = code;
    if (client_pending(*c) + NET_FRAME_HEADER + n > CLIENT_SEND_LIMIT) {
        log_warning("%s (%s): not reading, dropped", c->id ? c->account.name : "-", c->address.c_str());
        ++w->stats.dropped_slow;
        c->dead = true;
        world_client_gone(w, c);
        return false;
    }
    if (c->out_sent > 0 && c->out_sent == c->out.size()) {
        c->out.clear();
        c->out_sent = 0;
    }
    c->out.insert(c->out.end(), frame, frame + NET_FRAME_HEADER + n);
    return true;
}

}  // namespace

void world_send(World* w, Client* c, uint8_t code, const void* record) {
    if (!queue_message(w, c, code, record) || c->dirty) return;
    c->dirty = true;
    w->dirty.push_back(c);
}

void world_send_later(World* w, Client* c, uint8_t code, const void* record) {
    if (!queue_message(w, c, code, record) || c->dirty || c->later) return;
    c->later = true;
    c->later_since_ms = w->now_ms;
    w->later.push_back({c, w->now_ms});
}

void world_notice(World* w, Client* c, const char* channel, bool error, const char* format, ...) {
    MsgSChat m{};
    copy_bounded(m.channel, channel);
    copy_bounded(m.sender, error ? "server" : "out");
    va_list args;
    va_start(args, format);
    std::vsnprintf(m.text, sizeof m.text, format, args);
    va_end(args);
    world_send(w, c, MSG_SCHAT, &m);
}

void world_kick(World* w, Client* c, const char* why) {
    world_notice(w, c, "server", true, "%s", why);
    world_client_gone(w, c);
    c->closing = true;
}

void world_client_gone(World* w, Client* c) {
    // Its uploads end with it; whoever waited for them hears so.
    std::vector<Upload> uploads = std::move(c->uploads);
    c->uploads.clear();
    for (const Upload& u : uploads) world_level_arrived(w, c, u.ref, false);
    if (!c->id) return;
    uint16_t id = c->id;
    log_info("%s (user %u) left", c->account.name, id);
    MsgSUserDel gone{};
    gone.user_id = id;
    world_for_each_user(w, [&](Client* o) {
        if (o != c && world_can_see(*o, *c)) world_send(w, o, MSG_SUSERDEL, &gone);
    });
    w->users[id] = nullptr;
    c->id = 0;
}

