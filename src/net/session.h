// The online session: what makes the client a member of the server's world
// once the connection is up. It logs in, reports the local runs from the
// game's eev queue (join, begin, input blocks, end) in their order, keeps the
// players list and the spy list of those replaying a run on the local level,
// feeds the live playback of sim/spy.h from each player's queue of events,
// keeps the time tables and routes chat and server notices.
//
// The session reaches the panels only through the UI input queue (refresh
// and title requests) and the console output channels; the chat goes to its
// message log. Lines it "logs" go to the diagnostic log at error level.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "net/proto/codec.h"
#include "net/session_state.h"
#include "sim/spy.h"

struct OnlineClient;

// Start-up row "online lists": the players and spy lists, the tables, the
// eev queue, the chat log and the battle queue; then a cleared session.
[[nodiscard]] ErrorCode online_lists_init(OnlineClient* client);
void online_lists_free(OnlineClient* client);

// Called by the connection (net/connection.cpp).
void session_register_handlers(OnlineClient* client);
void session_start(OnlineClient* client);           // the connect completed
void session_forward_events(OnlineClient* client);  // first thing of every connected step
void session_on_drop(OnlineClient* client);         // the connection ended
void session_after_steps(OnlineClient* client, float frame_time);
// For the orderly disconnect: queues `cfin` for a run in progress when the
// order allows an end (ERR_OK also when nothing was needed), else the queue error.
[[nodiscard]] ErrorCode session_queue_run_end(OnlineClient* client);

// Clears the session (users, lists, tables, eev queue, last sent kind) and
// refreshes the players panels.
void session_clear(OnlineClient* client);

// `cset` kinds for the cvars (values outside 0..2 as the table says).
uint8_t cset_kind_hidden(int hidden);
uint8_t cset_kind_pubrecs(int pubrecs);
ErrorCode session_send_setting(OnlineClient* client, uint8_t kind, int64_t value);

// Players and the spy list (net/users.cpp).
NetUser* session_find_user(OnlineClient* client, uint16_t id);
size_t session_user_count(OnlineClient* client);
NetUser* session_user_at(OnlineClient* client, size_t index);
size_t session_spy_count(OnlineClient* client);
NetUser* session_spy_at(OnlineClient* client, size_t index);
// The user under the spy cursor, or null.
NetUser* session_spied_user(OnlineClient* client);
// spynext (+1), spyprev (-1), spynone (0).
void session_move_spy_cursor(OnlineClient* client, int step);
void spy_list_add(OnlineClient* client, NetUser* user);
void spy_list_remove(OnlineClient* client, NetUser* user);
void user_stop_playback(NetUser* user);
// Takes and applies the next event of a user (the playback's take_event).
void user_take_event(OnlineClient* client, NetUser* user);
SpyHooks session_spy_hooks(OnlineClient* client);
void session_refresh_players(OnlineClient* client);

// Time tables (net/times.cpp).
void time_table_add(TimeTable* table, const TimeRecord& entry);
void finished_times_add(FinishedTimes* ring, const TimeRecord& entry);
const TimeRecord* finished_times_at(const FinishedTimes& ring, size_t index);
void session_mark_replay_public(OnlineClient* client, int64_t replay_id, uint8_t state);
// Refresh requests for the panels whose tables changed.
void session_refresh_changed_tables(OnlineClient* client);

// Chat and server notices (net/chat.cpp).
void session_route_chat(OnlineClient* client, const MsgSChat& chat);

// Name ordering of the spy list: lower-cased character by character, the
// shorter name first when one ends.
int spy_name_compare(const char* a, const char* b);
