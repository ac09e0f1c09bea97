// The records of a cluster's membership as one server keeps them: the
// other servers it has heard from, their players as it shows them, and the
// link to the database (the rules that change them are in server/cluster.h).
#pragma once
#include <cstdint>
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
    std::vector<RemotePlayer> players;
    std::vector<bool> ids;  // user ids held by remote players
    uint16_t next_id = 65535;  // where the search for a free one goes on
    uint64_t bad_payloads = 0;
};

