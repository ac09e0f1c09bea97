/*
 * Turns stored run times into MSG_STIME messages, either framed for a caller to pass on or queued
 * straight to one client. Both routes fill the record through time_message and then add the flags,
 * which depend on who is looking. The two tables of a level are read in one store job and wait in
 * a shared block until the completion callback sends them.
 */
#include "server/times.h"

#include <memory>

#include "base/log.h"
#include "base/strings.h"

namespace {

uint8_t flags_of(bool own, const StoreRun& run) {
    uint8_t flags = 0;
    if (own) flags |= TIME_FLAG_MARKER;
    // The driver's own public run gives 0x02 | 0x04 = 0x06. A run in neither of the two states
    // below carries no state bit.
    if (run.public_state == REPLAY_PUBLIC) flags |= TIME_FLAG_PUBLIC;
    if (run.public_state == REPLAY_PUBLIC_TO_VISIBLE) flags |= TIME_FLAG_PUBLIC_TO_VISIBLE;
    return flags;
}

MsgSTime time_message(uint8_t type, const StoreTime& t) {
    MsgSTime m{};
    m.type = type;
    m.replay_id = t.run.replay_id;
    m.kuski_id = t.run.kuski;
    m.team_id = t.team_id;
    m.battle_id = t.run.battle;
    copy_bounded(m.name, t.name);
    world_copy_level_name(m.level, t.run.level);
    // The identity travels as a signed number with the same bits, so 0xFFFFFFFF is sent as -1.
    m.identity = static_cast<int32_t>(t.run.level.identity);
    m.time = t.run.time;
    m.date = t.run.date;
    return m;
}

}  // namespace

uint8_t times_flags(const Client& viewer, const StoreRun& run) { return flags_of(viewer.account.id == run.kuski, run); }

bool times_frame(uint8_t type, const StoreTime& t, bool own, WorldFrame* f) {
    MsgSTime m = time_message(type, t);
    m.flags = flags_of(own, t.run);
    return world_frame(MSG_STIME, &m, f);
}

void times_send(World* w, Client* to, uint8_t type, const StoreTime& t, bool later) {
    MsgSTime m = time_message(type, t);
    m.flags = times_flags(*to, t.run);
    if (later) world_send_later(w, to, MSG_STIME, &m);
    else world_send(w, to, MSG_STIME, &m);
}

void times_send_tables(World* w, Client* c) {
    struct Tables {
        LevelRef level;
        int32_t kuski;
        std::vector<StoreTime> best, mine;
    };
    // The read may finish after this function has returned, so both callbacks hold the block. It
    // keeps the level and account as they were when the read was asked for.
    auto t = std::make_shared<Tables>();
    t->level = c->level;
    t->kuski = c->account.id;
    world_store_read(
        w, c,
        [t](Store* s) {
            TRY(s->ops->best_times(s->db, t->level, TIMES_TABLE_SIZE, &t->best));
            return s->ops->personal_times(s->db, t->level, t->kuski, TIMES_TABLE_SIZE, &t->mine);
        },
        [t](World* world, Client* to, ErrorCode e) {
            if (!to || !to->on_level || !level_ref_equal(to->level, t->level)) return;  // gone elsewhere meanwhile
            if (e > 0) {
                log_error("%s: times of \"%s\" not read", to->account.name, t->level.name);
                return;
            }
            // The client keeps the newest entry it is sent: slowest first, so
            // the tables end up in order whatever the client does with ties.
            for (auto it = t->best.rbegin(); it != t->best.rend(); ++it) times_send(world, to, TIME_BEST, *it);
            for (auto it = t->mine.rbegin(); it != t->mine.rend(); ++it) times_send(world, to, TIME_PERSONAL, *it);
        });
}
