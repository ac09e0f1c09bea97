/*
 * Turns the session's users and time tables and the battle queue into rows of text cells for the
 * online lists, and passes chat lines from the user interface to the server. net_install_ui_hooks
 * hands over the callbacks with the client as their user pointer. When a list wants its rows,
 * online_rows picks the source by the list's kind, and time_row formats the entries that are
 * times. Names are copied into the cells, so a row does not point back into the session.
 */
#include "net/net_ui.h"

#include <cstdio>
#include <string>

#include "base/console_out.h"
#include "base/format.h"
#include "net/net.h"
#include "net/net_battle.h"
#include "net/net_commands.h"
#include "net/online_client.h"
#include "net/session.h"
#include "sim/level_names.h"
#include "ui/online_list.h"
#include "ui/ui_net.h"

// Stops the build when the session's tables and the lists' tables are resized apart.
static_assert(NET_TABLE_CAPACITY == ONLINE_TABLE_CAPACITY);

namespace {

constexpr const char* MARKER = "\x95";

std::string level_text(const LevelRef& ref) {
    char text[LEVEL_NAME_SIZE];
    level_display_name(text, ref);
    return text;
}

// Both layouts have six cells, and their order must match the list's columns. Finished times give
// marker, name, replay id, level, time, date; the tables give marker, rank, name, replay id, time,
// date.
OnlineRow time_row(OnlineClient* client, const TimeRecord& t, size_t rank, bool finished, uint32_t now, bool ms, const char* date_format) {
    OnlineRow row;
    const Battles& battles = net_battles(client);
    // -1 stands for no battle, here as in the battle_id of a time.
    const int32_t running = battles.state.running ? battles.state.battle_id : -1;
    const int state = online_marker_state(t.battle_id, t.flags, running);
    // Without the 0x02 bit the marker is -1, which leaves its cell empty further down; the cell is
    // still added so the other columns keep their places.
    row.marker = (t.flags & 0x02) ? state : -1;
    // A time driven in a battle is shown as public whatever its flags; the flags decide only for
    // the others.
    row.public_state = t.battle_id != -1 ? ONLINE_PUBLIC : online_marker_state(-1, t.flags, -1);
    row.replay_id = t.replay_id;
    char result[32];
    format_result_time(result, sizeof result, t.time, ms);
    char name[NET_USER_NAME + 1];
    std::snprintf(name, sizeof name, "%s", t.name);
    row.cells.push_back(row.marker >= 0 ? MARKER : "");
    if (!finished) row.cells.push_back(online_number_text("%llu.", rank));
    row.cells.push_back(name);
    row.cells.push_back(online_number_text("%llu", static_cast<unsigned long long>(t.replay_id)));
    if (finished) row.cells.push_back(level_text(level_ref_make(t.level, static_cast<uint32_t>(t.identity))));
    row.cells.push_back(result);
    row.cells.push_back(online_date_text(t.date, now, date_format));
    return row;
}

const TimeTable* table_of(OnlineClient* client, int kind) {
    Session& s = client->session;
    switch (kind) {
        case ONLINE_BEST: return &s.best;
        case ONLINE_PERSONAL: return &s.personal;
        case ONLINE_BATTLE: return &s.battle;
        // Null for other kinds, which online_rows turns into an empty list.
        default: return nullptr;
    }
}

// Rows are added to the end of list.rows; nothing is cleared here.
void online_rows(void* user, OnlineList& list, uint32_t now, bool milliseconds, const char* date_format) {
    OnlineClient* client = online_client_at(user);
    switch (list.kind) {
        case ONLINE_PLAYERS:
            for (size_t i = 0; i < session_user_count(client); ++i) {
                const NetUser* u = session_user_at(client, i);
                OnlineRow row;
                char name[NET_USER_NAME + 1], team[NET_TEAM + 3];
                std::snprintf(name, sizeof name, "%s", u->name);
                team[0] = 0;
                // The buffer's 3 extra bytes hold the two brackets and the terminator. The
                // precision stops reading after NET_TEAM characters, so a team that fills its
                // field needs no terminator: "ab" becomes "[ab]", no team stays empty.
                if (u->team[0]) std::snprintf(team, sizeof team, "[%.*s]", static_cast<int>(NET_TEAM), u->team);
                row.cells = {std::string(name), std::string(team), level_text(u->level)};
                row.level = u->level;
                list.rows.push_back(std::move(row));
            }
            break;
        case ONLINE_FINISHED: {
            const FinishedTimes& f = client->session.finished;
            // The rank is passed but does not show, since finished rows have a level cell in its
            // place.
            for (size_t i = 0; i < f.count; ++i)
                list.rows.push_back(time_row(client, *finished_times_at(f, i), i + 1, true, now, milliseconds, date_format));
            break;
        }
        case ONLINE_QUEUE: {
            const Battles& b = net_battles(client);
            // Without a queue n is 0 and the entries are not touched.
            for (int64_t i = 0, n = b.queue ? battle_queue_count(b) : 0; i < n; ++i) {
                const BattleQueueEntry* e = battle_queue_at(b, i);
                char name[BATTLE_NAME_SIZE + 1];
                std::snprintf(name, sizeof name, "%s", e->name);
                OnlineRow row;
                row.cells = {std::string(name), std::string(battle_type_short(e->type)),
                             online_number_text("%llu min", e->minutes)};
                list.rows.push_back(std::move(row));
            }
            break;
        }
        default: {
            const TimeTable* t = table_of(client, list.kind);
            for (size_t i = 0; t && i < t->count; ++i)
                list.rows.push_back(time_row(client, t->entries[i], i + 1, false, now, milliseconds, date_format));
            break;
        }
    }
}


bool ui_connected(void* user) {
    OnlineClient* client = online_client_at(user);
    return net_is_connected(client);
}
void ui_say(void* user, const char* text, const char* channel) {
    OnlineClient* client = online_client_at(user);
    if (!net_is_connected(client)) {
        console_error("Need to be connected to use chat");
        return;
    }
    // The channel comes before the text here, the other way round than in the hook's own
    // parameters.
    net_send_chat(client, channel, text);
}

}  // namespace

void net_install_ui_hooks(OnlineClient* client, bool on) {
    const UiNetHooks hooks = {client, ui_connected, ui_say};
    // Turning off passes null for both hooks and does not use the client. Do it before the client
    // goes away, since the callbacks work on the pointer given here.
    ui_set_net_hooks(on ? &hooks : nullptr);
    online_list_set_source(on ? online_rows : nullptr, on ? client : nullptr);
}
