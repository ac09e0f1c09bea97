#include "server/run_checks.h"

#include <cstring>
#include <memory>

#include "base/format.h"
#include "base/log.h"
#include "base/strings.h"
#include "server/battle.h"
#include "server/cluster_news.h"
#include "server/relays.h"
#include "server/times.h"
#include "server/transfers.h"

namespace {

// Runs held for a level still being uploaded, per connection: beyond this
// the run is refused as before.
constexpr size_t kHeldRunsLimit = 8;

// What a finished run is judged with: the run and how it stood when it ended.
struct Ending {
    uint8_t end_state = 0;
    bool in_battle = false;
    bool apples = false;  // an apple battle's run: kept for its apples
    int32_t battle_id = -1;
    uint8_t pubrecs = REPLAY_PUBLIC_TO_VISIBLE;
};

// The time is news once it is stored: for the rider, the level's best
// table of those on the level, and everyone's finished times.
void announce(World* w, Client* c, const StoreTime& t, bool new_best) {
    char shown[32];
    format_race_time(shown, sizeof shown, t.run.time, true);
    log_info("%s finished \"%s\" in %s (replay %lld)", c->account.name, t.run.level.name, shown,
             static_cast<long long>(t.run.replay_id));
    times_send(w, c, TIME_PERSONAL, t);
    // Everyone's finished-times table: news, not a race. Only the rider's
    // own entries carry the marker; the others' are framed once.
    bool here = c->on_level && level_ref_equal(c->level, t.run.level);
    if (new_best && here) times_send(w, c, TIME_BEST, t);
    times_send(w, c, TIME_FINISHED, t);
    auto sees = [&](const Client& o) { return &o != c && world_can_see(o, *c); };
    WorldFrame f;
    if (new_best && times_frame(TIME_BEST, t, false, &f))
        world_news(w, f, [&](const Client& o) { return sees(o) && o.on_level && level_ref_equal(o.level, t.run.level); });
    if (times_frame(TIME_FINISHED, t, false, &f)) world_news(w, f, sees);
}

void stored(World* w, Client* c, const StoreFinish& f) { run_check_stored(w, c, f); }

void judge(World* w, Client* c, LiveRun* run, const Ending& e) {
    bool claimed = (e.end_state & 3) == RUN_FINISHED;
    std::vector<uint8_t> rec;
    RunVerdict v = live_run_end(run, e.end_state, c->account.id, e.apples, &rec);
    if (claimed) ++w->stats.runs_checked;
    if (claimed && !v.finished) {
        ++w->stats.runs_refused;
        log_warning("%s: finish on \"%s\" refused: %s", c->account.name, c->level.name, v.reason);
        world_notice(w, c, "server", true, "Time not accepted: %s", v.reason);
        return;
    }
    // A battle run of no apples, or a run that is neither, is not kept.
    if (!v.kept || (!v.finished && v.apples == 0)) return;
    auto f = std::make_shared<StoreFinish>();
    StoreTime& t = f->record.time;
    t.run.kuski = c->account.id;
    t.run.battle = e.in_battle ? e.battle_id : -1;
    t.run.level = run->level->ref;
    t.run.time = v.time;
    t.run.date = static_cast<int32_t>(timestamp_now());
    t.run.public_state = e.pubrecs;
    t.run.finished = v.finished;
    copy_bounded(t.name, c->account.name);
    t.team_id = c->account.team_id;
    f->record.rec = std::move(rec);
    // The time reaches clients only once its transaction has committed.
    world_store(
        w, c, [f](Store* s) { return store_finish_run(s, f.get()); },
        [f](World* world, Client* to, ErrorCode) { stored(world, to, *f); }, f);
}

}  // namespace

void run_check_stored(World* w, Client* c, const StoreFinish& f) {
    const StoreTime& t = f.record.time;
    if (f.no_account) {
        log_warning("%s: finished a run after the account was deleted", t.name);
        if (c) world_kick(w, c, "Time not stored: your account no longer exists");
        return;
    }
    if (f.kept) {
        ++w->stats.runs_kept;
        log_warning("%s: a run on \"%s\" kept until the database is back", t.name, t.run.level.name);
        if (c) world_notice(w, c, "server", false, "Time kept, will be stored when the database is back");
        return;
    }
    if (!f.committed) {
        ++w->stats.runs_unstored;
        log_error("%s: a run on \"%s\" could not be stored", t.name, t.run.level.name);
        if (c) world_notice(w, c, "server", true, "Time not stored: the server cannot reach its database");
        return;
    }
    ++w->stats.runs_stored;
    // The rider may have gone meanwhile: the others still hear of the time
    // only through the rider's connection (who may see it).
    if (c && t.run.finished) announce(w, c, t, f.new_best);
    // The other servers of a cluster hear of it even when the rider has gone.
    if (w->cluster)
        cluster_tell_time(w->cluster, t, f.new_best, static_cast<uint8_t>(c ? c->visibility : int{VISIBLE_ALL}));
    if (t.run.battle >= 0 && t.run.battle == w->battles.current.id) battle_result(w, t);
}

void run_check_finish(World* w, Client* c, const MsgCFin& m) {
    if (c->last_event != EVENT_BEG && c->last_event != EVENT_INPUTS) return;
    c->last_event = EVENT_FIN;
    if (c->run.active) relay_simulate(w, c, INT64_MAX);  // its last apples before its end
    MsgSFin out{};
    out.user_id = c->id;
    out.end_state = m.end_state;
    relay(w, c, MSG_SFIN, out);
    if (!c->run.active) return;
    Ending e;
    e.end_state = m.end_state;
    e.in_battle = battle_counts(*w, *c, c->run_started_ms);
    e.apples = e.in_battle && w->battles.current.type == BATTLE_APPLE;
    e.battle_id = w->battles.current.id;
    e.pubrecs = c->pubrecs;
    // The level is on its way from the rider: the run waits for it, with
    // its inputs, and is judged when the upload ends.
    if (!c->run.level && c->on_level && transfer_level_pending(*c, c->level) && c->held.size() < kHeldRunsLimit) {
        HeldRun held;
        held.level = c->level;
        held.run = std::move(c->run);
        held.end_state = e.end_state;
        held.in_battle = e.in_battle;
        held.apples = e.apples;
        held.battle_id = e.battle_id;
        held.pubrecs = e.pubrecs;
        c->run = LiveRun{};
        c->held.push_back(std::move(held));
        log_info("%s: a run on \"%s\" waits for the level's upload", c->account.name, c->level.name);
        return;
    }
    judge(w, c, &c->run, e);
}

void run_check_level_arrived(World* w, const LevelRef& ref, bool stored, Client* uploader) {
    const ServerLevel* level = nullptr;
    if (stored && level_store_get(&w->levels, ref, &level) > 0) level = nullptr;
    for (size_t i = 0; i < w->clients.size(); ++i) {
        Client* c = w->clients[i].get();
        if (c->held.empty() || c->dead || !c->id) continue;
        // A failed upload lets go only of the runs that waited for it.
        if (!level && c != uploader) continue;
        std::vector<HeldRun> held;
        for (auto it = c->held.begin(); it != c->held.end();) {
            if (level_ref_equal(it->level, ref)) {
                held.push_back(std::move(*it));
                it = c->held.erase(it);
            } else {
                ++it;
            }
        }
        for (HeldRun& h : held) {
            Ending e;
            e.end_state = h.end_state;
            e.in_battle = h.in_battle;
            e.apples = h.apples;
            e.battle_id = h.battle_id;
            e.pubrecs = h.pubrecs;
            // Followed again from its start, now on the server's copy of the level.
            LiveRun run;
            live_run_begin(&run, level, h.run.start_flags, h.run.seed);
            InputBlockCursor blocks{h.run.blocks.data(), h.run.blocks.size()};
            InputFrame frames[INPUT_BLOCK_FRAMES];
            const uint8_t* block = nullptr;
            size_t size = 0;
            size_t n = 0;
            // A block that does not decode marks the run as overrun itself: it never counts.
            while (input_block_next(&blocks, &block, &size, frames, &n)) (void)live_run_inputs(&run, block, size);
            run.overrun = run.overrun || h.run.overrun || blocks.at < blocks.size;
            run.foreign = run.foreign || h.run.foreign;
            judge(w, c, &run, e);
        }
    }
}
