#include "server/messages.h"

#include <cstring>

#include "base/log.h"
#include "server/battle.h"
#include "server/chat.h"
#include "server/cluster.h"
#include "server/login.h"
#include "server/relays.h"
#include "server/run_checks.h"
#include "server/settings.h"
#include "server/transfers.h"

void world_receive(World* w, Client* c, uint8_t code, const NetMessage& m) {
    if (c->closing || c->dead) return;
    if (code == MSG_CLOGIN) {
        login_request(w, c, m.clogin);
        return;
    }
    if (!c->id) return;  // nothing else before a login
    switch (code) {
    case MSG_CCHAT:
        chat_line(w, c, m.cchat);
        break;
    case MSG_CJOIN:
        relay_join(w, c, m.cjoin);
        break;
    case MSG_CBEG:
        relay_begin(w, c, m.cbeg);
        break;
    case MSG_CFIN:
        run_check_finish(w, c, m.cfin);
        break;
    case MSG_CINP:
        relay_inputs(w, c, m.cinp);
        break;
    case MSG_CSET:
        setting_change(w, c, m.cset);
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
        Client* c = world_client_by_serial(w, job.serial);
        if (c && c->login_pending) {
            c->login_pending = false;
            if (!c->dead) login_checked(w, c, job);
            world_take_frames(w, c);
        }
        std::memset(job.account.password, 0, sizeof job.account.password);
    }
}

void world_store_results(World* w) {
    if (!w->store_worker) return;
    for (StoreJob& job : store_worker_results(w->store_worker)) {
        Client* c = job.serial ? world_client_by_serial(w, job.serial) : nullptr;
        if (c && c->dead) c = nullptr;
        // A finish is answered by its record: a kept run comes back a second
        // time, committed, with a record of its own.
        if (job.finish) run_check_stored(w, c, *job.finish);
        else if (job.done) job.done(w, c, job.result);
    }
}

void world_take_frames(World* w, Client* c) {
    for (;;) {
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

bool world_background(World* w, int64_t budget_us) { return relay_background(w, budget_us); }

void world_level_arrived(World* w, Client* c, const LevelRef& ref, bool stored) {
    transfer_level_settled(w, ref);
    run_check_level_arrived(w, ref, stored, c);
    if (!stored) return;
    relay_level_arrived(w, ref);
    battle_level_arrived(w, c, ref);
}

namespace {

constexpr int64_t kLoginCheckEveryMs = 200;

}  // namespace

void world_tick(World* w) {
    battle_tick(w);
    world_tidy_rooms(w);
    cluster_tick(w);
    // Connections that never log in hold a slot and buffers: not for long.
    // Looked for a few times a second, not every pass: the timeout is
    // seconds, and a scan of every client each pass is the loop's time.
    if (w->now_ms - w->logins_checked_ms >= kLoginCheckEveryMs || w->now_ms < w->logins_checked_ms) {
        w->logins_checked_ms = w->now_ms;
        for (auto& c : w->clients)
            if (!c->id && !c->login_pending && !c->closing && !c->dead &&
                w->now_ms - c->connected_ms > w->options.login_timeout_ms) {
                log_info("%s: no login in time, closed", c->address.c_str());
                c->closing = true;
            }
    }
    // The downloads, from the list of clients that have some; one whose
    // downloads are done (or which went) leaves it.
    std::vector<Client*>& list = w->downloading;
    size_t keep = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        Client* c = list[i];
        if (!c->dead && !c->downloads.empty()) transfer_pump(w, c);
        if (!c->dead && !c->downloads.empty()) list[keep++] = c;
        else c->downloading = false;
    }
    list.resize(keep);
}

void world_announce_shutdown(World* w) {
    world_for_each_user(w, [&](Client* o) { world_notice(w, o, "server", false, "The server is shutting down"); });
}
