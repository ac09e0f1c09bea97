// The online panels: the players, the best and personal times, the battle
// results, the finished times and the battle queue, once in the online
// window 3 and once in the menu window 2. They show the session's lists and
// tables (net/session.h) and the battle queue; every change reaches them as a
// refresh request on the UI input queue, after which they read the data
// again. What a row does (go to a player's level, download a replay or a
// merge of two, cycle a replay's public state) is a console line through
// PanelOut, so the logic below runs without a window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/level_file.h"
#include "ui/panel_event.h"

struct PanelFamily;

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

struct OnlineRow {
    std::vector<std::string> cells;
    int marker = -1;  // public state of the marker, -1 when none is shown
    int64_t replay_id = 0;
    int public_state = ONLINE_PRIVATE;  // for `recpublic` (a battle entry counts as public)
    LevelRef level;                     // players: the user's level
};

struct OnlineList {
    int kind = ONLINE_PLAYERS;
    bool menu_window = false;  // the window-2 instance
    std::vector<OnlineRow> rows;
    int selected = -1;
    int marked = -1;
    bool to_top = false;  // the view should scroll to the top
};

// The kind and window of a panel id (13 to 24); false for any other.
bool online_list_kind(int panel_id, int* kind, bool* menu_window);
// Reads the session's data into rows, keeping the selection and the mark
// where they still fit.
void online_list_fill(OnlineList& list, uint32_t now, bool milliseconds, const char* date_format);
// One panel event; answers a PanelAnswer.
PanelAnswer online_list_event(OnlineList& list, int event, int argument, const PanelOut& out);

// The marker's public state for a time entry: a battle entry is private
// while its battle runs and public after; others by flags bits 2 and 3.
int online_marker_state(int32_t battle_id, uint8_t flags, int32_t running_battle);

const PanelFamily* online_panel_family();
