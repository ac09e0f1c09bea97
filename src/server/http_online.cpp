/*
 * Keeps a shared list of the players on this server and its cluster for other threads to read. The
 * loop gathers and sorts a new list without the lock, then swaps it in under the lock. Readers
 * copy the whole list under the same lock, so they get one complete state and can use it at
 * leisure.
 */
#include "server/http_online.h"

#include <algorithm>

#include "server/cluster_state.h"
#include "server/world.h"

void online_publish(OnlineBoard* board, const World* w) {
    // The -1 of a new board lets the first call through whatever the clock says. After a copy at
    // 1000, a call at 1150 returns and one at 1200 copies again.
    if (board->published_ms >= 0 && w->now_ms - board->published_ms < ONLINE_PUBLISH_MS) return;
    std::vector<OnlinePlayer> players;
    for (const auto& c : w->clients) {
        if (!c->id || c->dead) continue;
        OnlinePlayer p;
        p.kuski = c->account.id;
        p.name = c->account.name;
        p.visibility = c->visibility;
        p.level = c->level;
        p.on_level = c->on_level;
        players.push_back(std::move(p));
    }
    if (w->cluster)
        for (const RemotePlayer& r : w->cluster->players) {
            OnlinePlayer p;
            p.kuski = r.player.kuski;
            p.name = r.player.name;
            p.visibility = r.player.visibility;
            for (const RemoteServer& s : w->cluster->servers)
                if (s.instance == r.instance) p.server = s.name;
            players.push_back(std::move(p));
        }
    std::sort(players.begin(), players.end(), [](const OnlinePlayer& a, const OnlinePlayer& b) { return a.name < b.name; });
    std::lock_guard<std::mutex> hold(board->lock);
    // The old list leaves in `players`, which is destroyed after the lock is released, so readers
    // do not wait while it is freed.
    board->players.swap(players);
    board->published_ms = w->now_ms;
}

void online_publish_hook(void* user, const World* w) { online_publish(static_cast<OnlineBoard*>(user), w); }

std::vector<OnlinePlayer> online_snapshot(OnlineBoard* board) {
    std::lock_guard<std::mutex> hold(board->lock);
    return board->players;
}
