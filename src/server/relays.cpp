#include "server/relays.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "server/battle.h"
#include "server/monotonic.h"
#include "server/times.h"
#include "server/transfers.h"

void relay_send_sjoin(World* w, Client* to, const Client& of, bool later) {
    MsgSJoin m{};
    m.user_id = of.id;
    world_copy_level_name(m.level, of.level);
    m.identity = static_cast<int32_t>(of.level.identity);
    if (later) world_send_later(w, to, MSG_SJOIN, &m);
    else world_send(w, to, MSG_SJOIN, &m);
}

// In an apple battle the watchers draw the apples each rider has taken.
void relay_simulate(World* w, Client* c, int64_t max_steps) {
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

namespace {

// Steps the runs of these clients by up to max_steps each, on the pool when
// there is one, then tells the apples they took.
void step_runs(World* w, const std::vector<Client*>& clients, int64_t max_steps) {
    std::vector<World::Stepped>& batch = w->stepping;
    batch.clear();
    for (Client* c : clients)
        if (c->run.active && live_run_behind(c->run)) batch.push_back({c, c->run.state.apples_taken});
    if (w->pool)
        work_pool_run(w->pool, batch.size(), [&](size_t i) { live_run_simulate(&batch[i].c->run, max_steps); }, 2);
    else
        for (const World::Stepped& st : batch) live_run_simulate(&st.c->run, max_steps);
    for (const World::Stepped& st : batch) {
        Client* c = st.c;
        if (c->run.state.apples_taken != st.apples && battle_counts(*w, *c, c->run_started_ms) &&
            w->battles.current.type == BATTLE_APPLE) {
            MsgSApples a{};
            a.user_id = c->id;
            std::memcpy(a.bitmap, c->run.state.apple_bits, sizeof a.bitmap);
            relay(w, c, MSG_SAPPLES, a);
        }
    }
}

}  // namespace

void relay_send_dstate(World* w, Client* to, Client& of) {
    if (!of.run.active || !of.run.level) return;
    relay_simulate(w, &of, INT64_MAX);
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

void relay_join(World* w, Client* c, const MsgCJoin& m) {
    if (c->last_event != EVENT_NONE && c->last_event != EVENT_JOIN && c->last_event != EVENT_FIN) {
        // A run the client did not end: it is over without a verdict.
        c->run.active = false;
    }
    c->last_event = EVENT_JOIN;
    c->run.active = false;
    c->level = level_ref_make("", 0);
    std::memcpy(c->level.name, m.level, LEVEL_NAME_SIZE - 1);
    c->level.identity = static_cast<uint32_t>(m.identity);
    c->on_level = c->level.name[0] != 0;
    world_enter_room(w, c);
    world_make_intro(c);
    // News for the players list of everyone; the watchers on the level
    // get it before the run's first relay, which goes in the same queue.
    MsgSJoin sj{};
    sj.user_id = c->id;
    world_copy_level_name(sj.level, c->level);
    sj.identity = static_cast<int32_t>(c->level.identity);
    WorldFrame f;
    if (world_frame(MSG_SJOIN, &sj, &f)) {
        world_send_frame(w, c, f);
        world_news(w, f, [&](const Client& o) { return &o != c && world_can_see(o, *c); });
    }
    if (!c->on_level) return;
    const ServerLevel* level = nullptr;
    ErrorCode e = level_store_get(&w->levels, c->level, &level);
    if (e == ERR_NOT_FOUND) transfer_ask_level(w, c, c->level);
    times_send_tables(w, c);
    // The runs the newcomer sees, brought up to date side by side on the
    // pool: one by one on the loop, a join on a busy level held up every
    // relay for milliseconds.
    LevelRoom* room = c->room;
    std::vector<Client*>& seen = w->catching_up;
    seen.clear();
    for (size_t i = 0; room && i < room->players.size(); ++i) {
        Client* o = room->players[i];
        if (o && o != c && !o->dead && world_can_see(*c, *o)) seen.push_back(o);
    }
    step_runs(w, seen, INT64_MAX);
    for (Client* o : seen) relay_send_dstate(w, c, *o);
}

namespace {

// The most a server's lag behind its sockets is forgiven in the pace of a
// run: a loop a minute behind is broken for everyone anyway.
constexpr int64_t kMostLagMs = 60000;

}  // namespace

void relay_begin(World* w, Client* c, const MsgCBeg& m) {
    if (c->last_event != EVENT_NONE && c->last_event != EVENT_JOIN && c->last_event != EVENT_FIN) {
        log_warning("%s: run begun out of order (last event %d)", c->account.name, c->last_event);
        return;
    }
    c->last_event = EVENT_BEG;
    const ServerLevel* level = nullptr;
    if (c->on_level && level_store_get(&w->levels, c->level, &level) > 0) level = nullptr;
    live_run_begin(&c->run, level, m.flags, c->seed);
    c->run_started_ms = w->now_ms;
    // The start is judged by when its bytes arrived at the earliest: read
    // after a lag in one piece with the first blocks, its kernel stamp would
    // be theirs. A client that keeps its socket from ever being emptied
    // gains no more than kMostLagMs by it.
    c->run_arrived_ms = std::max(c->arrived_floor_ms, c->arrived_ms - kMostLagMs);
    MsgSBeg out{};
    out.user_id = c->id;
    out.flags = m.flags;
    relay(w, c, MSG_SBEG, out);
}

void relay_inputs(World* w, Client* c, const MsgCInp& m) {
    if (c->last_event != EVENT_BEG && c->last_event != EVENT_INPUTS) return;
    c->last_event = EVENT_INPUTS;
    // Inputs come at the pace of the ride; a client far ahead of real time
    // is making up a run, or trying to burn the server's time.
    if (c->run.frames > (c->arrived_ms - c->run_arrived_ms) / 2 + w->options.run_ahead_steps) {
        log_warning("%s: inputs far ahead of real time (%lld steps in %lld ms), dropped", c->account.name,
                    static_cast<long long>(c->run.frames), static_cast<long long>(c->arrived_ms - c->run_arrived_ms));
        world_kick(w, c, "Inputs faster than real time");
        return;
    }
    // Relayed at once; the server's own copy of the run is stepped by the
    // background work (relay_background), so the watchers never wait for it.
    MsgSInp out{};
    out.user_id = c->id;
    out.block = m.block;
    relay(w, c, MSG_SINP, out);
    if (live_run_inputs(&c->run, m.block.bytes, m.block.size) > 0)
        log_warning("%s: an input block that does not decode", c->account.name);
    relay_mark_behind(w, c);
}

namespace {

// A slice is a block, at most 256 steps: long enough that the clock is read
// rarely, short enough that the budget holds.
constexpr int64_t kSliceSteps = 256;

// Whether the list's entry still has blocks to step; an entry that has not
// leaves the list.
bool still_behind(Client* c) {
    bool left = !c->dead && c->run.active && live_run_behind(c->run);
    c->behind = left;
    return left;
}

bool background_alone(World* w, int64_t budget_us) {
    int64_t until = monotonic_us() + budget_us;
    // The live runs in turn, a slice each, from the front of the list; one
    // with more left goes to the back.
    std::vector<Client*>& list = w->behind;
    size_t at = 0;
    bool out_of_time = false;
    std::vector<Client*>& again = w->stepped_left;
    again.clear();
    for (; at < list.size() && !out_of_time; ++at) {
        Client* c = list[at];
        if (!still_behind(c)) continue;
        relay_simulate(w, c, kSliceSteps);
        if (still_behind(c)) again.push_back(c);
        out_of_time = monotonic_us() >= until;
    }
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(at));
    for (Client* c : again) list.push_back(c);
    return !list.empty();
}

}  // namespace

void relay_mark_behind(World* w, Client* c) {
    if (c->behind || c->dead || !live_run_behind(c->run)) return;
    c->behind = true;
    w->behind.push_back(c);
}

bool relay_background(World* w, int64_t budget_us) {
    if (!w->pool || w->pool->threads.empty()) return background_alone(w, budget_us);
    // With the pool: the runs that are behind, a slice each, stepped side by
    // side (a run touches only its own state and the level, which no one
    // changes), as many as the pool does in about budget_us; the apples the
    // runs took are told after, from the loop's thread.
    // About 200 ns a step.
    size_t most = std::max<size_t>(1, (w->pool->threads.size() + 1) * static_cast<size_t>(budget_us) * 5 /
                                          static_cast<size_t>(kSliceSteps));
    std::vector<Client*>& list = w->behind;
    std::vector<Client*>& batch = w->catching_up;
    batch.clear();
    size_t at = 0;
    for (; at < list.size() && batch.size() < most; ++at)
        if (still_behind(list[at])) batch.push_back(list[at]);
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(at));
    step_runs(w, batch, kSliceSteps);
    // The ones with more left go last, so that every run gets its turn.
    for (Client* c : batch)
        if (still_behind(c)) list.push_back(c);
    return !list.empty();
}

void relay_level_arrived(World* w, const LevelRef& ref) {
    const ServerLevel* level = nullptr;
    if (level_store_get(&w->levels, ref, &level) > 0) return;
    for (auto& o : w->clients) {
        if (!o->id || !o->run.active || o->run.level || !level_ref_equal(o->level, ref)) continue;
        LiveRun old = std::move(o->run);
        live_run_begin(&o->run, level, old.start_flags, old.seed);
        // The kept blocks decode one after another; replay them whole.
        InputBlockCursor blocks{old.blocks.data(), old.blocks.size()};
        InputFrame frames[INPUT_BLOCK_FRAMES];
        const uint8_t* block = nullptr;
        size_t size = 0;
        size_t n = 0;
        // A block that does not decode marks the run as overrun itself: it never counts.
        while (input_block_next(&blocks, &block, &size, frames, &n)) (void)live_run_inputs(&o->run, block, size);
        o->run.overrun = o->run.overrun || old.overrun || blocks.at < blocks.size;
        relay_mark_behind(w, o.get());
    }
}
