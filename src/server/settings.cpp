/*
 * Turns one settings message into its effect, chosen by the message's kind. Some kinds only set a
 * field of the client, some go to the visibility or battle code, and the rest need the store.
 * Store work is a pair of lambdas: the first works on the Store, the second receives its error
 * code and answers clients. What they share is captured by value, so neither depends on the
 * caller's stack.
 */
#include "server/settings.h"

#include <memory>

#include "base/strings.h"
#include "server/battle.h"
#include "server/visibility.h"

namespace {

// The sender's own account id is part of the update's condition, so a client can change only
// replays it drove.
void set_replay_public(World* w, Client* c, int64_t replay_id, uint8_t state) {
    int32_t kuski = c->account.id;
    world_store(
        w, c, [=](Store* s) { return s->ops->replay_set_public(s->db, replay_id, kuski, state); },
        [=](World* world, Client* to, ErrorCode e) {
            if (!to) return;
            if (e > 0) {
                world_notice(world, to, "server", true, "No replay %lld of yours", static_cast<long long>(replay_id));
                return;
            }
            MsgSRecPub m{};
            m.replay_id = replay_id;
            m.state = state;
            world_for_each_user(world, [&](Client* o) {
                if (o == to || world_can_see(*o, *to)) world_send(world, o, MSG_SRECPUB, &m);
            });
        });
}

// cset 6: a kuski's name by id.
void send_kuski(World* w, Client* c, int64_t id) {
    // Checked before the cast to int32_t, which would turn 4294967297 into 1 and look up the wrong
    // kuski.
    if (id < 1 || id > INT32_MAX) return;
    auto u = std::make_shared<StoreUser>();
    world_store_read(
        w, c, [u, id](Store* s) { return s->ops->user_by_id(s->db, static_cast<int32_t>(id), u.get()); },
        [u](World* world, Client* to, ErrorCode e) {
            if (!to || e > 0) return;
            MsgSKuski k{};
            k.kuski_id = u->id;
            k.shirt_crc = 0;
            copy_bounded(k.name, u->name);
            world_send(world, to, MSG_SKUSKI, &k);
        });
}

}  // namespace

void setting_change(World* w, Client* c, const MsgCSet& m) {
    switch (m.kind) {
    case CSET_VISIBLE:
    case CSET_TEAM_ONLY:
    case CSET_HIDDEN:
        visibility_set(w, c, m.kind - CSET_VISIBLE);
        break;
    case CSET_REPLAYS_PUBLIC:
        c->pubrecs = REPLAY_PUBLIC;
        break;
    case CSET_REPLAYS_PRIVATE:
        c->pubrecs = REPLAY_PRIVATE;
        break;
    case CSET_REPLAYS_VISIBLE:
        c->pubrecs = REPLAY_PUBLIC_TO_VISIBLE;
        break;
    case CSET_ASK_KUSKI:
        send_kuski(w, c, m.value);
        break;
    case CSET_BATTLE:
        battle_control(w, c, m.value);
        break;
    case CSET_REPLAY_PRIVATE:
    case CSET_REPLAY_PUBLIC:
    case CSET_REPLAY_TEAM:
        // CSET_REPLAY_PRIVATE gives 0, which is REPLAY_PRIVATE; the other two kinds must follow in
        // the order of the REPLAY_ values.
        set_replay_public(w, c, m.value, static_cast<uint8_t>(m.kind - CSET_REPLAY_PRIVATE));
        break;
    default:
        break;
    }
}
