/*
 * Turns each piece of news into one message on the cluster's channel. The tell functions start
 * from cluster_message, fill in the fields of their kind and pass the record to cluster_send. That
 * one stamps it with this server's identity and the next number, encodes it and queues the payload
 * on the link.
 */
#include "server/cluster_news.h"

#include <sodium.h>

#include "base/log.h"
#include "base/strings.h"

ClusterMessage cluster_message(const Cluster& c, uint8_t kind) {
    ClusterMessage m;
    m.kind = kind;
    m.instance = c.instance;
    copy_bounded(m.server, c.name);
    return m;
}

void cluster_send(Cluster* c, ClusterMessage m) {
    m.instance = c->instance;
    // The number is taken before encoding, so a message that cannot be encoded uses one up: after
    // 7, a failed message takes 8 and the next leaves as 9.
    m.seq = ++c->seq;
    copy_bounded(m.server, c->name);
    std::string payload;
    if (cluster_encode(m, &payload) > 0) {
        log_error("cluster: a message of kind %u could not be encoded", m.kind);
        return;
    }
    cluster_link_send(&c->link, std::move(payload));
}

void cluster_tell_offline(Cluster* c, int32_t kuski) {
    ClusterMessage m = cluster_message(*c, CLUSTER_OFFLINE);
    m.player.kuski = kuski;
    cluster_send(c, m);
}

void cluster_tell_chat(Cluster* c, const char* sender, const char* text) {
    if (!text[0]) return;
    ClusterMessage m = cluster_message(*c, CLUSTER_CHAT);
    copy_bounded(m.sender, sender);
    copy_bounded(m.text, text);
    cluster_send(c, m);
}

void cluster_tell_time(Cluster* c, const StoreTime& t, bool new_best, uint8_t visibility) {
    ClusterMessage m = cluster_message(*c, CLUSTER_TIME);
    m.time = t;
    m.new_best = new_best;
    m.visibility = visibility;
    cluster_send(c, m);
}

void cluster_tell_battle(Cluster* c, uint8_t kind, const ClusterBattle& b) {
    ClusterMessage m = cluster_message(*c, kind);
    m.battle = b;
    cluster_send(c, m);
}

int32_t cluster_battle_id() {
    uint32_t id = 0;
    // Clearing the top bit keeps the id positive as an int32_t; a draw of 0x80000000 becomes 0 and
    // is drawn again.
    while (id == 0) {
        randombytes_buf(&id, sizeof id);
        id &= 0x7FFFFFFF;
    }
    return static_cast<int32_t>(id);
}
