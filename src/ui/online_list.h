// The online tables as the user interface holds them: the players, the best
// and personal times, the battle results, the finished times and the battle
// queue, once in the online window and once in the menu window. The rows
// come from the online client, which sits above the user interface and
// installs their source; every change reaches the panels as a refresh
// request on the UI input queue, after which they ask for the rows again.
// What a row does (go to a player's level, download a replay or a merge of
// two, cycle a replay's public state) is a console line through PanelOut, so
// this logic runs without a window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/level_file.h"
#include "ui/panel_event.h"

enum OnlineListKind : int {
    ONLINE_PLAYERS = 0,
    ONLINE_BEST = 1,
    ONLINE_PERSONAL = 2,
    ONLINE_BATTLE = 3,
    ONLINE_FINISHED = 4,
    ONLINE_QUEUE = 5,
};

// Public state as the marker shows it: 0 private, 1 public, 2 team.
enum : int { ONLINE_PRIVATE = 0, ONLINE_PUBLIC = 1, ONLINE_TEAM = 2 };

// Rows a time table holds at most (the list keeps room for them).
constexpr size_t ONLINE_TABLE_CAPACITY = 100;

struct OnlineRow {
    std::vector<std::string> cells;
    int marker = -1;  // public state of the marker, -1 when none is shown
    int64_t replay_id = 0;
    int public_state = ONLINE_PRIVATE;  // for `recpublic` (a battle entry counts as public)
    LevelRef level;                     // players: the user's level
};

struct OnlineList {
    int kind = ONLINE_PLAYERS;
    bool menu_window = false;  // the menu window's instance
    std::vector<OnlineRow> rows;
    int selected = -1;
    int marked = -1;
    bool to_top = false;  // the view should scroll to the top
};

// Appends the rows of list.kind to list.rows (empty on entry), with dates
// relative to now.
using OnlineRowsSource = void (*)(void* user, OnlineList& list, uint32_t now, bool milliseconds,
                                  const char* date_format);
// Null: the tables stay empty.
void online_list_set_source(OnlineRowsSource source, void* user);

// The kind and window of an online panel id (PNL_KUSKI to PNL_FTIMES2);
// false for any other.
[[nodiscard]] bool online_list_kind(int panel_id, int* kind, bool* menu_window);
// Asks the source for the rows again, keeping the selection and the mark
// where they still fit. Not connected, the best and personal tables show the
// local store's times of the loaded level instead (panels_times(); no marker
// and no replay to download).
void online_list_fill(OnlineList& list, uint32_t now, bool milliseconds, const char* date_format);
// One panel event and what the panel's window does next.
PanelAnswer online_list_event(OnlineList& list, int event, int argument, const PanelOut& out);

// A number through a printf format of one integer ("%llu.", "%llu min"),
// and a date as an age ("$" formats) or through a strftime format.
std::string online_number_text(const char* format, unsigned long long v);
std::string online_date_text(int32_t date, uint32_t now, const char* date_format);

// The marker's public state for a time entry: a battle entry is private
// while its battle runs and public after; others by flags bits 2 and 3.
int online_marker_state(int32_t battle_id, uint8_t flags, int32_t running_battle);
