// One world over several server processes that share a PostgreSQL
// database: each tells the others, through the database's LISTEN/NOTIFY
// (server/cluster_link.h), who logged in and left, the lines on #main, the
// stored times and its battles, and each shows its players what the others
// told it. Players of other servers appear in the players list under user
// ids of this server, on a "level" that names their server ("<eu-1>"), so
// that no client mistakes them for riders it could spy on.
//
// Liveness is a heartbeat: every server says it is alive every beat from
// its game loop; one not heard from for the expiry time is taken for dead
// and its players leave the lists. A heartbeat from the loop (rather than
// the database's view of the listening connection) also catches a server
// whose loop hangs while its connection stays up, needs no polling query,
// and notices a vanished machine in seconds instead of when its TCP
// connection times out.
//
// A player's newest login wins: a server that hears of a login newer than
// one of its own closes its own connection.
//
// The hooks do nothing when w->cluster is null (SQLite, or a server
// started without a cluster).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "server/cluster_news.h"
#include "server/cluster_state.h"

struct World;
struct Client;

// The name a server goes by when none is given: its host name, cut and
// cleaned to a valid server name.
std::string cluster_default_name();

// Listens on the database at conninfo; a server that cannot does not start.
[[nodiscard]] ErrorCode cluster_start(Cluster* c, World* w, const std::string& conninfo, const char* name,
                                      int64_t beat_ms, int64_t expiry_ms);
// Tells the others this server goes (its players leave their lists).
void cluster_say_bye(World* w);
void cluster_stop(Cluster* c);

// The loop's side: what arrived (the link's eventfd is readable), and the
// periodic heartbeat and expiry.
void cluster_receive(World* w);
void cluster_tick(World* w);

// Hooks where the world makes news (the others are in server/cluster_news.h).
bool cluster_user_id_taken(const World* w, uint16_t id);
// After c logged in: the others hear of it, c sees their players. Returns
// how many remote players c sees.
size_t cluster_player_online(World* w, Client* c);
// c changed its visibility.
void cluster_player_changed(World* w, Client* c);
