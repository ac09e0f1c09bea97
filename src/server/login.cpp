#include "server/login.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/log.h"
#include "base/strings.h"
#include "server/battle.h"
#include "server/cluster.h"
#include "server/password.h"
#include "server/visibility.h"

namespace {

constexpr double kChatRate = 1.0;  // messages a second, after a burst of
constexpr double kChatBurst = 5.0;
constexpr double kTransferRate = 2.0;  // requests a second, after a burst of
constexpr double kTransferBurst = 20.0;

uint16_t free_user_id(World* w) {
    for (uint32_t id = 1; id < 65536; ++id)
        if (!w->users[id] && !cluster_user_id_taken(w, id)) return static_cast<uint16_t>(id);
    return 0;
}

// Each connection rides with its own seed, so that a run is only valid for
// the connection that rode it. Seeds above 127 cannot travel in an input
// block, so there are 128: a new player gets one of those the fewest others
// online hold, at random among them. While fewer than 128 are online no two
// share one, so a watcher sending back a run relayed to it never holds the
// rider's seed; beyond that each seed is shared as little as it can be.
uint8_t login_seed(World* w, const Client* c) {
    const std::vector<uint8_t>& fixed = w->options.seeds;
    if (!fixed.empty()) return fixed[w->next_seed++ % fixed.size()] & 0x7F;
    constexpr uint32_t kSeeds = 128;
    uint32_t held[kSeeds] = {};
    for (const auto& o : w->clients)
        if (o.get() != c && o->id && !o->closing && !o->dead) ++held[o->seed & 0x7F];
    uint32_t fewest = *std::min_element(held, held + kSeeds);
    uint32_t choices = static_cast<uint32_t>(std::count(held, held + kSeeds, fewest));
    uint32_t pick = randombytes_uniform(choices);
    for (uint32_t seed = 0; seed < kSeeds; ++seed)
        if (held[seed] == fewest && pick-- == 0) return static_cast<uint8_t>(seed);
    return 0;
}

void login_failed(World* w, Client* c, const char* text) {
    world_notice(w, c, "server", true, "%s", text);
    c->closing = true;
}

}  // namespace

namespace {

// The account is known and its password right: c joins the world.
void welcome(World* w, Client* c, StoreUser account) {
    // A second login replaces the first connection.
    for (auto& other : w->clients)
        if (other.get() != c && other->id && other->account.id == account.id) {
            world_notice(w, other.get(), "server", true, "Logged in from another place");
            world_client_gone(w, other.get());
            other->closing = true;
        }
    uint16_t id = free_user_id(w);
    if (!id) {
        login_failed(w, c, "Login failed: the server is full");
        return;
    }
    c->id = id;
    c->account = account;
    std::memset(c->account.password, 0, sizeof c->account.password);
    std::memset(account.password, 0, sizeof account.password);
    w->users[id] = c;
    c->chat = RateLimit{kChatBurst, kChatRate, kChatBurst, w->now_ms};
    c->transfers = RateLimit{kTransferBurst, kTransferRate, kTransferBurst, w->now_ms};
    log_info("%s logged in from %s as user %u", c->account.name, c->address.c_str(), id);

    world_make_intro(c);
    MsgSUser self = world_suser_of(*c);
    world_send(w, c, MSG_SUSER, &self);
    MsgSSeed seed{};
    seed.seed = c->seed = login_seed(w, c);
    world_send(w, c, MSG_SSEED, &seed);
    size_t online = 0;
    world_for_each_user(w, [&](Client* o) {
        ++online;
        if (o != c && world_can_see(*c, *o)) visibility_introduce(w, c, *o);
    });
    // The newcomer is news for the others' players lists.
    WorldFrame f;
    if (world_frame(MSG_SUSER, &self, &f))
        world_news(w, f, [&](const Client& o) { return &o != c && world_can_see(o, *c); });
    // The players of the other servers of a cluster.
    online += cluster_player_online(w, c);
    battle_introduce(w, c);
    world_notice(w, c, "server", false, "Welcome, %s: %zu player%s online", c->account.name, online,
                 online == 1 ? "" : "s");
}


// Looked up: the password check comes next.
void looked_up(World* w, Client* c, PasswordJob& job, ErrorCode e, bool may_register) {
    if (e == ERR_NOT_FOUND && may_register) {
        job.create = true;
        char name[STORE_NAME_SIZE];
        copy_bounded(name, job.account.name);
        job.account = StoreUser{};
        copy_bounded(job.account.name, name);
    } else if (e == ERR_NOT_FOUND) {
        log_info("login from %s: no user \"%s\"", c->address.c_str(), job.account.name);
        login_failed(w, c, "Login failed: user doesn't exist");
        return;
    } else if (e > 0) {
        login_failed(w, c, "Login failed: the server cannot reach its database");
        return;
    }
    if (w->passwords) {
        c->login_pending = true;
        password_worker_submit(w->passwords, job);
        return;
    }
    password_job_run(&job, w->options.password_cost);
    login_checked(w, c, job);
}

}  // namespace

namespace {

// The accounts waiting to be made, in one store job, unless one is under
// way: the next batch is what came meanwhile.
void register_waiting(World* w) {
    if (w->registering || w->registrations.empty()) return;
    w->registering = true;
    auto batch = std::make_shared<std::vector<World::Registration>>();
    batch->swap(w->registrations);
    world_store(
        w, nullptr,
        [batch](Store* s) {
            std::vector<StoreUser> users;
            std::vector<ErrorCode> each(batch->size(), ERR_OK);
            for (const World::Registration& r : *batch) users.push_back(r.user);
            ErrorCode e = s->ops->users_add(s->db, users.data(), users.size(), each.data());
            for (size_t i = 0; i < batch->size(); ++i) {
                (*batch)[i].user.id = users[i].id;
                (*batch)[i].user.team_id = users[i].team_id;
                (*batch)[i].result = e > 0 ? e : each[i];
                std::memset(users[i].password, 0, sizeof users[i].password);
            }
            return e;
        },
        [batch](World* world, Client*, ErrorCode) {
            world->registering = false;
            for (World::Registration& r : *batch) {
                Client* to = world_client_by_serial(world, r.serial);
                if (to) {
                    to->login_pending = false;
                    if (r.result > 0) {
                        // ERR_EXISTS: someone registered the name meanwhile.
                        login_failed(world, to, r.result == ERR_EXISTS ? "Login failed: incorrect password"
                                                                       : "Login failed: the account could not be made");
                    } else {
                        log_info("registered %s at first login from %s", r.user.name, to->address.c_str());
                        welcome(world, to, r.user);
                    }
                }
                std::memset(r.user.password, 0, sizeof r.user.password);
                if (to) world_take_frames(world, to);
            }
            register_waiting(world);
        });
}

}  // namespace

void login_checked(World* w, Client* c, PasswordJob& job) {
    StoreUser account = job.account;
    if (!job.ok) {
        log_info("login of %s from %s: incorrect password", account.name, c->address.c_str());
        login_failed(w, c, job.create ? "Login failed: the account could not be made" : "Login failed: incorrect password");
        return;
    }
    if (!job.create) {
        welcome(w, c, account);
        return;
    }
    // A new account: made on the store worker with the others that wait;
    // the client's later messages wait for it.
    c->login_pending = true;
    w->registrations.push_back({c->serial, account});
    std::memset(account.password, 0, sizeof account.password);
    register_waiting(w);
}

void login_request(World* w, Client* c, const MsgCLogin& m) {
    if (c->id || c->closing || c->login_pending) return;
    if (m.version != PROTOCOL_VERSION) {
        world_notice(w, c, "server", true, "Login failed: protocol version %u, this server speaks %u", m.version,
                     PROTOCOL_VERSION);
        c->closing = true;
        return;
    }
    auto job = std::make_shared<PasswordJob>();
    job->serial = c->serial;
    copy_bounded(job->received, m.pwdhash);
    copy_bounded(job->account.name, m.user);
    bool valid = store_user_name_valid(m.user);
    bool may_register = w->options.open_registration && valid && password_received_valid(m.pwdhash);
    if (!valid) {
        looked_up(w, c, *job, ERR_NOT_FOUND, false);
        return;
    }
    // The account is read on a reader of the store; the client's later messages wait.
    c->login_pending = true;
    world_store_read(
        w, c,
        [job](Store* s) {
            char name[STORE_NAME_SIZE];
            copy_bounded(name, job->account.name);
            ErrorCode e = s->ops->user_by_name(s->db, name, &job->account);
            if (e > 0) copy_bounded(job->account.name, name);
            return e;
        },
        [job, may_register](World* world, Client* to, ErrorCode e) {
            if (!to) return;
            to->login_pending = false;
            looked_up(world, to, *job, e, may_register);
            std::memset(job->received, 0, sizeof job->received);
            if (!to->login_pending) world_take_frames(world, to);
        });
}
