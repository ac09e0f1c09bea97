#include "server/settings.h"

#include "base/strings.h"
#include "server/battle.h"
#include "server/visibility.h"

namespace {

void set_replay_public(World* w, Client* c, int64_t replay_id, uint8_t state) {
    if (w->store->ops->replay_set_public(w->store->db, replay_id, c->account.id, state) > 0) {
        world_notice(w, c, "server", true, "No replay %lld of yours", static_cast<long long>(replay_id));
        return;
    }
    MsgSRecPub m{};
    m.replay_id = replay_id;
    m.state = state;
    world_for_each_user(w, [&](Client* o) {
        if (o == c || world_can_see(*o, *c)) world_send(w, o, MSG_SRECPUB, &m);
    });
}

}  // namespace

void setting_change(World* w, Client* c, const MsgCSet& m) {
    switch (m.kind) {
    case 0:
    case 1:
    case 2:
        visibility_set(w, c, m.kind);
        break;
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
        set_replay_public(w, c, m.value, static_cast<uint8_t>(m.kind - 8));
        break;
    default:
        break;
    }
}
