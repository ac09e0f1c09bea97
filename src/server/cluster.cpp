/*
 * Keeps this server's picture of the players on the other servers of a cluster and passes news
 * both ways. cluster_receive takes payloads from the link, decodes them and gives them to handle,
 * which checks the sender's sequence number before acting on the message. Remote players get user
 * ids out of the same range as local ones and are shown to clients through ordinary user and join
 * messages. Lost messages, a reconnect or silence lead to the same remedy: drop what is known of a
 * server and build it again from rosters. cluster_start must have succeeded first; with no cluster
 * set, the calls that take the world do nothing.
 */
#include "server/cluster.h"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/log.h"
#include "base/strings.h"
#include "server/battle.h"
#include "server/times.h"
#include "server/world.h"

namespace {

// Login times are compared between servers, so they are taken from the system clock.
int64_t wall_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

ClusterPlayer player_of(const Client& c, int64_t login_ms) {
    ClusterPlayer p;
    p.kuski = c.account.id;
    copy_bounded(p.name, c.account.name);
    copy_bounded(p.team, c.account.team);
    p.team_id = c.account.team_id;
    p.admin = c.account.admin;
    p.visibility = static_cast<uint8_t>(c.visibility);
    p.login_ms = login_ms;
    return p;
}

// The visibility rule of world_can_see for a player of another server.
bool can_see(const Client& viewer, int32_t kuski, int32_t team_id, uint8_t visibility) {
    if (viewer.account.admin || viewer.account.id == kuski) return true;
    switch (visibility) {
    case VISIBLE_TEAM:
        // A team_id of 0 means no team; without that test, players without a team would count as
        // each other's team mates.
        return team_id != 0 && team_id == viewer.account.team_id;
    case VISIBLE_NONE:
        return false;
    default:
        return true;
    }
}

bool can_see(const Client& viewer, const ClusterPlayer& p) { return can_see(viewer, p.kuski, p.team_id, p.visibility); }

const RemoteServer* server_of(const Cluster& c, uint64_t instance) {
    for (const RemoteServer& s : c.servers)
        if (s.instance == instance) return &s;
    return nullptr;
}

void introduce(World* w, Client* to, const Cluster& c, const RemotePlayer& r) {
    MsgSUser u{};
    u.user_id = r.id;
    u.kuski_id = r.player.kuski;
    copy_bounded(u.name, r.player.name);
    copy_bounded(u.team, r.player.team);
    world_send_later(w, to, MSG_SUSER, &u);
    // Where it plays: its server, in a name no level can have.
    MsgSJoin j{};
    j.user_id = r.id;
    const RemoteServer* s = server_of(c, r.instance);
    // The 3 leaves room for the two brackets and the terminating zero, so a long server name is
    // cut and the closing bracket survives.
    std::snprintf(j.level, sizeof j.level, "<%.*s>", static_cast<int>(sizeof j.level) - 3, s ? s->name : "?");
    j.identity = 0;
    world_send_later(w, to, MSG_SJOIN, &j);
}

// Index into c.players, or SIZE_MAX when the kuski is not on another server. The index holds until
// the next forget, which moves entries.
size_t remote_player(const Cluster& c, int32_t kuski) {
    auto it = c.remote_at.find(kuski);
    return it == c.remote_at.end() ? SIZE_MAX : it->second;
}

// Removes a remote player in constant time by moving the last one into the gap. Of three players,
// forgetting index 0 moves the one at 2 there, and remote_at must follow it. The entry is copied
// first because its slot is overwritten before the players who could see it are told.
void forget(World* w, Cluster* c, size_t at) {
    RemotePlayer r = c->players[at];
    c->remote_at.erase(r.player.kuski);
    if (at + 1 < c->players.size()) {
        c->players[at] = c->players.back();
        c->remote_at[c->players[at].player.kuski] = at;
    }
    c->players.pop_back();
    c->ids[r.id] = false;
    MsgSUserDel m{};
    m.user_id = r.id;
    world_for_each_user(w, [&](Client* o) {
        if (can_see(*o, r.player)) world_send_later(w, o, MSG_SUSERDEL, &m);
    });
}

void forget_server(World* w, Cluster* c, uint64_t instance, const char* why) {
    size_t before = c->players.size();
    // Walks backwards because forget fills the gap from the end: the entry moved into slot i has
    // been looked at already.
    for (size_t i = c->players.size(); i-- > 0;)
        if (c->players[i].instance == instance) forget(w, c, i);
    auto it = std::find_if(c->servers.begin(), c->servers.end(),
                           [&](const RemoteServer& s) { return s.instance == instance; });
    if (it != c->servers.end()) {
        log_info("cluster: server %s %s (%zu players gone)", it->name, why, before - c->players.size());
        c->servers.erase(it);
    }
}

// Tries each id from 65535 down to 1 once, starting where the last search stopped, so a freed id
// is not handed out again at once. An id must be free among local users and remote players alike;
// 0 means that none was.
uint16_t free_id(World* w, Cluster* c) {
    // Downwards from the top, so that this server's own players keep the low ids.
    for (uint32_t n = 0; n < 65535; ++n) {
        uint16_t id = c->next_id;
        c->next_id = id > 1 ? static_cast<uint16_t>(id - 1) : 65535;
        if (!w->users[id] && !c->ids[id]) return id;
    }
    return 0;
}

// The map leads to a serial, not to a pointer, and serials are not reused, so an entry whose
// connection has gone cannot lead to someone else's. Closing and dead connections count as not
// here.
Client* local_player(World* w, const Cluster& c, int32_t kuski) {
    auto it = c.local.find(kuski);
    if (it == c.local.end()) return nullptr;
    Client* o = world_client_by_serial(w, it->second);
    return o && o->id && !o->dead && !o->closing && o->account.id == kuski ? o : nullptr;
}

void send_roster(World* w, Cluster* c) {
    for (auto& o : w->clients)
        if (o->id && !o->dead && !o->closing) {
            ClusterMessage m = cluster_message(*c, CLUSTER_ONLINE);
            // Sends the stored login time rather than the present one, so servers that already
            // know the login treat this as an update and not as a newer login.
            m.player = player_of(*o, o->login_wall_ms);
            cluster_send(c, m);
        }
}

// Settles where a player is when several servers claim the same kuski. The newer login stays,
// whether the older one is local or remote; news about an older login is ignored.
void player_online(World* w, Cluster* c, const ClusterMessage& m) {
    const ClusterPlayer& p = m.player;
    // The newer login wins: ties go to the higher instance.
    auto newer = [](int64_t a_ms, uint64_t a_inst, int64_t b_ms, uint64_t b_inst) {
        // With equal times, say 5000 on instances 7 and 9, the login on 9 wins. Servers comparing
        // the same two logins reach the same answer, so they do not both close the player's
        // connection.
        return a_ms != b_ms ? a_ms > b_ms : a_inst > b_inst;
    };
    if (Client* mine = local_player(w, *c, p.kuski)) {
        if (newer(mine->login_wall_ms, c->instance, p.login_ms, m.instance)) return;
        log_info("%s logged in on %s: this server's connection closes", p.name, m.server);
        world_kick(w, mine, "Logged in from another place");
    }
    if (size_t i = remote_player(*c, p.kuski); i != SIZE_MAX) {
        RemotePlayer& r = c->players[i];
        // Same server and same login time: an update, so the player keeps its user id. Clients
        // hear of it when the change makes the player appear or vanish for them.
        if (r.instance == m.instance && r.player.login_ms == p.login_ms) {
            // Its settings changed: who sees it may change.
            ClusterPlayer before = r.player;
            r.player = p;
            MsgSUserDel del{};
            del.user_id = r.id;
            world_for_each_user(w, [&](Client* o) {
                bool was = can_see(*o, before), is = can_see(*o, p);
                if (was && !is) world_send_later(w, o, MSG_SUSERDEL, &del);
                if (!was && is) introduce(w, o, *c, r);
            });
            return;
        }
        if (newer(r.player.login_ms, r.instance, p.login_ms, m.instance)) return;
        forget(w, c, i);
    }
    RemotePlayer r;
    r.player = p;
    r.instance = m.instance;
    r.id = free_id(w, c);
    // Without an id the player is not entered in the list, and nobody here is told of it.
    if (!r.id) return;  // this server's ids are all taken
    c->ids[r.id] = true;
    c->remote_at[p.kuski] = c->players.size();
    c->players.push_back(r);
    world_for_each_user(w, [&](Client* o) {
        if (can_see(*o, p)) introduce(w, o, *c, r);
    });
}

void player_offline(World* w, Cluster* c, const ClusterMessage& m) {
    size_t i = remote_player(*c, m.player.kuski);
    // The instance is checked because a player who moved to a newer server may be reported offline
    // late by the old one; that must not remove the new entry.
    if (i != SIZE_MAX && c->players[i].instance == m.instance) forget(w, c, i);
}

void chat(World* w, const ClusterMessage& m) {
    MsgSChat out{};
    copy_bounded(out.channel, "#main");
    copy_bounded(out.sender, m.sender);
    copy_bounded(out.text, m.text);
    world_for_each_user(w, [&](Client* o) { world_send_later(w, o, MSG_SCHAT, &out); });
}

// Shows a finished run to those who may see its player, and enters a battle's run in the standings
// here. The battle part does not depend on the visibility or on the run being finished.
void time_news(World* w, const ClusterMessage& m) {
    const StoreTime& t = m.time;
    if (t.run.finished)
        world_for_each_user(w, [&](Client* o) {
            if (!can_see(*o, t.run.kuski, t.team_id, m.visibility)) return;
            if (m.new_best && o->on_level && level_ref_equal(o->level, t.run.level))
                times_send(w, o, TIME_BEST, t, true);
            times_send(w, o, TIME_FINISHED, t, true);
        });
    // Runs for a battle that this server ignored, or that is over, carry another id or find none
    // running, and stay out of the standings.
    if (t.run.battle >= 0 && t.run.battle == w->battles.current.id && w->battles.current.running)
        battle_result(w, t);
}

// Processes one message from another server. An unknown sender is added first and its sequence
// number taken as it stands; a known one must follow on from the last. The message that reveals a
// gap is still acted on after the reset.
void handle(World* w, Cluster* c, const ClusterMessage& m) {
    if (m.instance == c->instance) return;  // our own, through another connection
    if (m.kind == CLUSTER_BYE) {
        forget_server(w, c, m.instance, "stopped");
        return;
    }
    auto it = std::find_if(c->servers.begin(), c->servers.end(),
                           [&](const RemoteServer& s) { return s.instance == m.instance; });
    if (it == c->servers.end()) {
        RemoteServer s;
        s.instance = m.instance;
        copy_bounded(s.name, m.server);
        c->servers.push_back(s);
        it = c->servers.end() - 1;
        log_info("cluster: server %s joins", s.name);
        // A beat from a server we do not know: we missed its players.
        if (m.kind == CLUSTER_BEAT) {
            ClusterMessage ask = cluster_message(*c, CLUSTER_ASK);
            ask.target = m.instance;
            cluster_send(c, ask);
        }
    } else if (m.seq != it->seq + 1) {
        // Its messages went missing (it could not send them): what we know
        // of its players may be wrong, so we ask it again.
        log_warning("cluster: %u messages of server %s missed; asking for its players again", m.seq - it->seq - 1,
                    it->name);
        uint64_t instance = it->instance;
        // forget_server erases the entry that it points to, so a copy is kept and put back.
        // Otherwise the sender would look new at its next message.
        RemoteServer keep = *it;
        forget_server(w, c, instance, "asked again");
        c->servers.push_back(keep);
        it = c->servers.end() - 1;
        ClusterMessage ask = cluster_message(*c, CLUSTER_ASK);
        ask.target = instance;
        cluster_send(c, ask);
    }
    it->seq = m.seq;
    // Whatever the kind of message, it proves the server alive, so cluster_tick does not depend on
    // beats alone.
    it->heard_ms = w->now_ms;
    switch (m.kind) {
    case CLUSTER_ASK:
        // A target of 0 asks all servers, as at the start and after a reconnect; any other value
        // asks one instance.
        if (m.target == 0 || m.target == c->instance) send_roster(w, c);
        break;
    case CLUSTER_ONLINE:
        player_online(w, c, m);
        break;
    case CLUSTER_OFFLINE:
        player_offline(w, c, m);
        break;
    case CLUSTER_CHAT:
        chat(w, m);
        break;
    case CLUSTER_TIME:
        time_news(w, m);
        break;
    case CLUSTER_BATTLE_BEGIN:
        battle_remote_begin(w, m.battle, m.instance);
        break;
    case CLUSTER_BATTLE_END:
        battle_remote_end(w, m.battle.id, m.battle.aborted);
        break;
    default:  // BEAT: heard already
        break;
    }
}

}  // namespace

// Builds a name from the host name up to its first dot, replacing characters outside letters,
// digits, '-' and '_' with '-': "game#2.lan" gives "game-2". An empty or unavailable host name
// gives "server".
std::string cluster_default_name() {
    char host[256] = {};
    // The last byte is kept out of reach, so the zeroed buffer stays terminated even if a long
    // name is cut.
    if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    std::string name;
    for (const char* p = host; *p && *p != '.' && name.size() < CLUSTER_SERVER_NAME_SIZE - 1; ++p) {
        char ch = *p;
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                  ch == '_';
        name += ok ? ch : '-';
    }
    return name.empty() ? "server" : name;
}

// Joins the cluster. w->cluster is set after the link has started, so a failed start leaves the
// world working as a single server.
ErrorCode cluster_start(Cluster* c, World* w, const std::string& conninfo, const char* name, int64_t beat_ms,
                        int64_t expiry_ms) {
    if (!cluster_server_name_valid(name)) return ERR_NAME;
    randombytes_buf(&c->instance, sizeof c->instance);
    // 0 has other meanings: a request to all servers as a target, and this server's own battle in
    // Battle::remote.
    if (c->instance == 0) c->instance = 1;
    copy_bounded(c->name, name);
    c->beat_ms = beat_ms;
    c->expiry_ms = expiry_ms;
    // One flag for each value of a 16-bit user id, so an id can index it without a range check.
    c->ids.assign(65536, false);
    TRY(cluster_link_start(&c->link, conninfo));
    w->cluster = c;
    // Whoever serves already tells us its players.
    ClusterMessage ask = cluster_message(*c, CLUSTER_ASK);
    cluster_send(c, ask);
    // Due at once, so the first tick already sends a beat and servers that do not know this one
    // ask for its players.
    c->next_beat_ms = w->now_ms;
    log_info("cluster: this server is %s", c->name);
    return ERR_OK;
}

// Lets the others drop this server's players at once instead of waiting for its silence to pass
// their expiry time.
void cluster_say_bye(World* w) {
    if (!w->cluster) return;
    cluster_send(w->cluster, cluster_message(*w->cluster, CLUSTER_BYE));
}

void cluster_stop(Cluster* c) {
    cluster_link_stop(&c->link);
    if (c->bad_payloads || c->link.dropped)
        log_info("cluster: %llu notifications refused, %llu not sent", static_cast<unsigned long long>(c->bad_payloads),
                 static_cast<unsigned long long>(c->link.dropped));
}

void cluster_receive(World* w) {
    Cluster* c = w->cluster;
    if (!c) return;
    bool reconnected = false;
    std::vector<std::string> got = cluster_link_take(&c->link, &reconnected);
    // The loss goes both ways, so this server asks for the other rosters and also sends its own.
    // Emptying the server list first means that the next message from each server sets its
    // sequence number anew instead of showing a gap.
    if (reconnected) {
        // Notifications were lost meanwhile: start the picture again.
        while (!c->servers.empty()) forget_server(w, c, c->servers.back().instance, "unknown after a reconnect");
        cluster_send(c, cluster_message(*c, CLUSTER_ASK));
        send_roster(w, c);
    }
    for (const std::string& p : got) {
        ClusterMessage m;
        ErrorCode e = cluster_decode(p.data(), p.size(), &m);
        if (e > 0) {
            // The first few are enough for the log; the count is told at the stop.
            if (c->bad_payloads++ < 8)
                log_warning("cluster: a notification refused (%s, %zu bytes)",
                            e == ERR_UNSUPPORTED ? "another format version" : "malformed", p.size());
            continue;
        }
        handle(w, c, m);
    }
}

void cluster_tick(World* w) {
    Cluster* c = w->cluster;
    if (!c) return;
    if (w->now_ms >= c->next_beat_ms) {
        c->next_beat_ms = w->now_ms + c->beat_ms;
        cluster_send(c, cluster_message(*c, CLUSTER_BEAT));
    }
    // Goes backwards because forget_server erases from the list being walked.
    for (size_t i = c->servers.size(); i-- > 0;)
        if (w->now_ms - c->servers[i].heard_ms > c->expiry_ms)
            forget_server(w, c, c->servers[i].instance, "not heard from: taken for dead");
}

bool cluster_user_id_taken(const World* w, uint16_t id) { return w->cluster && w->cluster->ids[id]; }

// Announces a local login to the cluster and shows the newcomer the remote players it may see,
// returning their number. A remote entry for the same kuski is dropped first, so the player does
// not meet a second copy of themselves.
size_t cluster_player_online(World* w, Client* c) {
    Cluster* cl = w->cluster;
    if (!cl) return 0;
    c->login_wall_ms = wall_ms();
    // An older login of the same player elsewhere leaves the list now;
    // its server closes it when it hears of this one.
    cl->local[c->account.id] = c->serial;
    if (size_t i = remote_player(*cl, c->account.id); i != SIZE_MAX) {
        // The servers' clocks may differ, and this login must still count as the newer one. If the
        // other server recorded 10500 and the clock here reads 10200, the login is stamped 10501.
        c->login_wall_ms = std::max(c->login_wall_ms, cl->players[i].player.login_ms + 1);
        forget(w, cl, i);
    }
    ClusterMessage m = cluster_message(*cl, CLUSTER_ONLINE);
    m.player = player_of(*c, c->login_wall_ms);
    cluster_send(cl, m);
    size_t seen = 0;
    for (const RemotePlayer& r : cl->players)
        if (can_see(*c, r.player)) {
            introduce(w, c, *cl, r);
            ++seen;
        }
    return seen;
}

// Sends the same kind of message as a login but with the old login time, by which player_online on
// the other servers recognises changed settings. A client that has not logged in has nothing to
// announce.
void cluster_player_changed(World* w, Client* c) {
    if (!w->cluster || !c->id) return;
    ClusterMessage m = cluster_message(*w->cluster, CLUSTER_ONLINE);
    m.player = player_of(*c, c->login_wall_ms);
    cluster_send(w->cluster, m);
}
