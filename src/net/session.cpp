// Session lifecycle, the forwarding of local game events and the handlers of
// the server messages.
#include "net/session.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "base/clock.h"
#include "base/console_out.h"
#include "base/format.h"
#include "base/log.h"
#include "base/strings.h"
#include "base/ui_queue.h"
#include "console/cvar_table.h"
#include "net/net.h"
#include "net/online_client.h"
#include "sim/dstate.h"
#include "sim/game.h"
#include "sim/game_eev.h"
#include "ui/panel_ids.h"

namespace {


// size is the whole buffer and must be at least 1: a 20-byte name keeps 19 characters, and the
// terminator is written in every case.
void copy_text(char* out, size_t size, const char* text) {
    size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

// The caller must also drop the pointers to this user held in players, the spy list and own_user,
// or they dangle.
void free_user(NetUser* user) {
    user->events.free();
    delete user;
}

// Only the counts go back to 0; old rows stay in memory beyond them. The finished list has a start
// index as well, which is reset with its count.
void clear_tables(OnlineClient* client) {
    for (TimeTable* t : {&client->session.best, &client->session.personal, &client->session.battle}) {
        t->count = 0;
        t->changed = true;
    }
    client->session.finished.first = client->session.finished.count = 0;
    client->session.finished.changed = true;
}

// ---- forwarding the local game events

// The order rules: which kinds may follow the last one sent.
bool allowed_after(int32_t kind, int32_t last) {
    // last is -1 after a reset. A run is a begin, any number of input blocks and an end, and a
    // join may come only between runs: -1, JOIN, BEGIN, INPUTS, INPUTS, END, BEGIN passes, while a
    // JOIN straight after BEGIN is refused. Kinds not listed are refused too.
    switch (kind) {
        case EEV_JOIN:
        case EEV_BEGIN: return last == -1 || last == EEV_JOIN || last == EEV_END;
        case EEV_END: return last == EEV_BEGIN || last == EEV_INPUTS;
        case EEV_INPUTS: return last == EEV_BEGIN || last == EEV_INPUTS;
        default: return false;
    }
}

// Sends one event's message; false when the send failed (the connection has
// then been dropped).
bool forward(OnlineClient* client, const EevEvent& e) {
    Session& s = client->session;
    // An event out of order is skipped, not treated as a failure: true lets the queue go on, and
    // last_sent stays as it was. A stray end or input block, such as INPUTS while last_sent is -1,
    // is dropped without a log line.
    if (!allowed_after(e.type, s.last_sent)) {
        if (e.type == EEV_JOIN) log_error("_join() seq, last = %d", s.last_sent);
        if (e.type == EEV_BEGIN) log_error("_beg() seq, last = %d", s.last_sent);
        return true;
    }
    ErrorCode r = ERR_OK;
    switch (e.type) {
        case EEV_JOIN: {
            MsgCJoin m{};
            copy_text(m.level, sizeof m.level, e.join.name);
            m.identity = static_cast<int32_t>(e.join.identity);
            r = net_send(client, MSG_CJOIN, &m);
            if (r <= 0) {
                // The best and personal times and the spied players belong to the level just left.
                // level_confirmed stays false until on_sjoin sees the own join for the loaded
                // level, which keeps late times of the old level out of the emptied tables.
                s.best.count = s.personal.count = 0;
                s.best.changed = s.personal.changed = true;
                while (s.spy.size()) spy_list_remove(client, s.spy[0]);
                s.level_confirmed = false;
            }
            break;
        }
        case EEV_BEGIN: {
            MsgCBeg m{};
            m.flags = e.battle ? 1 : 0;
            r = net_send(client, MSG_CBEG, &m);
            break;
        }
        case EEV_END: {
            MsgCFin m{};
            // Only the low two bits are sent, so the server sees 0 to 3; session_queue_run_end
            // masks the same way.
            m.end_state = static_cast<uint8_t>(e.end_state & 3);
            r = net_send(client, MSG_CFIN, &m);
            break;
        }
        case EEV_INPUTS: {
            MsgCInp m;
            const int64_t size = e.inputs.size;
            // Checked before the cast to 16 bits, where 65537 would turn into 1. A block that does
            // not fit its 2048 bytes is skipped and the connection kept.
            if (size < 0 || size > static_cast<int64_t>(NET_INPUT_BLOB)) return true;
            m.block.size = static_cast<uint16_t>(size);
            std::memcpy(m.block.bytes, e.inputs.bytes, static_cast<size_t>(size));
            r = net_send(client, MSG_CINP, &m);
            break;
        }
    }
    if (r > 0) return false;
    // Reached only when the message was accepted, so last_sent records what the server was told,
    // not what the game did.
    s.last_sent = e.type;
    return true;
}

// ---- server messages

NetUser* user_of(OnlineClient* client, uint16_t id) { return session_find_user(client, id); }

// The limit keeps a user's queue from growing without end when its events are not consumed. False
// means the event was lost; on_sinp needs to know.
bool queue_event(NetUser* user, const UserEvent& event) {
    if (user->events.size() >= NET_MAX_USER_EVENTS || user->events.push(event) > 0) {
        log_error("memory");
        return false;
    }
    return true;
}

UserEvent* new_event(const OnlineClient* client, int32_t kind) {
    // One scratch event: UserEvent is large, and handlers run one at a time.
    static UserEvent event;
    // Handlers set only the fields of their kind, so the full reset keeps values of the previous
    // message out. The returned pointer is good until the next call, which overwrites the same
    // event.
    event = UserEvent{};
    event.kind = kind;
    event.arrival = online_now(client).raw;
    return &event;
}

// Updates the user with this id or makes a new one, then checks in both cases whether it is the
// own player. A new user enters players only once its event queue exists, and is freed again if
// the push fails.
void on_suser(OnlineClient* client, uint8_t, const NetMessage& m) {
    const MsgSUser& u = m.suser;
    Session& s = client->session;
    NetUser* user = user_of(client, u.user_id);
    if (user) {
        // The server renamed or updated a connection it already announced.
        const bool renamed = std::strcmp(user->name, u.name) != 0;
        // The user leaves the spy list while the old name is still in place and rejoins under the
        // new one below, provided its run is active.
        if (renamed) spy_list_remove(client, user);
        copy_text(user->name, sizeof user->name, u.name);
        copy_text(user->team, sizeof user->team, u.team);
        user->kuski_id = u.kuski_id;
        user->shirt_crc = u.shirt_crc;
        if (renamed && user->sim.active) spy_list_add(client, user);
    } else {
        // A user beyond the limit is never stored, so later messages with that id find no user and
        // are ignored by their handlers.
        if (s.players.size() >= NET_MAX_USERS) {
            log_error("failed to add user");
            return;
        }
        user = new (std::nothrow) NetUser;
        // One branch serves both failures, since deleting a null pointer does nothing.
        if (!user || user->events.init(4) > 0) {
            delete user;
            log_error("failed to add user");
            return;
        }
        user->id = u.user_id;
        user->sim.id = u.user_id;
        user->kuski_id = u.kuski_id;
        user->shirt_crc = u.shirt_crc;
        copy_text(user->name, sizeof user->name, u.name);
        copy_text(user->team, sizeof user->team, u.team);
        if (s.players.push(user) > 0) {
            free_user(user);
            log_error("failed to add user");
            return;
        }
    }
    // The message does not mark the own player, who is recognised by the login name, ignoring
    // case. This is where the session and the game learn the own kuski id, which is 0 after the
    // login. An empty own_name matches no one.
    if (s.own_name[0] && compare_nocase(user->name, s.own_name) == 0) {
        s.own_user = user;
        s.own_kuski_id = user->kuski_id;
        if (client->game) game_set_kuski_id(client->game, user->kuski_id);
    }
    if (client->session_hooks.user_seen) client->session_hooks.user_seen(client, *user);
    session_refresh_players(client);
}

// The spy list, players and own_user may all point at this user, so each lets go before free_user.
// The loop must end after the removal, because the list has shifted under its index. An unknown id
// changes nothing.
void on_suserdel(OnlineClient* client, uint8_t, const NetMessage& m) {
    Session& s = client->session;
    for (uint64_t i = 0; i < s.players.size(); ++i) {
        NetUser* user = s.players[i];
        if (user->id != m.suserdel.user_id) continue;
        spy_list_remove(client, user);
        s.players.remove(i);
        if (s.own_user == user) {
            s.own_user = nullptr;
        }
        free_user(user);
        session_refresh_players(client);
        return;
    }
}

void on_schat(OnlineClient* client, uint8_t, const NetMessage& m) { session_route_chat(client, m.schat); }

void on_sseed(OnlineClient* client, uint8_t, const NetMessage& m) {
    if (client->game) game_set_seed(client->game, m.sseed.seed);
}

bool local_level_is(const OnlineClient* client, const LevelRef& ref) {
    const Game* g = client->game;
    return g && g->level_loaded && level_ref_equal(g->level_ref, ref);
}

void on_sjoin(OnlineClient* client, uint8_t, const NetMessage& m) {
    NetUser* user = user_of(client, m.sjoin.user_id);
    if (!user) return;
    // The identity travels as a signed number; the cast keeps all 32 bits, so -1 on the wire
    // becomes 4294967295.
    LevelRef ref = level_ref_make(m.sjoin.level, static_cast<uint32_t>(m.sjoin.identity));
    // The own join takes effect at once, without an event. If the player has meanwhile loaded
    // another level, the references differ and level_confirmed stays false until the join for that
    // level comes back.
    if (user == client->session.own_user) {
        user->level = ref;
        client->session.level_confirmed = local_level_is(client, ref);
        session_refresh_players(client);
        return;
    }
    // Another player's level change is queued, so it keeps its place among the begins, inputs and
    // ends that arrived for that user.
    UserEvent* e = new_event(client, SPY_EVENT_LEVEL);
    e->level = ref;
    queue_event(user, *e);
}

void on_sbeg(OnlineClient* client, uint8_t, const NetMessage& m) {
    NetUser* user = user_of(client, m.sbeg.user_id);
    if (!user) return;
    UserEvent* e = new_event(client, SPY_EVENT_BEGIN);
    e->flags = m.sbeg.flags;
    queue_event(user, *e);
}

void on_sfin(OnlineClient* client, uint8_t, const NetMessage& m) {
    NetUser* user = user_of(client, m.sfin.user_id);
    if (!user) return;
    UserEvent* e = new_event(client, SPY_EVENT_END);
    // The field depends on the kind: an end state here, the start flags for SPY_EVENT_BEGIN and
    // SPY_EVENT_DSTATE.
    e->flags = m.sfin.end_state;
    queue_event(user, *e);
}

void on_sdstate(OnlineClient* client, uint8_t, const NetMessage& m) {
    NetUser* user = user_of(client, m.sdstate.user_id);
    if (!user) return;
    // dstate_read is given a pointer without a length, so a snapshot of any other size has to be
    // stopped here.
    if (m.sdstate.dstate.size != DSTATE_SIZE) {
        log_error("failed to decode dstate");
        return;
    }
    UserEvent* e = new_event(client, SPY_EVENT_DSTATE);
    dstate_read(&e->state, m.sdstate.dstate.bytes);
    e->flags = m.sdstate.flags;
    e->prev_input = m.sdstate.prev_input;
    queue_event(user, *e);
}

void on_sinp(OnlineClient* client, uint8_t, const NetMessage& m) {
    NetUser* user = user_of(client, m.sinp.user_id);
    if (!user) return;
    UserEvent* e = new_event(client, SPY_EVENT_INPUTS);
    e->input_size = m.sinp.block.size;
    // The decoder lets through up to NET_INPUT_BLOB (2048) bytes, so the event's input buffer must
    // hold at least that many.
    std::memcpy(e->inputs, m.sinp.block.bytes, m.sinp.block.size);
    // Counted only when the block was really queued, or buffered_frames would run ahead of the
    // queue. Each block adds the same number of frames, whatever its size in bytes.
    if (queue_event(user, *e)) user->buffered_frames += INPUT_BLOCK_FRAMES;
}

void on_stime(OnlineClient* client, uint8_t, const NetMessage& m) {
    Session& s = client->session;
    TimeRecord t = m.stime;
    // Types 0 and 1 are times of the current level and are dropped until the join is confirmed.
    // Types 2 and 3 are taken at any time. The switch works on a copy because types 1 and 2
    // rewrite a field.
    switch (t.type) {
        case 0:
            if (s.level_confirmed) time_table_add(&s.best, t);
            break;
        case 1:
            if (s.level_confirmed) {
                copy_text(t.name, sizeof t.name, s.own_name);
                time_table_add(&s.personal, t);
            }
            break;
        case 2:
            // The date of a finished time is replaced by this machine's clock on arrival.
            t.date = static_cast<int32_t>(timestamp_now());
            finished_times_add(&s.finished, t);
            break;
        case 3: time_table_add(&s.battle, t); break;
        default: log_error("unhandled stime_t type"); break;
    }
}

void on_sapples(OnlineClient* client, uint8_t, const NetMessage& m) {
    NetUser* user = user_of(client, m.sapples.user_id);
    if (!user) return;
    // Replaces the whole bitmap at once, without going through the event queue. The length is that
    // of the destination, which must not exceed the message's 32 bytes.
    std::memcpy(user->sim.battle_apples, m.sapples.bitmap, sizeof user->sim.battle_apples);
}

void on_srecpub(OnlineClient* client, uint8_t, const NetMessage& m) { session_mark_replay_public(client, m.srecpub.replay_id, m.srecpub.state); }

// Battles and file transfers are valid messages whose handling comes with
// those features; until then they are taken and ignored.
void ignore(OnlineClient*, uint8_t, const NetMessage&) {}

}  // namespace


// When a step fails, the goto enters the labels at the point that undoes the steps before it, in
// reverse order: a failed battle_queue.init frees chat, eev, spy and players. A list added here
// needs its own label and a line in online_lists_free.
ErrorCode online_lists_init(OnlineClient* client) {
    Session& s = client->session;
    if (s.lists_ready) return ERR_OK;
    ErrorCode r = s.players.init(16);
    if (r > 0) return r;
    if ((r = s.spy.init(16)) > 0) goto free_players;
    if ((r = eev_create(&s.eev)) > 0) goto free_spy;
    if ((r = message_log_init(&s.chat, MESSAGE_LOG_CHAT)) > 0) goto free_eev;
    if ((r = s.battle_queue.init(8)) > 0) goto free_chat;
    s.best.one_per_kuski = true;
    s.battle.one_per_kuski = true;
    s.personal.one_per_kuski = false;
    // Must come before session_clear, which returns at once while this is false.
    s.lists_ready = true;
    session_clear(client);
    return ERR_OK;
free_chat:
    message_log_free(&s.chat);
free_eev:
    eev_destroy(&s.eev);
free_spy:
    s.spy.free();
free_players:
    s.players.free();
    return r;
}

void online_lists_free(OnlineClient* client) {
    Session& s = client->session;
    if (!s.lists_ready) return;
    // Has to run while lists_ready is still true: it deletes the NetUser objects, to which players
    // holds only pointers.
    session_clear(client);
    s.battle_queue.free();
    message_log_free(&s.chat);
    eev_destroy(&s.eev);
    s.spy.free();
    s.players.free();
    s.lists_ready = false;
}

// Brings the session to its empty state but keeps the lists usable. The spy list is emptied first
// because it points at the users deleted next, and the cleared hook runs when those users are
// already gone. With last_sent at -1, only a join or a begin can be sent next.
void session_clear(OnlineClient* client) {
    Session& s = client->session;
    if (!s.lists_ready) return;
    s.spy.clear();
    s.spy_cursor = -1;
    for (uint64_t i = 0; i < s.players.size(); ++i) free_user(s.players[i]);
    s.players.clear();
    s.own_user = nullptr;
    clear_tables(client);
    eev_clear(&s.eev);
    s.battle_queue.clear();
    if (client->session_hooks.cleared) client->session_hooks.cleared(client);
    s.last_sent = -1;
    s.level_confirmed = false;
    session_refresh_players(client);
}

// The cvar's values 0, 1, 2 are the kinds' order.
uint8_t cset_kind_hidden(int hidden) {
    if (hidden < 0 || hidden > 2) return CSET_VISIBLE;
    // 1 gives CSET_TEAM_ONLY and 2 gives CSET_HIDDEN, so this rests on those kinds staying 0, 1
    // and 2.
    return static_cast<uint8_t>(CSET_VISIBLE + hidden);
}

uint8_t cset_kind_pubrecs(int pubrecs) {
    // Here the cvar's order is not that of the kinds: 0 is private (4), 1 is public (3) and 2 is
    // visible (5), so adding an offset would mix them up.
    switch (pubrecs) {
        case 0: return CSET_REPLAYS_PRIVATE;
        case 2: return CSET_REPLAYS_VISIBLE;
        default: return CSET_REPLAYS_PUBLIC;
    }
}

ErrorCode session_send_setting(OnlineClient* client, uint8_t kind, int64_t value) {
    MsgCSet m{};
    m.kind = kind;
    m.value = value;
    return net_send(client, MSG_CSET, &m);
}

// The code decides which member of the NetMessage union is filled, so a handler must be registered
// only for the code whose member it reads.
void session_register_handlers(OnlineClient* client) {
    net_set_handler(client, MSG_SUSER, on_suser);
    net_set_handler(client, MSG_SUSERDEL, on_suserdel);
    net_set_handler(client, MSG_SCHAT, on_schat);
    net_set_handler(client, MSG_SSEED, on_sseed);
    net_set_handler(client, MSG_SJOIN, on_sjoin);
    net_set_handler(client, MSG_SBEG, on_sbeg);
    net_set_handler(client, MSG_SFIN, on_sfin);
    net_set_handler(client, MSG_SDSTATE, on_sdstate);
    net_set_handler(client, MSG_SINP, on_sinp);
    net_set_handler(client, MSG_STIME, on_stime);
    net_set_handler(client, MSG_SAPPLES, on_sapples);
    net_set_handler(client, MSG_SRECPUB, on_srecpub);
    constexpr uint8_t later[] = {MSG_SKUSKI, MSG_SBTLBEG, MSG_SBTLEND, MSG_SBTL,  MSG_SQUEUE,
                                 MSG_XREQ,   MSG_XBEG,    MSG_XDATA,   MSG_XFAIL, MSG_XABORT};
    for (uint8_t code : later) net_set_handler(client, code, ignore);
}

void session_start(OnlineClient* client) {
    Session& s = client->session;
    const CvarValues* cv = net_cvars(client);
    MsgCLogin login{};
    if (cv) {
        copy_text(login.user, sizeof login.user, cv->name);
        copy_text(login.pwdhash, sizeof login.pwdhash, cv->pwdhash);
    }
    login.version = NET_PROTOCOL_VERSION;
    // Nothing in the session is touched unless the login was accepted, and forwarding is then not
    // switched on.
    if (net_send(client, MSG_CLOGIN, &login) > 0) return;
    session_clear(client);
    // Taken from the login record, so own_name is cut exactly like the name sent, and on_suser can
    // compare it with the announced one.
    copy_text(s.own_name, sizeof s.own_name, login.user);
    s.own_kuski_id = 0;
    s.forwarding = true;
    // The game gets the event queue only after session_clear has emptied it, so this connection
    // starts without events of an earlier one.
    if (client->game) game_online_begin(client->game, &s.eev);
    if (session_send_setting(client, cset_kind_hidden(cv ? cv->hidden : 0), 0) > 0) return;
    session_send_setting(client, cset_kind_pubrecs(cv ? cv->pubrecs : 2), 0);
}

void session_forward_events(OnlineClient* client) {
    Session& s = client->session;
    if (!s.forwarding) return;
    EevEvent e;
    while (eev_pop(&s.eev, &e)) {
        // A failed send has dropped the connection, so the events behind it must not be tried.
        if (!forward(client, e)) return;
    }
}

// Forwarding goes off first, so session_forward_events sends nothing from here on. The own kuski
// id returns to 0 in both the session and the game; own_name is kept until the next login
// overwrites it.
void session_on_drop(OnlineClient* client) {
    Session& s = client->session;
    s.forwarding = false;
    session_clear(client);
    if (client->game) game_online_end(client->game);
    ui_post_request(WND_NET, UI_ANY, UI_REQ_SHOW_WINDOW, 0);
    s.own_user = nullptr;
    s.own_kuski_id = 0;
    if (client->game) game_set_kuski_id(client->game, 0);
}

// Does nothing when no run is on or when the server was not told of one. Setting last_sent to
// EEV_END makes allowed_after refuse an end event for the same run that comes later through the
// queue, so the server does not get the end twice.
ErrorCode session_queue_run_end(OnlineClient* client) {
    Session& s = client->session;
    if (!client->game || !client->game->playing) return ERR_OK;
    if (!allowed_after(EEV_END, s.last_sent)) return ERR_OK;
    // The inputs recorded since the last block have not been sent; the end
    // closes the run as far as the server has it.
    MsgCFin m{};
    m.end_state = static_cast<uint8_t>(bike_run_state(client->game->live) & 3);
    const ErrorCode r = net_queue(client, MSG_CFIN, &m);
    if (r <= 0) s.last_sent = EEV_END;
    return r;
}

void session_after_steps(OnlineClient* client, float frame_time) {
    Session& s = client->session;
    if (!s.lists_ready) return;
    if (client->game) {
        const Game& g = *client->game;
        // A load is seen once: the flag rising, or another level under it.
        const bool loaded = g.level_changed && (!s.seen_level_changed || !level_ref_equal(s.seen_level, g.level_ref));
        // Remembered for the next call: if the flag stays up over two calls on one level, loaded
        // is true and then false; with another level in the second call it is true both times.
        s.seen_level_changed = g.level_changed;
        s.seen_level = g.level_ref;
        if (g.level_loaded) {
            spy_update(session_spy_hooks(client), game_collision(client->game), frame_time, online_now(client).raw, loaded,
                       g.battle_level);
        }
        // The own run on an apple battle's level counts its apples in the
        // own user's bitmap, as the other players' runs count theirs.
        const bool battle_run = g.playing && g.battle_level && (g.run_options & BIKE_OPTION_NO_FLOWER);
        if (s.own_user && battle_run) {
            // OR keeps the apples of earlier runs: bits 0101 with a new 0010 give 0111. The game's
            // apple_bits must be at least as long as battle_apples.
            for (size_t i = 0; i < sizeof s.own_user->sim.battle_apples; ++i)
                s.own_user->sim.battle_apples[i] |= g.live.apple_bits[i];
        }
    }
    session_refresh_changed_tables(client);
}
