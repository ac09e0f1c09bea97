// The time tables the server fills: best and personal times and battle
// results sorted by time, finished times in arrival order.
#include <cstring>
#include <initializer_list>

#include "base/ui_queue.h"
#include "net/online_client.h"
#include "net/session.h"
#include "ui/panel_ids.h"

// Keeps time records in two shapes: tables sorted by time, and a ring in arrival order. A sorted
// insert walks past equal times, so a tie ranks behind the earlier record, and the spare slot
// beyond `NET_TABLE_CAPACITY` gives the shift room before the trim. Accepted changes set a
// `changed` flag, which the refresh step later turns into panel requests.
void time_table_add(TimeTable* table, const TimeRecord& entry) {
    size_t at = 0;
    while (at < table->count && table->entries[at].time <= entry.time) ++at;
    if (at == table->count && table->count >= NET_TABLE_CAPACITY) return;  // slower than a full table
    std::memmove(&table->entries[at + 1], &table->entries[at], (table->count - at) * sizeof(TimeRecord));
    table->entries[at] = entry;
    table->count += 1;
    if (table->one_per_kuski) {
        // The newest entry of a kuski replaces the older one, wherever it stands.
        for (size_t i = 0; i < table->count; ++i) {
            if (i == at || table->entries[i].kuski_id != entry.kuski_id) continue;
            // Closes the gap at `i`: with `count` 5 and `i` 1, three records move down.
            std::memmove(&table->entries[i], &table->entries[i + 1], (table->count - i - 1) * sizeof(TimeRecord));
            table->count -= 1;
            break;
        }
    }
    // Without a removal above, a full table holds 101 entries here; this drops the slowest.
    if (table->count > NET_TABLE_CAPACITY) table->count = NET_TABLE_CAPACITY;
    table->changed = true;
}

void finished_times_add(FinishedTimes* ring, const TimeRecord& entry) {
    if (ring->count == NET_TABLE_CAPACITY) {
        // The oldest slot takes the new record, then `first` moves on, wrapping from 99 to 0.
        ring->entries[ring->first] = entry;
        ring->first = (ring->first + 1) % NET_TABLE_CAPACITY;
    } else {
        ring->entries[(ring->first + ring->count) % NET_TABLE_CAPACITY] = entry;
        ring->count += 1;
    }
    ring->changed = true;
}

// Index 0 is the oldest record; with `first` 30, index 80 reads slot 10. Past the count it gives
// null.
const TimeRecord* finished_times_at(const FinishedTimes& ring, size_t index) {
    if (index >= ring.count) return nullptr;
    return &ring.entries[(ring.first + index) % NET_TABLE_CAPACITY];
}

namespace {

// Clears both state bits before setting one: flags 0x0D with state 1 become 0x05. States other
// than 1 and 2 leave both clear.
void mark_public(TimeRecord* t, uint8_t state, bool* changed) {
    t->flags = static_cast<uint8_t>(t->flags & ~0x0C);
    if (state == 1) t->flags |= 0x04;
    if (state == 2) t->flags |= 0x08;
    *changed = true;
}

}  // namespace

// A replay may stand in several tables, so each is searched, but only its first match there is
// marked.
void session_mark_replay_public(OnlineClient* client, int64_t replay_id, uint8_t state) {
    Session& s = client->session;
    for (TimeTable* t : {&s.best, &s.personal, &s.battle}) {
        for (size_t i = 0; i < t->count; ++i) {
            if (t->entries[i].replay_id != replay_id) continue;
            mark_public(&t->entries[i], state, &t->changed);
            break;
        }
    }
    for (size_t i = 0; i < s.finished.count; ++i) {
        TimeRecord* t = &s.finished.entries[(s.finished.first + i) % NET_TABLE_CAPACITY];
        if (t->replay_id != replay_id) continue;
        mark_public(t, state, &s.finished.changed);
        break;
    }
}

void session_refresh_changed_tables(OnlineClient* client) {
    Session& s = client->session;
    struct Row {
        bool* changed;
        int panel;
    };
    const Row rows[] = {{&s.best.changed, PNL_BTIMES},
                        {&s.personal.changed, PNL_PTIMES},
                        {&s.battle.changed, PNL_BATIMES},
                        {&s.finished.changed, PNL_FTIMES}};
    for (const Row& r : rows) {
        if (!*r.changed) continue;
        *r.changed = false;
        ui_post_request(WND_NET, r.panel, UI_REQ_REFRESH);
        // Relies on the menu's panel id being one above its `WND_NET` counterpart.
        ui_post_request(WND_MENU, r.panel + 1, UI_REQ_REFRESH);
    }
}
