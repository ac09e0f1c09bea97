// The records of a cluster's membership as one server keeps them: the
// other servers it has heard from, their players as it shows them, and the
// link to the database (the rules that change them are in server/cluster.h).
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "server/cluster_codec.h"
#include "server/cluster_link.h"

struct RemoteServer {
    uint64_t instance = 0;
    char name[CLUSTER_SERVER_NAME_SIZE] = {};
    int64_t heard_ms = 0;
    uint32_t seq = 0;  // of its last message heard
};

struct RemotePlayer {
    ClusterPlayer player;
    uint64_t instance = 0;  // its server's
    uint16_t id = 0;        // the user id this server shows it under
};

struct Cluster {
    ClusterLink link;
    uint64_t instance = 0;
    uint32_t seq = 0;  // of the last message sent
    char name[CLUSTER_SERVER_NAME_SIZE] = {};
    int64_t beat_ms = 1000;
    int64_t expiry_ms = 5000;
    int64_t next_beat_ms = 0;
    std::vector<RemoteServer> servers;
    std::vector<RemotePlayer> players;  // in no order: one leaves by taking the last one's place
    // Look-ups by account, so that a login heard of costs the same with ten
    // players as with ten thousand: the remote players' places in `players`
    // (one a player: a newer login replaces an older one), and this
    // server's connections by serial (an entry outlives its connection and
    // is checked when used).
    std::unordered_map<int32_t, size_t> remote_at;
    std::unordered_map<int32_t, uint64_t> local;
    std::vector<bool> ids;  // user ids held by remote players
    uint16_t next_id = 65535;  // where the search for a free one goes on
    uint64_t bad_payloads = 0;
};

