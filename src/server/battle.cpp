/*
 * Runs one battle at a time on this server and keeps the others waiting in a queue. A request goes
 * through start or joins the queue; results reorder the standings, and the clock, a first finish,
 * a control command or news from the cluster leads to end, which itself starts the next queued
 * battle. The state lives in w->battles, whose current entry is reused in place, so a reference to
 * it may already show the next battle when end returns. Battles begun by another server fill that
 * entry without passing through start, so they are not announced to the cluster again.
 */
#include "server/battle.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "base/strings.h"
#include "server/cluster_news.h"
#include "server/times.h"
#include "server/transfers.h"
#include "server/world.h"
#include "sim/level_names.h"

namespace {

const char* type_name(uint8_t type) {
    switch (type) {
    case BATTLE_NORMAL:
        return "battle";
    case BATTLE_FIRST_FINISH:
        return "first finish battle";
    case BATTLE_APPLE:
        return "apple battle";
    default:
        return "battle";
    }
}

// Rounds up, so a battle with 1 ms left still shows 1 second and 0 appears when the time is really
// up. A battle past its end gives 0 instead of a wrapped unsigned value.
uint16_t seconds_left(const World& w, const Battle& b) {
    int64_t left = (b.end_ms - w.now_ms + 999) / 1000;
    return static_cast<uint16_t>(std::clamp<int64_t>(left, 0, 65535));
}

// Reaches logged-in players: id is 0 before login, and dead connections are about to close.
template <typename F>
void for_each_user(World* w, F f) {
    for (auto& c : w->clients)
        if (c->id && !c->dead) f(c.get());
}

void send_begin(World* w, Client* to, const Battle& b) {
    MsgSBtlBeg m{};
    m.battle_id = b.id;
    m.starter_kuski_id = b.starter_kuski;
    // One byte less than the field's size is copied into a zeroed message, so the name stays
    // terminated.
    std::memcpy(m.level, b.level.name, NET_LEVEL_NAME - 1);
    m.identity = static_cast<int32_t>(b.level.identity);
    copy_bounded(m.starter, b.starter);
    m.type = b.type;
    m.minutes = b.minutes;
    m.flags = b.flags;
    m.seconds_left = seconds_left(*w, b);
    world_send(w, to, MSG_SBTLBEG, &m);
}

void send_standing(World* w, Client* to, const StoreTime& t) {
    MsgSTime m{};
    m.type = TIME_BATTLE;
    m.replay_id = t.run.replay_id;
    m.kuski_id = t.run.kuski;
    m.team_id = t.team_id;
    m.battle_id = t.run.battle;
    copy_bounded(m.name, t.name);
    std::memcpy(m.level, t.run.level.name, NET_LEVEL_NAME - 1);
    m.identity = static_cast<int32_t>(t.run.level.identity);
    m.time = t.run.time;
    m.date = t.run.date;
    // The marker depends on the receiver, so this message is built afresh for each one instead of
    // being shared.
    if (to->account.id == t.run.kuski) m.flags |= TIME_FLAG_MARKER;
    if (t.run.public_state == REPLAY_PUBLIC) m.flags |= TIME_FLAG_PUBLIC;
    if (t.run.public_state == REPLAY_PUBLIC_TO_VISIBLE) m.flags |= TIME_FLAG_PUBLIC_TO_VISIBLE;
    world_send(w, to, MSG_STIME, &m);
}

// The client tells entries apart by entry_id; type 255 takes the place of the battle type to say
// that the entry has left the queue.
void send_queue_entry(World* w, Client* to, const Battle& b, bool removed) {
    MsgSQueue m{};
    m.entry_id = b.entry_id;
    copy_bounded(m.name, b.starter);
    m.type = removed ? 255 : b.type;
    m.minutes = b.minutes;
    m.flags = b.flags;
    world_send(w, to, MSG_SQUEUE, &m);
}

// The battle as the other servers of a cluster hear of it.
ClusterBattle news_of(const World& w, const Battle& b, bool aborted) {
    ClusterBattle out;
    out.id = b.id;
    out.starter_kuski = b.starter_kuski;
    copy_bounded(out.starter, b.starter);
    out.level = b.level;
    out.type = b.type;
    out.minutes = b.minutes;
    out.flags = b.flags;
    // 3600 seconds is the length of the longest battle allowed, BATTLE_MAX_MINUTES.
    out.seconds_left = std::min<uint16_t>(seconds_left(w, b), 3600);
    out.aborted = aborted;
    return out;
}

// Makes b the current battle, replacing what was there, so callers check that none is running
// first. The battle is taken by value because it is stamped with its id and times before being
// stored.
void start(World* w, Battle b) {
    BattleState& s = w->battles;
    b.running = true;
    // In a cluster the id is unique among the servers (their runs share one database).
    b.id = w->cluster ? cluster_battle_id() : s.next_id++;
    // Marks the battle as this server's own. battle_result and battle_tick look at it to decide
    // whether the cluster hears of the end.
    b.remote = 0;
    b.start_ms = w->now_ms;
    b.end_ms = w->now_ms + int64_t{b.minutes} * 60000;
    b.sync_ms = w->now_ms + BATTLE_SYNC_MS;
    b.standings.clear();
    s.current = b;
    log_info("%d min %s %d by %s on \"%s\" begins", b.minutes, type_name(b.type), b.id, b.starter, b.level.name);
    for_each_user(w, [&](Client* o) { send_begin(w, o, s.current); });
    if (w->cluster) cluster_tell_battle(w->cluster, CLUSTER_BATTLE_BEGIN, news_of(*w, s.current, false));
}

// tell: the other servers of a cluster hear of it (not when they told us).
void end(World* w, bool aborted, bool tell) {
    Battle& b = w->battles.current;
    if (!b.running) return;
    b.running = false;
    // Sent before the queue is looked at, because start overwrites the entry that b refers to.
    if (tell && w->cluster) cluster_tell_battle(w->cluster, CLUSTER_BATTLE_END, news_of(*w, b, aborted));
    MsgSBtlEnd m{};
    m.battle_id = b.id;
    m.aborted = aborted ? 1 : 0;
    for_each_user(w, [&](Client* o) { world_send(w, o, MSG_SBTLEND, &m); });
    if (aborted)
        log_info("battle %d aborted", b.id);
    else if (b.standings.empty())
        log_info("battle %d over without results", b.id);
    else
        log_info("battle %d over: %s wins (replay %lld)", b.id, b.standings[0].name,
                 static_cast<long long>(b.standings[0].run.replay_id));
    if (w->battles.queue.empty()) return;
    // Copied out before pop_front destroys it. Players are told that the entry left the queue
    // before they hear of the battle's start.
    Battle next = w->battles.queue.front();
    w->battles.queue.pop_front();
    for_each_user(w, [&](Client* o) { send_queue_entry(w, o, next, true); });
    start(w, next);
}

bool may_control(const Client& c, const Battle& b) { return c.account.admin || c.account.id == b.starter_kuski; }

}  // namespace

void battle_request(World* w, Client* c, const MsgCBtl& m) {
    Battle b;
    b.level = level_ref_make("", static_cast<uint32_t>(m.identity));
    std::memcpy(b.level.name, m.level, LEVEL_NAME_SIZE - 1);
    if (!level_name_allowed(b.level.name)) {
        world_notice(w, c, "server", true, "Battles need a level of your own");
        return;
    }
    if (level_is_internal(b.level)) {
        world_notice(w, c, "server", true, "Can't start battle in internal levels");
        return;
    }
    if (m.minutes < 1 || m.minutes > BATTLE_MAX_MINUTES || m.type > BATTLE_APPLE) {
        world_notice(w, c, "server", true, "Battles last 1 to %d minutes", BATTLE_MAX_MINUTES);
        return;
    }
    const ServerLevel* level = nullptr;
    ErrorCode e = level_store_get(&w->levels, b.level, &level);
    // Handled apart from the other errors, as a missing level can still be fetched. One request is
    // remembered per client, so a later one replaces it.
    if (e == ERR_NOT_FOUND) {
        // Asked from the player; the battle follows when the level is here.
        c->pending_battle = m;
        c->has_pending_battle = true;
        transfer_ask_level(w, c, b.level, 3);
        return;
    }
    if (e > 0) {
        world_notice(w, c, "server", true, "The server cannot read that level");
        return;
    }
    b.starter_kuski = c->account.id;
    copy_bounded(b.starter, c->account.name);
    b.type = m.type;
    b.minutes = m.minutes;
    b.flags = m.flags;
    BattleState& s = w->battles;
    // The queue comes into play while a battle runs, including one begun by another server.
    if (!s.current.running) {
        start(w, b);
        return;
    }
    size_t mine = 0;
    for (const Battle& q : s.queue) mine += q.starter_kuski == c->account.id;
    // The limits count waiting battles, not the running one: a kuski whose battle is running may
    // have two more in the queue.
    if (s.queue.size() >= BATTLE_QUEUE_LIMIT || mine >= BATTLE_QUEUE_PER_KUSKI) {
        world_notice(w, c, "server", true, "The battle queue is full");
        return;
    }
    b.entry_id = s.next_entry++;
    s.queue.push_back(b);
    for_each_user(w, [&](Client* o) { send_queue_entry(w, o, s.queue.back(), false); });
    // The size already includes the new entry, which makes up for the running battle: the first in
    // the queue has 1 before it, the running one.
    world_notice(w, c, "server", false, "Your battle is queued (%zu before it)", s.queue.size());
}

// Takes up the request that battle_request put aside, if the level that arrived is the one it
// named; other levels leave it waiting.
void battle_level_arrived(World* w, Client* c, const LevelRef& ref) {
    if (!c->has_pending_battle) return;
    LevelRef want = level_ref_make("", static_cast<uint32_t>(c->pending_battle.identity));
    std::memcpy(want.name, c->pending_battle.level, LEVEL_NAME_SIZE - 1);
    if (!level_ref_equal(want, ref)) return;
    // Cleared first, because battle_request runs its checks again and sets the flag anew if the
    // level still cannot be found.
    c->has_pending_battle = false;
    battle_request(w, c, c->pending_battle);
}

void battle_control(World* w, Client* c, int64_t value) {
    BattleState& s = w->battles;
    if (value == 2) {
        // The asker's last queued battle; for an admin without one, the
        // first in the queue.
        auto it = std::find_if(s.queue.rbegin(), s.queue.rend(),
                               [&](const Battle& q) { return q.starter_kuski == c->account.id; });
        std::deque<Battle>::iterator gone_at;
        // A reverse iterator's base() points one element further on, so it is advanced once to get
        // the forward iterator of the same battle, which erase needs.
        if (it != s.queue.rend()) gone_at = std::next(it).base();
        else if (c->account.admin && !s.queue.empty()) gone_at = s.queue.begin();
        else {
            world_notice(w, c, "server", true, "No queued battle of yours");
            return;
        }
        // Erasing destroys the element, and the notice to the players still needs its entry id and
        // starter.
        Battle gone = *gone_at;
        s.queue.erase(gone_at);
        for_each_user(w, [&](Client* o) { send_queue_entry(w, o, gone, true); });
        return;
    }
    if (!s.current.running) {
        world_notice(w, c, "server", true, "No battle is running");
        return;
    }
    if (!may_control(*c, s.current)) {
        world_notice(w, c, "server", true, "Only %s or an admin can end this battle", s.current.starter);
        return;
    }
    // A value of 1 aborts; 0 and the values not handled above stop the battle as if its time were
    // up, with the standings kept as the result. The cluster is told even when another server
    // began the battle, so that it ends there too.
    end(w, value == 1, true);
}

bool battle_admin_end(World* w, bool aborted) {
    if (!w->battles.current.running) return false;
    end(w, aborted, true);
    return true;
}

void battle_introduce(World* w, Client* c) {
    const Battle& b = w->battles.current;
    if (b.running) {
        send_begin(w, c, b);
        // Sent from last to first, so the leader's time is the last one the newcomer receives.
        for (auto it = b.standings.rbegin(); it != b.standings.rend(); ++it) send_standing(w, c, *it);
    }
    for (const Battle& q : w->battles.queue) send_queue_entry(w, c, q, false);
}

bool battle_counts(const World& w, const Client& c, int64_t begun_ms) {
    const Battle& b = w.battles.current;
    // A run begun before the battle does not count, even if it finishes during it. The run must
    // also be on the battle's level, compared as a whole reference.
    if (!b.running || !c.on_level || !level_ref_equal(c.level, b.level) || begun_ms < b.start_ms) return false;
    // An apple battle's runs carry the flag that takes the flower away.
    bool apple_run = (c.run.start_flags & 1) != 0;
    // Both ways round: an apple battle takes just flagged runs, and the other types refuse them.
    return (b.type == BATTLE_APPLE) == apple_run;
}

// Keeps at most one entry per kuski, sorted by ascending time. A run that does not beat its
// kuski's entry changes nothing and is not announced.
void battle_result(World* w, const StoreTime& t) {
    Battle& b = w->battles.current;
    if (!b.running) return;
    auto mine = std::find_if(b.standings.begin(), b.standings.end(),
                             [&](const StoreTime& s) { return s.run.kuski == t.run.kuski; });
    if (mine != b.standings.end()) {
        // An equal time keeps the older entry, and with it the older entry's place among ties.
        if (mine->run.time <= t.run.time) return;
        b.standings.erase(mine);
    }
    // upper_bound puts a newcomer behind equal times, so whoever set the time first stays ahead.
    // With 5000 and 5200 listed, another 5200 goes third.
    auto at = std::upper_bound(b.standings.begin(), b.standings.end(), t,
                               [](const StoreTime& a, const StoreTime& s) { return a.run.time < s.run.time; });
    b.standings.insert(at, t);
    for_each_user(w, [&](Client* o) { send_standing(w, o, t); });
    // Must stay the last step, since end may put the next queued battle behind b. For a battle of
    // another server the cluster is not told; the server that runs it does that.
    if (b.type == BATTLE_FIRST_FINISH && t.run.finished) end(w, false, b.remote == 0);
}

void battle_tick(World* w) {
    Battle& b = w->battles.current;
    if (!b.running) return;
    if (w->now_ms >= b.end_ms) {
        end(w, false, b.remote == 0);
        return;
    }
    if (w->now_ms >= b.sync_ms) {
        // Counted from now and not from the time that was due, so after a long pause one
        // correction goes out instead of a burst.
        b.sync_ms = w->now_ms + BATTLE_SYNC_MS;
        MsgSBtl m{};
        m.battle_id = b.id;
        m.seconds_left = seconds_left(*w, b);
        for_each_user(w, [&](Client* o) { world_send(w, o, MSG_SBTL, &m); });
    }
}

// Takes over a battle begun elsewhere. One already running here wins, and the newcomer is dropped
// rather than queued.
void battle_remote_begin(World* w, const ClusterBattle& cb, uint64_t instance) {
    Battle& cur = w->battles.current;
    if (cur.running) {
        log_info("battle %d of another server ignored: battle %d runs here", cb.id, cur.id);
        return;
    }
    Battle b;
    b.running = true;
    b.remote = instance;
    b.id = cb.id;
    b.starter_kuski = cb.starter_kuski;
    copy_bounded(b.starter, cb.starter);
    b.level = cb.level;
    b.type = cb.type;
    b.minutes = cb.minutes;
    b.flags = cb.flags;
    b.end_ms = w->now_ms + int64_t{cb.seconds_left} * 1000;
    // The start is worked back from the time left, so runs begun before the news arrived can
    // count. With 10 minutes and 590 seconds left, the end is 590 s ahead and the start 10 s ago.
    b.start_ms = b.end_ms - int64_t{cb.minutes} * 60000;
    b.sync_ms = w->now_ms + BATTLE_SYNC_MS;
    cur = b;
    log_info("%d min %s %d by %s on \"%s\" begins on another server", b.minutes, type_name(b.type), b.id, b.starter,
             b.level.name);
    for_each_user(w, [&](Client* o) { send_begin(w, o, cur); });
}

void battle_remote_end(World* w, int32_t id, bool aborted) {
    const Battle& cur = w->battles.current;
    // The id must match, because the end of a battle that was ignored in favour of a local one
    // arrives here as well.
    if (cur.running && cur.id == id) end(w, aborted, false);
}
