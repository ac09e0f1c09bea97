/*
 * Turns decoded client messages into changes to the players' state and into messages for everyone
 * who may see them. Input goes from world_take_frames through world_receive to a handler; output
 * goes through queue_message onto a client's send buffer, and the client is put on the dirty or
 * later list. Before a login has given a connection a nonzero id, only a login message has any
 * effect. Run inputs are relayed at once, while the server's own copy of the run is stepped in
 * background slices or caught up on demand. Clients are marked closing or dead here, and leave the
 * list only in world_stop.
 */
#include "server/world.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>

#include "base/format.h"
#include "base/log.h"
#include "base/strings.h"
#include "server/monotonic.h"
#include "server/password.h"

namespace {

constexpr double kChatRate = 1.0;  // messages a second, after a burst of
constexpr double kChatBurst = 5.0;
constexpr double kTransferRate = 2.0;  // requests a second, after a burst of
constexpr double kTransferBurst = 20.0;

// Copies a fixed number of bytes whatever the length of the name, then sets the last one to zero,
// so the result is terminated even when the name fills the field.
void copy_level_name(char (&out)[NET_LEVEL_NAME], const LevelRef& ref) {
    std::memcpy(out, ref.name, NET_LEVEL_NAME - 1);
    out[NET_LEVEL_NAME - 1] = 0;
}

// False when either client is on no level, so two players who have joined nothing are not taken
// for watchers of each other.
bool same_level(const Client& a, const Client& b) {
    return a.on_level && b.on_level && level_ref_equal(a.level, b.level);
}

// The id and dead tests are made just before each call, so a client dropped while f runs for an
// earlier one is skipped. f may send, since a drop only marks the client, but it must not add to
// or erase from w->clients, which would break the iteration.
template <typename F>
void for_each_user(World* w, F f) {
    for (auto& c : w->clients)
        if (c->id && !c->dead) f(c.get());
}

MsgSUser suser_of(const Client& c) {
    MsgSUser m{};
    m.user_id = c.id;
    m.kuski_id = c.account.id;
    m.shirt_crc = 0;  // the server keeps no shirts
    copy_bounded(m.name, c.account.name);
    copy_bounded(m.team, c.account.team);
    return m;
}

void send_sjoin(World* w, Client* to, const Client& of, bool later = false) {
    MsgSJoin m{};
    m.user_id = of.id;
    copy_level_name(m.level, of.level);
    m.identity = static_cast<int32_t>(of.level.identity);
    if (later) world_send_later(w, to, MSG_SJOIN, &m);
    else world_send(w, to, MSG_SJOIN, &m);
}

template <typename M>
void relay(World* w, Client* from, uint8_t code, const M& m);

// Brings c's run up to at least max_steps more of its received inputs. In an
// apple battle the watchers draw the apples each rider has taken.
void simulate(World* w, Client* c, int64_t max_steps) {
    // The count before and after shows whether this stretch took an apple. Several apples in one
    // stretch make a single message, which is enough because it carries the whole bitmap and not
    // only the new apples.
    uint32_t apples_before = c->run.state.apples_taken;
    live_run_simulate(&c->run, max_steps);
    if (c->run.state.apples_taken != apples_before && battle_counts(*w, *c, c->run_started_ms) &&
        w->battles.current.type == BATTLE_APPLE) {
        MsgSApples a{};
        a.user_id = c->id;
        std::memcpy(a.bitmap, c->run.state.apple_bits, sizeof a.bitmap);
        relay(w, c, MSG_SAPPLES, a);
    }
}

// The current state of of's run for a watcher who missed its start.
void send_dstate(World* w, Client* to, Client& of) {
    // A run with no level on the server has no state to send. For the others, the background work
    // may be behind the inputs already relayed, so the run is first stepped through all it has
    // received; otherwise the watcher would start from an old state and apply newer inputs to it.
    if (!of.run.active || !of.run.level) return;
    simulate(w, &of, INT64_MAX);
    if (of.run.overrun) return;
    MsgSDState m{};
    m.user_id = of.id;
    m.flags = of.run.start_flags;
    uint8_t record[DSTATE_SIZE];
    live_run_dstate(&of.run, record, &m.prev_input);
    std::memcpy(m.dstate.bytes, record, DSTATE_SIZE);
    m.dstate.size = DSTATE_SIZE;
    world_send(w, to, MSG_SDSTATE, &m);
}

// Everything a viewer needs to know about a subject it has just come to see.
void introduce(World* w, Client* viewer, Client& subject) {
    // The order matters to the viewer: the user's id and name come first, then the level that id
    // is on, and the state of the run last, only when both are on the same level.
    MsgSUser u = suser_of(subject);
    world_send(w, viewer, MSG_SUSER, &u);
    send_sjoin(w, viewer, subject);
    if (same_level(*viewer, subject)) send_dstate(w, viewer, subject);
}

void send_userdel(World* w, Client* to, uint16_t id) {
    MsgSUserDel m{};
    m.user_id = id;
    world_send(w, to, MSG_SUSERDEL, &m);
}

uint8_t time_flags(const Client& viewer, const StoreRun& run) {
    uint8_t flags = 0;
    if (viewer.account.id == run.kuski) flags |= TIME_FLAG_MARKER;
    if (run.public_state == REPLAY_PUBLIC) flags |= TIME_FLAG_PUBLIC;
    if (run.public_state == REPLAY_PUBLIC_TO_VISIBLE) flags |= TIME_FLAG_PUBLIC_TO_VISIBLE;
    return flags;
}

void send_time(World* w, Client* to, uint8_t type, const StoreTime& t, bool later = false) {
    MsgSTime m{};
    m.type = type;
    m.replay_id = t.run.replay_id;
    m.kuski_id = t.run.kuski;
    m.team_id = t.team_id;
    m.battle_id = t.run.battle;
    copy_bounded(m.name, t.name);
    copy_level_name(m.level, t.run.level);
    m.identity = static_cast<int32_t>(t.run.level.identity);
    m.time = t.run.time;
    m.date = t.run.date;
    // The flags depend on the recipient: the marker is set only on the viewer's own runs. The
    // record therefore has to be built anew for each client and cannot be shared by a loop over
    // viewers.
    m.flags = time_flags(*to, t.run);
    if (later) world_send_later(w, to, MSG_STIME, &m);
    else world_send(w, to, MSG_STIME, &m);
}

void send_tables(World* w, Client* c) {
    std::vector<StoreTime> best, mine;
    // Both tables are read before anything is sent, so a failure of either query leaves the client
    // with no rows from this call instead of half the tables.
    if (w->store->ops->best_times(w->store->db, c->level, TIMES_TABLE_SIZE, &best) > 0 ||
        w->store->ops->personal_times(w->store->db, c->level, c->account.id, TIMES_TABLE_SIZE, &mine) > 0) {
        log_error("%s: times of \"%s\" not read", c->account.name, c->level.name);
        return;
    }
    // The client keeps the newest entry it is sent: slowest first, so the
    // tables end up in order whatever the client does with ties.
    for (auto it = best.rbegin(); it != best.rend(); ++it) send_time(w, c, TIME_BEST, *it);
    for (auto it = mine.rbegin(); it != mine.rend(); ++it) send_time(w, c, TIME_PERSONAL, *it);
}

uint16_t free_user_id(World* w) {
    // Gives the lowest free id from 1 to 65535. Zero is never handed out, because an id of 0 means
    // "not logged in" throughout, and here it tells the caller that none is left.
    for (uint32_t id = 1; id < 65536; ++id)
        if (!w->users[id]) return static_cast<uint16_t>(id);
    return 0;
}

// ---- login ----

void login_failed(World* w, Client* c, const char* text) {
    world_notice(w, c, "server", true, "%s", text);
    c->closing = true;
}

// The rest of a login once the password is known to be right.
void login_checked(World* w, Client* c, PasswordJob& job) {
    // Reached straight from login or later from world_password_results. With job.create set the
    // account is added only now, after the password work has succeeded; user_add gets the local
    // copy, whose id is used from here on.
    StoreUser account = job.account;
    if (job.create) {
        ErrorCode e = job.ok ? w->store->ops->user_add(w->store->db, &account) : ERR_MEMORY;
        if (e > 0) {
            login_failed(w, c, e == ERR_NOT_FOUND ? "Login failed: incorrect password"
                                                  : "Login failed: the account could not be made");
            return;
        }
        log_info("registered %s at first login from %s", account.name, c->address.c_str());
    } else if (!job.ok) {
        log_info("login of %s from %s: incorrect password", account.name, c->address.c_str());
        login_failed(w, c, "Login failed: incorrect password");
        return;
    }
    // A second login replaces the first connection.
    for (auto& other : w->clients)
        if (other.get() != c && other->id && other->account.id == account.id) {
            world_notice(w, other.get(), "server", true, "Logged in from another place");
            // The old connection gives up its id before a new one is looked for. With users 1 and
            // 2 online, a second login of user 1 frees 1 and gets 1 again; the others see a
            // deletion and then a new user, in that order.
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
    w->users[id] = c;
    c->chat = RateLimit{kChatBurst, kChatRate, kChatBurst, w->now_ms};
    c->transfers = RateLimit{kTransferBurst, kTransferRate, kTransferBurst, w->now_ms};
    log_info("%s logged in from %s as user %u", c->account.name, c->address.c_str(), id);

    MsgSUser self = suser_of(*c);
    world_send(w, c, MSG_SUSER, &self);
    MsgSSeed seed{};
    seed.seed = w->seed;
    world_send(w, c, MSG_SSEED, &seed);
    size_t online = 0;
    for_each_user(w, [&](Client* o) {
        ++online;
        if (o == c) return;
        // Sight is not mutual, so each direction is tested by itself. An admin who logs in is told
        // about a player hidden from all, while that player's own visibility has no bearing on
        // whether they learn of the admin.
        if (world_can_see(*c, *o)) introduce(w, c, *o);
        if (world_can_see(*o, *c)) world_send(w, o, MSG_SUSER, &self);
    });
    battle_introduce(w, c);
    world_notice(w, c, "server", false, "Welcome, %s: %zu player%s online", c->account.name, online,
                 online == 1 ? "" : "s");
}

void login(World* w, Client* c, const MsgCLogin& m) {
    // A repeated login is ignored without an answer, whether the first has succeeded, failed or is
    // still waiting for its password check.
    if (c->id || c->closing || c->login_pending) return;
    if (m.version != PROTOCOL_VERSION) {
        world_notice(w, c, "server", true, "Login failed: protocol version %u, this server speaks %u", m.version,
                     PROTOCOL_VERSION);
        c->closing = true;
        return;
    }
    PasswordJob job;
    job.serial = c->serial;
    copy_bounded(job.received, m.pwdhash);
    // A name that is not valid never reaches the store and counts as not found. That is why the
    // registration branch below tests the name again: ERR_NOT_FOUND alone does not show that the
    // name could be given to an account.
    ErrorCode e = store_user_name_valid(m.user) ? w->store->ops->user_by_name(w->store->db, m.user, &job.account)
                                                : ERR_NOT_FOUND;
    if (e == ERR_NOT_FOUND && w->options.open_registration && store_user_name_valid(m.user) &&
        password_received_valid(m.pwdhash)) {
        job.create = true;
        job.account = StoreUser{};
        copy_bounded(job.account.name, m.user);
    } else if (e == ERR_NOT_FOUND) {
        log_info("login from %s: no user \"%s\"", c->address.c_str(), m.user);
        login_failed(w, c, "Login failed: user doesn't exist");
        return;
    } else if (e > 0) {
        login_failed(w, c, "Login failed: the server cannot reach its database");
        return;
    }
    if (w->passwords) {
        // Set before the job is handed over. While it is set, world_take_frames leaves the
        // client's further frames in the buffer, so a join sent right behind the login is not
        // thrown away for want of an id.
        c->login_pending = true;
        password_worker_submit(w->passwords, job);
        return;
    }
    password_job_run(&job, w->options.password_cost);
    login_checked(w, c, job);
}

// Who sees c changes: the ones who lose sight get suserdel, the ones who
// gain it the whole picture.
void set_visibility(World* w, Client* c, int visibility) {
    // Who could see c is noted by position in w->clients before the change, and compared by the
    // same position after it. Going from visible to all to team only, a teammate has true and true
    // and gets nothing, while a stranger has true and false and gets the deletion.
    std::vector<bool> before;
    for (auto& o : w->clients) before.push_back(o->id && world_can_see(*o, *c));
    c->visibility = visibility;
    for (size_t i = 0; i < w->clients.size(); ++i) {
        Client* o = w->clients[i].get();
        if (o == c || !o->id || o->dead) continue;
        bool after = world_can_see(*o, *c);
        if (before[i] && !after) send_userdel(w, o, c->id);
        if (!before[i] && after) introduce(w, o, *c);
    }
}

// ---- runs ----

void join(World* w, Client* c, const MsgCJoin& m) {
    if (c->last_event != EVENT_NONE && c->last_event != EVENT_JOIN && c->last_event != EVENT_FIN) {
        // A run the client did not end: it is over without a verdict.
        c->run.active = false;
    }
    c->last_event = EVENT_JOIN;
    c->run.active = false;
    c->level = level_ref_make("", 0);
    std::memcpy(c->level.name, m.level, LEVEL_NAME_SIZE - 1);
    c->level.identity = static_cast<uint32_t>(m.identity);
    // An empty name means leaving for no level. The others still hear of it, but nothing is looked
    // up, no tables are sent, and same_level is false for this client until the next join.
    c->on_level = c->level.name[0] != 0;
    // News for the players list of everyone; the watchers on the level
    // get it before the run's first relay, which goes in the same queue.
    for_each_user(w, [&](Client* o) {
        if (world_can_see(*o, *c)) send_sjoin(w, o, *c, o != c);
    });
    if (!c->on_level) return;
    const ServerLevel* level = nullptr;
    ErrorCode e = level_store_get(&w->levels, c->level, &level);
    if (e == ERR_NOT_FOUND) transfer_ask_level(w, c, c->level);
    send_tables(w, c);
    for_each_user(w, [&](Client* o) {
        if (o != c && same_level(*c, *o) && world_can_see(*c, *o)) send_dstate(w, c, *o);
    });
}

// Sends a run message to the players on the driver's level who may see it.
template <typename Msg>
void relay(World* w, Client* driver, uint8_t code, const Msg& m) {
    for_each_user(w, [&](Client* o) {
        if (o != driver && same_level(*o, *driver) && world_can_see(*o, *driver)) world_send(w, o, code, &m);
    });
}

void begin_run(World* w, Client* c, const MsgCBeg& m) {
    // A run may begin on a fresh login, after a join or after a finish. A second start without a
    // finish is refused, and the run in progress goes on with its own start time and flags.
    if (c->last_event != EVENT_NONE && c->last_event != EVENT_JOIN && c->last_event != EVENT_FIN) {
        log_warning("%s: run begun out of order (last event %d)", c->account.name, c->last_event);
        return;
    }
    c->last_event = EVENT_BEG;
    const ServerLevel* level = nullptr;
    if (c->on_level && level_store_get(&w->levels, c->level, &level) > 0) level = nullptr;
    live_run_begin(&c->run, level, m.flags);
    c->run_started_ms = w->now_ms;
    MsgSBeg out{};
    out.user_id = c->id;
    out.flags = m.flags;
    relay(w, c, MSG_SBEG, out);
}

void run_inputs(World* w, Client* c, const MsgCInp& m) {
    if (c->last_event != EVENT_BEG && c->last_event != EVENT_INPUTS) return;
    c->last_event = EVENT_INPUTS;
    // Inputs come at the pace of the ride; a client far ahead of real time
    // is making up a run, or trying to burn the server's time.
    if (c->run.frames > (w->now_ms - c->run_started_ms) / 2 + w->options.run_ahead_steps) {
        log_warning("%s: inputs far ahead of real time, dropped", c->account.name);
        world_kick(w, c, "Inputs faster than real time");
        return;
    }
    // Relayed at once; the server's own copy of the run is stepped by the
    // background work (world_background), so the watchers never wait for it.
    MsgSInp out{};
    out.user_id = c->id;
    out.block = m.block;
    relay(w, c, MSG_SINP, out);
    if (live_run_inputs(&c->run, m.block.bytes, m.block.size) > 0)
        log_warning("%s: an input block that does not decode", c->account.name);
}

void finish_run(World* w, Client* c, const MsgCFin& m) {
    // Only a run that has begun can be finished, and a second finish in a row is ignored because
    // the last event is then EVENT_FIN. No result is stored twice for one start.
    if (c->last_event != EVENT_BEG && c->last_event != EVENT_INPUTS) return;
    c->last_event = EVENT_FIN;
    if (c->run.active) simulate(w, c, INT64_MAX);  // its last apples before its end
    MsgSFin out{};
    out.user_id = c->id;
    out.end_state = m.end_state;
    relay(w, c, MSG_SFIN, out);
    // The watchers have had the end by now, even of a run the server is not following. Without an
    // active run there is nothing to judge, so no time is stored.
    if (!c->run.active) return;
    // The low two bits of end_state hold the client's claim. It only decides whether the run is
    // counted and a refusal is reported; whether the run is stored depends on the verdict.
    bool claimed = (m.end_state & 3) == RUN_FINISHED;
    bool in_battle = battle_counts(*w, *c, c->run_started_ms);
    bool apples = in_battle && w->battles.current.type == BATTLE_APPLE;
    std::vector<uint8_t> rec;
    RunVerdict v = live_run_end(&c->run, m.end_state, c->account.id, apples, &rec);
    if (claimed) ++w->stats.runs_checked;
    if (claimed && !v.finished) {
        ++w->stats.runs_refused;
        log_warning("%s: finish on \"%s\" refused: %s", c->account.name, c->level.name, v.reason);
        world_notice(w, c, "server", true, "Time not accepted: %s", v.reason);
        return;
    }
    // A battle run of no apples, or a run that is neither, is not kept.
    if (!v.kept || (!v.finished && v.apples == 0)) return;
    // The account may have been deleted (vurix-server user del) while its
    // player was online: a run stored under its id would belong to no one,
    // or to whoever gets that id next.
    StoreUser still;
    ErrorCode found = w->store->ops->user_by_id(w->store->db, c->account.id, &still);
    // Finding the id is not enough: a different name under it means the id now belongs to another
    // account. Any other store failure goes on to run_add, which has its own message for the
    // player.
    if (found == ERR_NOT_FOUND || (found <= 0 && std::strcmp(still.name, c->account.name) != 0)) {
        log_warning("%s: finished a run after the account was deleted", c->account.name);
        world_kick(w, c, "Time not stored: your account no longer exists");
        return;
    }
    std::vector<StoreTime> previous;
    // Read before run_add, so that the new run is not compared with itself. One row is enough, as
    // the rows come fastest first.
    if (v.finished) w->store->ops->personal_times(w->store->db, c->level, c->account.id, 1, &previous);
    StoreTime t;
    t.run.kuski = c->account.id;
    t.run.battle = in_battle ? w->battles.current.id : -1;
    t.run.level = c->run.level->ref;
    t.run.time = v.time;
    t.run.date = static_cast<int32_t>(timestamp_now());
    t.run.public_state = c->pubrecs;
    t.run.finished = v.finished;
    copy_bounded(t.name, c->account.name);
    t.team_id = c->account.team_id;
    // The time reaches clients only once its transaction has committed.
    if (w->store->ops->run_add(w->store->db, &t.run, rec.data(), rec.size()) > 0) {
        log_error("%s: a run on \"%s\" could not be stored", c->account.name, c->level.name);
        world_notice(w, c, "server", true, "Time not stored: the server cannot reach its database");
        return;
    }
    ++w->stats.runs_stored;
    if (v.finished) {
        char shown[32];
        format_race_time(shown, sizeof shown, v.time, true);
        log_info("%s finished \"%s\" in %s (replay %lld)", c->account.name, c->level.name, shown,
                 static_cast<long long>(t.run.replay_id));
        // An equal time is no new best: 4512 after 4512 does not go out to the players on the
        // level as a best, though it still appears in the finished-times table.
        bool new_best = previous.empty() || v.time < previous[0].run.time;
        send_time(w, c, TIME_PERSONAL, t);
        // Everyone's finished-times table: news, not a race.
        for_each_user(w, [&](Client* o) {
            // The driver passes this test too, since everyone can see themselves, and gets these
            // messages at once; the other players get them through the later list.
            if (!world_can_see(*o, *c)) return;
            if (new_best && same_level(*o, *c)) send_time(w, o, TIME_BEST, t, o != c);
            send_time(w, o, TIME_FINISHED, t, o != c);
        });
    }
    if (in_battle) battle_result(w, t);
}

// ---- settings and chat ----

void set_replay_public(World* w, Client* c, int64_t replay_id, uint8_t state) {
    // The store is given the account id along with the replay id, and a failure is answered as
    // "not yours". The new state is announced only after the store has accepted it.
    if (w->store->ops->replay_set_public(w->store->db, replay_id, c->account.id, state) > 0) {
        world_notice(w, c, "server", true, "No replay %lld of yours", static_cast<long long>(replay_id));
        return;
    }
    MsgSRecPub m{};
    m.replay_id = replay_id;
    m.state = state;
    for_each_user(w, [&](Client* o) {
        if (o == c || world_can_see(*o, *c)) world_send(w, o, MSG_SRECPUB, &m);
    });
}

void setting(World* w, Client* c, const MsgCSet& m) {
    switch (m.kind) {
    case 0:
    case 1:
    case 2:
        set_visibility(w, c, m.kind);
        break;
    // Kinds 3 to 5 choose the state for runs finished from now on, since finish_run reads pubrecs
    // when it stores a run. Replays already stored are changed one at a time by kinds 8 to 10.
    case 3:
        c->pubrecs = REPLAY_PUBLIC;
        break;
    case 4:
        c->pubrecs = REPLAY_PRIVATE;
        break;
    case 5:
        c->pubrecs = REPLAY_PUBLIC_TO_VISIBLE;
        break;
    case 6: {
        StoreUser u;
        // The range is checked before the cast to 32 bits. Without it 4294967297 would become 1
        // and fetch someone else's entry.
        if (m.value < 1 || m.value > INT32_MAX ||
            w->store->ops->user_by_id(w->store->db, static_cast<int32_t>(m.value), &u) > 0)
            break;
        MsgSKuski k{};
        k.kuski_id = u.id;
        k.shirt_crc = 0;
        copy_bounded(k.name, u.name);
        world_send(w, c, MSG_SKUSKI, &k);
        break;
    }
    case 7:
        battle_control(w, c, m.value);
        break;
    case 8:
    case 9:
    case 10:
        // Kinds 8, 9 and 10 become the states 0, 1 and 2, so the states must keep these values for
        // the subtraction to hold.
        set_replay_public(w, c, m.value, static_cast<uint8_t>(m.kind - 8));
        break;
    default:
        break;
    }
}

void chat(World* w, Client* c, const MsgCChat& m) {
    if (std::strcmp(m.channel, "rcon") == 0) {
        rcon_command(w, c, m.text);
        return;
    }
    // Tested before the rate limit, so lines refused by a mute use up none of the player's chat
    // allowance.
    if (w->now_ms < c->muted_until_ms) {
        world_notice(w, c, "server", true, "You are muted");
        return;
    }
    if (!rate_take(&c->chat, w->now_ms)) {
        world_notice(w, c, "server", true, "Slow down: chat is limited to one line a second");
        return;
    }
    MsgSChat out{};
    copy_bounded(out.sender, c->account.name);
    copy_bounded(out.text, m.text);
    if (std::strcmp(m.channel, "#main") == 0) {
        copy_bounded(out.channel, "#main");
        for_each_user(w, [&](Client* o) {
            if (o == c) world_send(w, o, MSG_SCHAT, &out);
            else world_send_later(w, o, MSG_SCHAT, &out);
        });
        return;
    }
    // Any other channel names a player: a private line to them, echoed.
    Client* to = world_find_user(w, m.channel);
    // A player the sender may not see gets the same answer as a name nobody has, so a private line
    // cannot be used to find out that a hidden player is online.
    if (!to || !world_can_see(*c, *to)) {
        world_notice(w, c, "server", true, "No player or channel \"%s\"", m.channel);
        return;
    }
    // Takes the account's own spelling, since the lookup ignores case and the sender may have
    // typed the name differently.
    copy_bounded(out.channel, to->account.name);
    world_send(w, to, MSG_SCHAT, &out);
    if (to != c) world_send(w, c, MSG_SCHAT, &out);
}

}  // namespace

bool world_can_see(const Client& viewer, const Client& subject) {
    // The subject's setting decides, except that admins see everyone and each player sees
    // themselves.
    if (&viewer == &subject || viewer.account.admin) return true;
    switch (subject.visibility) {
    case VISIBLE_TEAM:
        // Team id 0 means no team. Without the first test, two players without a team would count
        // as teammates.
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
    // Seeds above 127 cannot travel in an input block.
    std::random_device rd;
    w->seed = static_cast<uint8_t>(rd() & 0x7F);
    return ERR_OK;
}

void world_stop(World* w) {
    w->dirty.clear();
    for (auto& c : w->clients) {
        netbuf_free(&c->buf);
        if (c->fd >= 0) close(c->fd);
    }
    w->clients.clear();
}

Client* world_add_client(World* w, int fd, const char* address) {
    auto c = std::make_unique<Client>();
    // On failure the result is null and the descriptor has not been stored, so closing it is left
    // to the caller. On success the client owns it, world_stop closes it, and the returned pointer
    // is only borrowed from w->clients.
    if (netbuf_init(&c->buf, NET_TO_CLIENT) > 0) return nullptr;
    c->fd = fd;
    // The serial identifies the connection to the password worker, whose answer may come after the
    // client has gone.
    c->serial = w->next_serial++;
    c->connected_ms = w->now_ms;
    c->address = address;
    Client* raw = c.get();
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
    // The length counts the body without the header and goes low byte first: 300 is sent as 44, 1.
    frame[0] = static_cast<uint8_t>(n & 0xFF);
    frame[1] = static_cast<uint8_t>(n >> 8);
    frame[2] = code;
    if (client_pending(*c) + NET_FRAME_HEADER + n > CLIENT_SEND_LIMIT) {
        log_warning("%s (%s): not reading, dropped", c->id ? c->account.name : "-", c->address.c_str());
        ++w->stats.dropped_slow;
        // Marked dead before the others are told. Telling them can drop another client in turn,
        // and nothing more must be queued for this one while that happens.
        c->dead = true;
        world_client_gone(w, c);
        return false;
    }
    // Once everything has been sent the buffer starts again from the front; otherwise the sent
    // bytes would pile up for as long as the connection lasts.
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
    // The message goes into the same buffer that world_send uses, so the order of messages holds
    // whichever of the two is called. Only the list differs, and a client already on the dirty
    // list needs no second entry.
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
    // Text too long for the field is cut and still terminated. Names and other outside text must
    // be passed as arguments, never as the format.
    std::vsnprintf(m.text, sizeof m.text, format, args);
    va_end(args);
    world_send(w, c, MSG_SCHAT, &m);
}

void world_kick(World* w, Client* c, const char* why) {
    world_notice(w, c, "server", true, "%s", why);
    world_client_gone(w, c);
    // Closing and not dead: queue_message refuses a dead client, while a closing one keeps its
    // queued notice. world_receive ignores whatever it sends from now on.
    c->closing = true;
}

void world_client_gone(World* w, Client* c) {
    // A second call does nothing, so the paths that end a connection need not know whether another
    // has already reported it. The id is cleared last, after which free_user_id can give it out
    // again.
    if (!c->id) return;
    uint16_t id = c->id;
    log_info("%s (user %u) left", c->account.name, id);
    for_each_user(w, [&](Client* o) {
        if (o != c && world_can_see(*o, *c)) send_userdel(w, o, id);
    });
    w->users[id] = nullptr;
    c->id = 0;
}

void world_receive(World* w, Client* c, uint8_t code, const NetMessage& m) {
    if (c->closing || c->dead) return;
    if (code == MSG_CLOGIN) {
        login(w, c, m.clogin);
        return;
    }
    if (!c->id) return;  // nothing else before a login
    switch (code) {
    case MSG_CCHAT:
        chat(w, c, m.cchat);
        break;
    case MSG_CJOIN:
        join(w, c, m.cjoin);
        break;
    case MSG_CBEG:
        begin_run(w, c, m.cbeg);
        break;
    case MSG_CFIN:
        finish_run(w, c, m.cfin);
        break;
    case MSG_CINP:
        run_inputs(w, c, m.cinp);
        break;
    case MSG_CSET:
        setting(w, c, m.cset);
        break;
    case MSG_CBTL:
        battle_request(w, c, m.cbtl);
        break;
    case MSG_XREQ:
        transfer_request(w, c, m.xreq);
        break;
    case MSG_XBEG:
    case MSG_XDATA:
    case MSG_XFAIL:
    case MSG_XABORT:
        transfer_receive(w, c, code, m);
        break;
    default:
        break;
    }
}

void world_password_results(World* w) {
    if (!w->passwords) return;
    for (PasswordJob& job : password_worker_results(w->passwords)) {
        for (auto& c : w->clients) {
            // An answer is matched by serial and not by pointer. If no connection with that serial
            // is still waiting, the answer is dropped.
            if (c->serial != job.serial || !c->login_pending) continue;
            c->login_pending = false;
            if (!c->dead) login_checked(w, c.get(), job);
            std::memset(job.account.password, 0, sizeof job.account.password);
            // Takes up the frames held back during the check. login_pending must be cleared first,
            // or this would return at once and they would stay in the buffer.
            world_take_frames(w, c.get());
            break;
        }
    }
}

void world_take_frames(World* w, Client* c) {
    for (;;) {
        // Tested again for each frame, because the message just handled may have dropped the
        // client or started a password check.
        if (c->dead || c->login_pending) return;
        NetMessage m;
        uint8_t code = 0;
        ErrorCode e = netbuf_take(&c->buf, &code, &m);
        if (e == ERR_WOULD_BLOCK) return;
        if (e > 0) {
            log_warning("%s (%s): protocol error %d in a message of code %u, dropped",
                        c->id ? c->account.name : "-", c->address.c_str(), e, code);
            ++w->stats.dropped_protocol;
            world_client_gone(w, c);
            c->dead = true;
            return;
        }
        world_receive(w, c, code, m);
    }
}

bool world_background(World* w, int64_t budget_us) {
    // A slice is a block, at most 256 steps: long enough that the clock is
    // read rarely, short enough that the budget holds.
    constexpr int64_t kSliceSteps = 256;
    int64_t until = monotonic_us() + budget_us;
    // The live runs in turn, a slice each, from where the last call stopped.
    size_t n = w->clients.size();
    size_t idle = 0;
    // Ends after n clients in a row with nothing to do; one slice of work sets the count back to
    // 0. With three clients and one busy, the busy one gets every third turn until it has caught
    // up. simulate_next outlives the call, so a small budget does not favor the first clients.
    while (n && idle < n) {
        size_t i = w->simulate_next++ % n;
        Client* c = w->clients[i].get();
        if (c->dead || !c->run.active || !live_run_behind(c->run)) {
            ++idle;
            continue;
        }
        idle = 0;
        simulate(w, c, kSliceSteps);
        // The clock is read after a slice, so even a budget of 0 makes some progress. True means
        // the time ran out and work may be left; false means no run was behind.
        if (monotonic_us() >= until) return true;
    }
    return false;
}

void world_tick(World* w) {
    battle_tick(w);
    // Connections that never log in hold a slot and buffers: not for long.
    for (auto& c : w->clients)
        if (!c->id && !c->login_pending && !c->closing && !c->dead &&
            w->now_ms - c->connected_ms > w->options.login_timeout_ms) {
            log_info("%s: no login in time, closed", c->address.c_str());
            c->closing = true;
        }
    for (auto& c : w->clients)
        if (!c->dead && !c->downloads.empty()) transfer_pump(w, c.get());
}

void world_announce_shutdown(World* w) {
    for_each_user(w, [&](Client* o) { world_notice(w, o, "server", false, "The server is shutting down"); });
}
