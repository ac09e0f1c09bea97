// The players list, the spy list with its cursor, and the events that drive
// each player's live playback (sim/spy.h calls back into user_take_event).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/clock.h"
#include "base/log.h"
#include "base/ui_queue.h"
#include "net/online_client.h"
#include "net/session.h"
#include "sim/game.h"
#include "sim/input_block.h"
#include "ui/panel_ids.h"

namespace {


// False with no game or no loaded level, so a begin or a snapshot starts playback just when the
// level loaded here is the one last stored for that user.
bool on_local_level(const OnlineClient* client, const NetUser& user) {
    const Game* g = client->game;
    return g && g->level_loaded && level_ref_equal(g->level_ref, user.level);
}

// Compares pointers, not ids or names. -1 means not listed, which matches the value the spy cursor
// uses for nobody selected.
int64_t spy_index(OnlineClient* client, const NetUser* user) {
    for (uint64_t i = 0; i < client->session.spy.size(); ++i)
        if (client->session.spy[i] == user) return static_cast<int64_t>(i);
    return -1;
}

// The order rules of a player's events: those of the local run, with a
// snapshot allowed after anything and inputs also after a snapshot.
bool user_allowed(int32_t kind, int32_t last) {
    // A last of -1 is what user_stop_playback leaves behind. From there a level, a begin or a
    // snapshot is accepted, while an end or inputs are refused because there is no run for them to
    // continue.
    switch (kind) {
        case SPY_EVENT_LEVEL: return true;
        case SPY_EVENT_BEGIN: return last == -1 || last == SPY_EVENT_LEVEL || last == SPY_EVENT_END;
        case SPY_EVENT_END: return last == SPY_EVENT_BEGIN || last == SPY_EVENT_INPUTS;
        case SPY_EVENT_DSTATE: return true;
        case SPY_EVENT_INPUTS:
            return last == SPY_EVENT_BEGIN || last == SPY_EVENT_INPUTS || last == SPY_EVENT_DSTATE;
        default: return false;
    }
}

void refresh_status() { ui_post_request(WND_STATUS, PNL_STATUS, UI_REQ_REFRESH); }

// ---- the playback's hooks

uint64_t hook_count(void* user) {
    OnlineClient* client = online_client_at(user);
    return client->session.players.size();
}
// The simulation lives inside the user record, so the pointer leads straight into the player's
// state. An index past the end gives null.
SpyPlayer* hook_player(void* user, uint64_t i) {
    OnlineClient* client = online_client_at(user);
    return i < client->session.players.size() ? &client->session.players[i]->sim : nullptr;
}
// Looks at the oldest event without removing it; hook_take consumes it. On false, kind and arrival
// are left unwritten.
bool hook_peek(void* user, uint64_t i, int* kind, int64_t* arrival) {
    OnlineClient* client = online_client_at(user);
    if (i >= client->session.players.size()) return false;
    NetUser* player = client->session.players[i];
    if (player->events.empty()) return false;
    const UserEvent* e = &player->events.front();
    *kind = e->kind;
    *arrival = e->arrival;
    return true;
}
void hook_take(void* user, uint64_t i) {
    OnlineClient* client = online_client_at(user);
    if (i < client->session.players.size()) user_take_event(client, client->session.players[i]);
}
// Resets every player but leaves the queued events where they are. The cursor is an index into the
// spy list, so it has to go back to -1 together with the clearing.
void hook_stop_all(void* user) {
    OnlineClient* client = online_client_at(user);
    for (uint64_t i = 0; i < client->session.players.size(); ++i) user_stop_playback(client->session.players[i]);
    client->session.spy.clear();
    client->session.spy_cursor = -1;
    refresh_status();
}

}  // namespace

int spy_name_compare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // The cast keeps characters from 128 up from reaching tolower as negative numbers, for
        // which it is undefined.
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        // Example: "Bob" and "bobby" match for three characters, then 0 meets 'b' and the result
        // is -1.
        if (ca != cb) return ca < cb ? -1 : 1;  // a name that ends (0) sorts first
        if (ca == 0) return 0;
    }
}

NetUser* session_find_user(OnlineClient* client, uint16_t id) {
    for (uint64_t i = 0; i < client->session.players.size(); ++i) {
        NetUser* user = client->session.players[i];
        if (user->id == id) return user;
    }
    return nullptr;
}

size_t session_user_count(OnlineClient* client) { return client->session.players.size(); }
NetUser* session_user_at(OnlineClient* client, size_t i) { return i < client->session.players.size() ? client->session.players[i] : nullptr; }
size_t session_spy_count(OnlineClient* client) { return client->session.spy.size(); }
NetUser* session_spy_at(OnlineClient* client, size_t i) { return i < client->session.spy.size() ? client->session.spy[i] : nullptr; }

// The cursor is tested for negative before the cast to unsigned; null covers both an empty
// selection and an index beyond the list.
NetUser* session_spied_user(OnlineClient* client) {
    const int64_t c = client->session.spy_cursor;
    return c >= 0 && static_cast<uint64_t>(c) < client->session.spy.size() ? client->session.spy[static_cast<uint64_t>(c)]
                                                              : nullptr;
}

// Keeps the list sorted by name without regard to case and free of duplicates. A name equal to one
// already listed goes after it, since the search moves on while the comparison is at most 0.
void spy_list_add(OnlineClient* client, NetUser* user) {
    if (spy_index(client, user) >= 0) return;
    uint64_t at = 0;
    while (at < client->session.spy.size() && spy_name_compare(client->session.spy[at]->name, user->name) <= 0) ++at;
    if (client->session.spy.insert(at, user) > 0) {
        log_error("memory");
        return;
    }
    // Keeps the cursor on the same user. With the cursor at 2, an insertion at 1 or 2 moves it to
    // 3 and one at 3 leaves it alone; -1 stays -1.
    if (client->session.spy_cursor >= 0 && static_cast<int64_t>(at) <= client->session.spy_cursor) client->session.spy_cursor += 1;
}

void spy_list_remove(OnlineClient* client, NetUser* user) {
    const int64_t i = spy_index(client, user);
    if (i < 0) return;
    client->session.spy.remove(static_cast<uint64_t>(i));
    // Removing the selected user selects nobody rather than the neighbour who slides into the
    // slot. Removal below the cursor shifts it down by one, so the selection itself is unchanged
    // and no refresh is posted.
    if (client->session.spy_cursor == i) {
        client->session.spy_cursor = -1;
        refresh_status();
    } else if (client->session.spy_cursor > i) {
        client->session.spy_cursor -= 1;
    }
}

// Just the sign of step matters: 0 deselects, a positive step looks for the next user whose
// playback is active, a negative one for the previous.
void session_move_spy_cursor(OnlineClient* client, int step) {
    Session& ss = client->session;
    const int64_t n = static_cast<int64_t>(ss.spy.size());
    auto active = [&](int64_t i) { return ss.spy[static_cast<uint64_t>(i)]->sim.active; };
    if (step == 0) {
        ss.spy_cursor = -1;
    } else if (step > 0) {
        // With nobody selected the search begins at the first entry. Running off the end selects
        // nobody, so with three active users, steps forward from -1 give 0, 1, 2, -1 and then 0
        // again.
        int64_t i = ss.spy_cursor < 0 ? 0 : ss.spy_cursor + 1;
        while (i < n && !active(i)) ++i;
        ss.spy_cursor = i < n ? i : -1;
    } else {
        // The mirror image, starting from the last entry. A search that finds nobody ends with i
        // at -1, which is already the value for no selection; an empty list gives -1 at once.
        int64_t i = ss.spy_cursor < 0 ? n - 1 : ss.spy_cursor - 1;
        while (i >= 0 && !active(i)) --i;
        ss.spy_cursor = i;
    }
    refresh_status();
}

// Discards the pending inputs and the order history, but keeps the bike state, prev_input, options
// and lag. Because it clears active and last_applied, code that starts playback must set both
// after calling it.
void user_stop_playback(NetUser* user) {
    SpyPlayer& p = user->sim;
    p.active = false;
    p.input_pos = 0;
    p.input_count = 0;
    p.accumulator = 0.0f;
    user->last_applied = -1;
}

void user_take_event(OnlineClient* client, NetUser* user) {
    UserEvent* e = user->events.take();
    if (!e) return;
    SpyPlayer& p = user->sim;
    // One frame counts as 0.002 s, so 700 buffered frames make a lag of 1.4 s. Up to 1.3 s the lag
    // is instead the time since the event arrived, where 4294967296 raw units are one second: a
    // difference of 2147483648 gives 0.5. This runs before an inputs event lowers buffered_frames
    // below.
    const double buffered = static_cast<double>(user->buffered_frames) * 0.002;
    if (buffered > 1.3) {
        p.lag = static_cast<float>(buffered);
    } else {
        p.lag = static_cast<float>(static_cast<double>(online_now(client).raw - e->arrival) / 4294967296.0);
    }
    const bool allowed = user_allowed(e->kind, user->last_applied);
    switch (e->kind) {
        // Accepted after anything. Playback of the old level cannot go on, so the user leaves the
        // spy list until a begin or a snapshot matches the new one.
        case SPY_EVENT_LEVEL:
            user->level = e->level;
            user_stop_playback(user);
            spy_list_remove(client, user);
            session_refresh_players(client);
            user->last_applied = SPY_EVENT_LEVEL;
            return;
        case SPY_EVENT_BEGIN:
            if (!allowed) break;
            if (on_local_level(client, *user)) {
                bike_init(&p.state, game_collision(client->game));
                p.prev_input = InputFrame{};
                // Must come before active and last_applied are set below, as it resets both; here
                // it drops inputs left over from the previous run.
                user_stop_playback(user);
                spy_list_add(client, user);
                p.options = e->flags & 1;
                p.battle_counts = (e->flags & 1) != 0;
                p.active = true;
                user->last_applied = SPY_EVENT_BEGIN;
            } else {
                // A run on another level is not played. last_applied stays at -1, so the inputs
                // that follow it are refused until a new begin or snapshot.
                user_stop_playback(user);
                spy_list_remove(client, user);
                log_error("_beg(): lev");
            }
            return;
        case SPY_EVENT_END:
            if (!allowed) break;
            // Compares the outcome simulated here with the one the event carries. A mismatch is
            // logged, and if the bike here is still running it is put back to its starting state.
            if (bike_run_state(p.state) != e->flags) {
                log_error("frame: %llu    inp_i: %llu/%llu", static_cast<unsigned long long>(p.state.frame),
                          static_cast<unsigned long long>(p.input_pos), static_cast<unsigned long long>(p.input_count));
                log_error("user status %d != eev %d", static_cast<int>(bike_run_state(p.state)),
                          static_cast<int>(e->flags));
                if (bike_run_state(p.state) == RUN_RUNNING && client->game) bike_init(&p.state, game_collision(client->game));
            }
            // The user keeps the place in the spy list, but session_move_spy_cursor now passes
            // over the entry.
            p.active = false;
            user->last_applied = SPY_EVENT_END;
            return;
        case SPY_EVENT_DSTATE:
            if (!on_local_level(client, *user)) break;
            // The next input block is decoded against prev_input, so the snapshot has to supply it
            // along with the state.
            p.prev_input = InputFrame{e->prev_input, 0};
            p.options = e->flags & 1;
            p.battle_counts = (e->flags & 1) != 0;
            p.state = e->state;
            user_stop_playback(user);
            spy_list_add(client, user);
            p.active = true;
            user->last_applied = SPY_EVENT_DSTATE;
            return;
        case SPY_EVENT_INPUTS: {
            // Counted down before the order check, so a refused block also leaves the buffered
            // total. The total stops at 0 instead of wrapping.
            user->buffered_frames =
                user->buffered_frames >= INPUT_BLOCK_FRAMES ? user->buffered_frames - INPUT_BLOCK_FRAMES : 0;
            if (!allowed) break;
            size_t n = 0;
            if (input_block_decode(p.prev_input, e->inputs, e->input_size, p.inputs, &n) == 0) {
                log_error("failed to decode input");
                return;
            }
            // Carries the last decoded frame over to the next block's decoding; an empty block
            // leaves the earlier one in force.
            if (n) p.prev_input = p.inputs[n - 1];
            p.input_count = n;
            p.input_pos = 0;
            p.active = true;
            user->last_applied = SPY_EVENT_INPUTS;
            return;
        }
        default:
            break;
    }
    // Reached by each break above: an event out of order, a snapshot for another level or an
    // unknown kind. Playback ends, and the reset order history means a level, begin or snapshot is
    // needed to resume.
    user_stop_playback(user);
    spy_list_remove(client, user);
}

// The client is handed over as the user pointer that online_client_at turns back into a client in
// each hook, so it must outlive the hooks. The initialisers follow the member order of SpyHooks.
SpyHooks session_spy_hooks(OnlineClient* client) {
    return SpyHooks{client, hook_count, hook_player, hook_peek, hook_take, hook_stop_all};
}

// The same list is shown by two panels in different windows, so both get the refresh and the new
// title. snprintf cuts a title that would not fit.
void session_refresh_players(OnlineClient* client) {
    char title[UI_TITLE_SIZE];
    std::snprintf(title, sizeof title, "Players online (%zu)", static_cast<size_t>(client->session.players.size()));
    for (int panel : {PNL_KUSKI, PNL_KUSKI2}) {
        const int window = panel == PNL_KUSKI ? WND_NET : WND_MENU;
        ui_post_request(window, panel, UI_REQ_REFRESH);
        ui_post_text(window, panel, UI_IN_TITLE, title);
    }
}
