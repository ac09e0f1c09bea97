#include "server/run_checks.h"

#include <cstring>

#include "base/format.h"
#include "base/log.h"
#include "base/strings.h"
#include "server/battle.h"
#include "server/relays.h"
#include "server/times.h"

void run_check_finish(World* w, Client* c, const MsgCFin& m) {
    if (c->last_event != EVENT_BEG && c->last_event != EVENT_INPUTS) return;
    c->last_event = EVENT_FIN;
    if (c->run.active) relay_simulate(w, c, INT64_MAX);  // its last apples before its end
    MsgSFin out{};
    out.user_id = c->id;
    out.end_state = m.end_state;
    relay(w, c, MSG_SFIN, out);
    if (!c->run.active) return;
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
    if (found == ERR_NOT_FOUND || (found <= 0 && std::strcmp(still.name, c->account.name) != 0)) {
        log_warning("%s: finished a run after the account was deleted", c->account.name);
        world_kick(w, c, "Time not stored: your account no longer exists");
        return;
    }
    std::vector<StoreTime> previous;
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
        bool new_best = previous.empty() || v.time < previous[0].run.time;
        times_send(w, c, TIME_PERSONAL, t);
        // Everyone's finished-times table: news, not a race.
        world_for_each_user(w, [&](Client* o) {
            if (!world_can_see(*o, *c)) return;
            if (new_best && world_same_level(*o, *c)) times_send(w, o, TIME_BEST, t, o != c);
            times_send(w, o, TIME_FINISHED, t, o != c);
        });
    }
    if (in_battle) battle_result(w, t);
}
