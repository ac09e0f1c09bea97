/*
 * Sends the messages that follow when a client comes into or drops out of another's sight.
 * visibility_set compares who could see the client before and after the change and writes only to
 * those whose answer differs.
 */
#include "server/visibility.h"

#include "server/cluster.h"
#include "server/relays.h"

void visibility_introduce(World* w, Client* viewer, Client& subject) {
    if (subject.intro.empty()) world_make_intro(&subject);
    world_send_bytes(w, viewer, subject.intro.data(), subject.intro.size());
    if (world_same_level(*viewer, subject)) relay_send_dstate(w, viewer, subject);
}

void visibility_set(World* w, Client* c, int visibility) {
    // Taken before c->visibility changes, because world_can_see reads it. The index ties each
    // answer to the same client in the loop below.
    std::vector<bool> before;
    for (auto& o : w->clients) before.push_back(o->id && world_can_see(*o, *c));
    c->visibility = visibility;
    for (size_t i = 0; i < w->clients.size(); ++i) {
        Client* o = w->clients[i].get();
        if (o == c || !o->id || o->dead) continue;
        bool after = world_can_see(*o, *c);
        if (before[i] && !after) {
            MsgSUserDel m{};
            m.user_id = c->id;
            world_send(w, o, MSG_SUSERDEL, &m);
        }
        if (!before[i] && after) visibility_introduce(w, o, *c);
    }
    cluster_player_changed(w, c);
}
