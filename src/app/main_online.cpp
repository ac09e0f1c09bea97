// The online players in the scene: the riders the session replays live on
// the local level (the spy list), the one under the spy cursor, each with
// its kuski's shirt from the kuski cache, and the apples taken in an apple
// battle; and the shirts of the game's own kuski and of replays' drivers.
// The scene reads them through SceneOnline without knowing the online
// client.
#include <cstdio>

#include "app/main_entry.h"
#include "base/console_out.h"
#include "base/log.h"
#include "console/cvar_table.h"
#include "net/kuski_cache.h"
#include "net/net.h"
#include "net/net_files.h"
#include "net/online_client.h"
#include "net/session.h"
#include "render/scene.h"
#include "render/timer.h"
#include "sim/game.h"

namespace {

OnlineClient program_online;

int online_count(void*) { return static_cast<int>(session_spy_count(entry_online())); }

// A rider of the spy list is drawn while its run is being received, or when
// it is the one spied on; with `showothers` off, only the one spied on.
const BikeState* online_player(void*, int i, bool* spied, const Texture** shirt) {
    NetUser* user = session_spy_at(entry_online(), static_cast<size_t>(i));
    if (!user) return nullptr;
    *spied = user == session_spied_user(entry_online());
    const CvarValues* cv = net_cvars(entry_online());
    const bool others = !cv || cv->showothers;
    if (!*spied && (!user->sim.active || !others)) return nullptr;
    *shirt = static_cast<const Texture*>(net_kuski_shirt(entry_online(), user->kuski_id));
    return &user->sim.state;
}

bool apple_battle_here() { return entry_game() && entry_game()->battle_level; }

const BikeState* online_spied(void*, const uint8_t** apple_set) {
    NetUser* user = session_spied_user(entry_online());
    if (!user) return nullptr;
    *apple_set = apple_battle_here() && user->sim.battle_counts ? user->sim.battle_apples : nullptr;
    return &user->sim.state;
}

const uint8_t* own_apple_set(void*) {
    NetUser* own = entry_online()->session.own_user;
    return own && apple_battle_here() ? own->sim.battle_apples : nullptr;
}

// The left timer: online, the best of the own times on the level the server
// confirmed (the personal-times table holds only those); offline, the own
// best in the local store.
bool personal_time(void*, int32_t* time) {
    if (!net_is_connected(entry_online())) return entry_local_personal_best(time);
    const Session& s = entry_online()->session;
    if (!s.level_confirmed || s.personal.count == 0) return false;
    *time = s.personal.entries[0].time;
    return true;
}

// The game holds kuski cache records for its own kuski and replays' drivers.
const Texture* kuski_shirt(void*, const void* kuski) {
    KuskiCache* cache = &entry_online()->kuskis;
    if (!cache->created) return nullptr;
    return static_cast<const Texture*>(kuski_shirt_texture(cache, static_cast<KuskiEntry*>(const_cast<void*>(kuski))));
}

// A ghost's label names the kuski of its record (KUSKI_NAME_SIZE bytes,
// not always terminated).
const char* kuski_label(void*, const void* kuski) {
    static char name[KUSKI_NAME_SIZE + 1];
    const auto* entry = static_cast<const KuskiEntry*>(kuski);
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(KUSKI_NAME_SIZE), entry->name);
    return name;
}

}  // namespace

OnlineClient* entry_online() { return &program_online; }

ErrorCode entry_kuski_cache_start() {
    KuskiCache* cache = &program_online.kuskis;
    TRY(kuski_cache_init(cache));
    if (kuski_cache_load(cache, KUSKI_CACHE_PATH, SHIRT_CACHE_PATH) > 0) console_error("Kuski cache corrupt");
    return ERR_OK;
}

void entry_kuski_cache_stop() {
    KuskiCache* cache = &program_online.kuskis;
    if (!cache->created) return;
    // Only a cache is lost when it cannot be written; the next start reads
    // what was there or starts empty.
    if (kuski_cache_save(*cache, KUSKI_CACHE_PATH, SHIRT_CACHE_PATH) > 0) log_error("kuski cache not saved");
    kuski_cache_free(cache);
}

void entry_scene_online_install() {
    timer_sources.personal_time = personal_time;
    SceneOnline& online = entry_scene()->online;
    online.user = nullptr;
    online.count = online_count;
    online.player = online_player;
    online.spied = online_spied;
    online.own_apple_set = own_apple_set;
    online.kuski_shirt = kuski_shirt;
    online.kuski_name = kuski_label;
}
