// The news servers of one cluster tell each other through the database's
// NOTIFY: one record per notification, written as a compact binary layout
// (a format version, a kind, the sending process, its message count and
// its server name, then the kind's fields) and
// carried as URL-safe base64 text, since a notification's payload is text
// of at most 8000 bytes. Everything read from the channel comes from
// another process that may be older, newer, broken or hostile, so decoding
// checks every field: names and texts must be 0-terminated inside their
// bounds, kinds and versions known, nothing may be left over.
#pragma once
#include <cstdint>
#include <string>

#include "base/errors.h"
#include "server/store.h"

// The channel every server of a cluster listens on.
inline constexpr const char CLUSTER_CHANNEL[] = "vurix_world";
// PostgreSQL refuses longer payloads.
constexpr size_t CLUSTER_PAYLOAD_MAX = 8000;
constexpr uint8_t CLUSTER_FORMAT = 1;
constexpr int CLUSTER_SERVER_NAME_SIZE = 16;  // at most 15 characters
constexpr int CLUSTER_TEXT_SIZE = 256;

enum ClusterKind : uint8_t {
    CLUSTER_BEAT = 1,     // still serving
    CLUSTER_ASK = 2,      // send me (target, or all with 0) your players
    CLUSTER_ONLINE = 3,   // a player is online here (or changed visibility)
    CLUSTER_OFFLINE = 4,  // a player left
    CLUSTER_CHAT = 5,     // a line on #main
    CLUSTER_TIME = 6,     // a stored time
    CLUSTER_BYE = 7,      // this server stops: forget its players
    CLUSTER_BATTLE_BEGIN = 8,
    CLUSTER_BATTLE_END = 9,
    CLUSTER_KIND_END
};

struct ClusterPlayer {
    int32_t kuski = 0;
    char name[STORE_NAME_SIZE] = {};
    char team[STORE_TEAM_SIZE] = {};
    int32_t team_id = 0;
    bool admin = false;
    uint8_t visibility = 0;  // as the client's "hidden" setting
    int64_t login_ms = 0;    // wall-clock time of its login: the newer login wins
};

struct ClusterBattle {
    int32_t id = 0;
    int32_t starter_kuski = 0;
    char starter[STORE_NAME_SIZE] = {};
    LevelRef level;
    uint8_t type = 0;
    uint8_t minutes = 0;
    uint8_t flags = 0;
    uint16_t seconds_left = 0;
    bool aborted = false;  // BATTLE_END
};

struct ClusterMessage {
    uint8_t kind = 0;
    uint64_t instance = 0;  // the sending process, random at its start
    // Counts the sender's messages: the database merges identical
    // notifications of one transaction, and two chat lines may be the same.
    uint32_t seq = 0;
    char server[CLUSTER_SERVER_NAME_SIZE] = {};
    uint64_t target = 0;  // ASK
    ClusterPlayer player;  // ONLINE; OFFLINE uses player.kuski
    char sender[STORE_NAME_SIZE] = {};  // CHAT
    char text[CLUSTER_TEXT_SIZE] = {};
    StoreTime time;  // TIME
    bool new_best = false;
    uint8_t visibility = 0;  // TIME: the rider's, so that hidden riders stay hidden
    ClusterBattle battle;  // BATTLE_*
};

// Names of servers: 1 to 15 characters of letters, digits, '-' and '_'.
bool cluster_server_name_valid(const char* name);

// The payload text; ERR_CAPACITY if it would pass CLUSTER_PAYLOAD_MAX,
// ERR_INVALID for an unknown kind.
[[nodiscard]] ErrorCode cluster_encode(const ClusterMessage& m, std::string* payload);
// ERR_INVALID for anything but a well-formed message of a known kind from
// a valid server name; ERR_UNSUPPORTED for another format version.
[[nodiscard]] ErrorCode cluster_decode(const char* payload, size_t size, ClusterMessage* m);
