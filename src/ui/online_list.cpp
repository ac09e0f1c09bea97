/*
 * Fills the online tables and turns panel events on them into console commands. online_list_fill
 * takes rows from the local time store when local_rows can serve them, otherwise from the one
 * source installed for all lists. online_list_event handles movement the same way for every kind,
 * then passes the other events to the handler of the list's kind. The selection and the mark are
 * row indexes, so a fill that changes the row count has to check them again.
 */
#include "ui/online_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/format.h"
#include "console/cvar_table.h"
#include "sim/game.h"
#include "times/level_progress.h"
#include "ui/panel_glue.h"
#include "ui/panel_ids.h"
#include "ui/ui_net.h"

namespace {

// Shared by all lists; the user pointer is handed back on each call, so it must stay valid while
// its source is installed.
OnlineRowsSource g_source = nullptr;
void* g_source_user = nullptr;

// Offline, the best and personal tables show the local store's times of the
// loaded level: no marker and no replay to download.
bool local_rows(OnlineList& list, uint32_t now, bool ms, const char* date_format) {
    if (list.kind != ONLINE_BEST && list.kind != ONLINE_PERSONAL) return false;
    TimeStore* times = panels_times();
    if (ui_net_connected() || !times || !panels_game() || !panels_game()->level_loaded) return false;
    const LevelRef& level = panels_game()->level_ref;
    const CvarValues* cv = panels_cvars();
    const std::vector<StoredTime> rows = list.kind == ONLINE_BEST
                                             ? time_store_best(times, level)
                                             : time_store_personal(times, level, times_rider(cv ? cv->name : ""));
    for (size_t i = 0; i < rows.size(); ++i) {
        OnlineRow row;
        char result[32];
        format_result_time(result, sizeof result, rows[i].time, ms);
        // The cells go in column order, with the marker's cell left empty. The row's replay_id
        // keeps its default 0, which makes download and the delete event pass it over.
        row.cells = {"", online_number_text("%llu.", i + 1), rows[i].name, "0", result,
                     online_date_text(static_cast<int32_t>(rows[i].date), now, date_format)};
        list.rows.push_back(std::move(row));
    }
    // True even when the store had no times, so the table stays empty and the source is not asked.
    return true;
}

int count_rows(const OnlineList& list) { return static_cast<int>(list.rows.size()); }

void select(OnlineList& list, int row) {
    const int n = count_rows(list);
    list.selected = n == 0 ? -1 : std::clamp(row, 0, n - 1);
}

void move(OnlineList& list, int by) {
    if (list.rows.empty()) return;
    // Without a selection, moving down enters at the first row and moving up at the last.
    select(list, list.selected < 0 ? (by > 0 ? 0 : count_rows(list) - 1) : list.selected + by);
}

// Return and cancel leave the online window by giving the keys back; the
// menu window hides or goes back to a menu.
PanelAnswer leave(const OnlineList& list) { return list.menu_window ? PANEL_HIDE : PANEL_RELEASE_FOCUS; }

const char* back_menu(int kind) {
    switch (kind) {
        case ONLINE_BEST:
        case ONLINE_PERSONAL: return "menu";
        case ONLINE_BATTLE:
        case ONLINE_QUEUE: return "battle";
        default: return "main";
    }
}

PanelAnswer cancel(OnlineList& list, const PanelOut& out) {
    if (!list.menu_window) return PANEL_RELEASE_FOCUS;
    panel_focus(out, back_menu(list.kind));
    return PANEL_STAY;
}

PanelAnswer download(OnlineList& list, const PanelOut& out) {
    // A replay_id of 0 means there is nothing to fetch; the list is still reset and left.
    if (list.selected >= 0 && list.rows[static_cast<size_t>(list.selected)].replay_id != 0) {
        const int64_t id = list.rows[static_cast<size_t>(list.selected)].replay_id;
        // The selected replay goes first, the marked one second: ids 7 selected and 5 marked give
        // "dlmerge 7 5". A mark on the selected row itself gives a plain dlrec.
        if (list.marked >= 0 && list.marked != list.selected)
            panel_runf(out, "dlmerge %llu %llu", static_cast<unsigned long long>(id),
                       static_cast<unsigned long long>(list.rows[static_cast<size_t>(list.marked)].replay_id));
        else
            panel_runf(out, "dlrec %llu", static_cast<unsigned long long>(id));
    }
    list.marked = -1;
    list.selected = -1;
    return leave(list);
}

PanelAnswer times_event(OnlineList& list, int event, const PanelOut& out) {
    switch (event) {
        case PANEL_EV_RETURN: return download(list, out);
        case PANEL_EV_RETURNALT:
            // The first returnalt marks a row, the next one downloads it merged with the row
            // selected by then.
            if (list.marked >= 0) return download(list, out);
            list.marked = list.selected;
            return PANEL_STAY;
        case PANEL_EV_CANCEL:
            // With a mark set, cancel only drops the mark; a second cancel leaves the list.
            if (list.marked >= 0) {
                list.marked = -1;
                return PANEL_STAY;
            }
            list.selected = -1;
            list.to_top = true;
            return cancel(list, out);
        case PANEL_EV_ACTIVATED:
            list.marked = -1;
            // The finished times start on their last row. An empty list passes -1 here, and select
            // then leaves nothing selected.
            select(list, list.kind == ONLINE_FINISHED ? count_rows(list) - 1 : 0);
            return PANEL_STAY;
        case PANEL_EV_DEACTIVATED:
            list.selected = -1;
            list.to_top = true;
            return PANEL_STAY;
        case PANEL_EV_DELETE:
            if (list.selected >= 0 && list.rows[static_cast<size_t>(list.selected)].replay_id != 0) {
                const OnlineRow& row = list.rows[static_cast<size_t>(list.selected)];
                // Asks for the state after the row's current one: private 0 to public 1, public to
                // team 2, team back to 0. The row itself is not changed here.
                panel_runf(out, "recpublic %llu %d", static_cast<unsigned long long>(row.replay_id),
                           (row.public_state + 1) % 3);
            }
            return PANEL_STAY;
        default: return PANEL_STAY;
    }
}

PanelAnswer players_event(OnlineList& list, int event, const PanelOut& out) {
    switch (event) {
        case PANEL_EV_RETURN:
        case PANEL_EV_RETURNALT:
            if (list.selected >= 0) {
                const LevelRef& level = list.rows[static_cast<size_t>(list.selected)].level;
                char name[LEVEL_NAME_SIZE];
                std::snprintf(name, sizeof name, "%s", level.name);
                // Level names never hold quotes, but a server could send one.
                if (name[0] && !std::strchr(name, '"') && !std::strchr(name, '\\'))
                    panel_runf(out, "lev \"%s\" %u", name, static_cast<unsigned>(level.identity));
            }
            // Leaves the list even when no lev command was sent.
            return leave(list);
        case PANEL_EV_CANCEL: return cancel(list, out);
        case PANEL_EV_ACTIVATED: select(list, 0); return PANEL_STAY;
        case PANEL_EV_DEACTIVATED: list.selected = -1; return PANEL_STAY;
        default: return PANEL_STAY;
    }
}

}  // namespace

void online_list_set_source(OnlineRowsSource source, void* user) {
    g_source = source;
    g_source_user = user;
}

std::string online_number_text(const char* format, unsigned long long v) {
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string online_date_text(int32_t date, uint32_t now, const char* date_format) {
    char text[64];
    if (date_format && date_format[0] == '$')
        format_age(text, sizeof text, date, now, false);
    else
        format_clock(text, sizeof text, static_cast<uint32_t>(date), date_format ? date_format : "");
    return text;
}

int online_marker_state(int32_t battle_id, uint8_t flags, int32_t running_battle) {
    // An id of -1 means no battle; for any other id the flags are not looked at.
    if (battle_id != -1) return battle_id == running_battle ? ONLINE_PRIVATE : ONLINE_PUBLIC;
    // Tested before the team bit, so an entry with both bits set (0x0C) counts as public.
    if (flags & 0x04) return ONLINE_PUBLIC;
    if (flags & 0x08) return ONLINE_TEAM;
    return ONLINE_PRIVATE;
}

bool online_list_kind(int panel_id, int* kind, bool* menu_window) {
    // One pair per kind, the online window's panel first and the menu window's second, in the
    // order of the panel ids. Offset 5 from PNL_KUSKI gives ONLINE_BEST, and being odd, the menu
    // window.
    static const int kinds[] = {ONLINE_PLAYERS, ONLINE_PLAYERS, ONLINE_QUEUE,    ONLINE_QUEUE,
                                ONLINE_BEST,    ONLINE_BEST,    ONLINE_PERSONAL, ONLINE_PERSONAL,
                                ONLINE_BATTLE,  ONLINE_BATTLE,  ONLINE_FINISHED, ONLINE_FINISHED};
    if (panel_id < PNL_KUSKI || panel_id > PNL_FTIMES2) return false;
    *kind = kinds[panel_id - PNL_KUSKI];
    *menu_window = (panel_id - PNL_KUSKI) % 2 == 1;
    return true;
}

void online_list_fill(OnlineList& list, uint32_t now, bool milliseconds, const char* date_format) {
    list.rows.clear();
    if (!local_rows(list, now, milliseconds, date_format) && g_source) g_source(g_source_user, list, now, milliseconds, date_format);
    const int n = count_rows(list);
    // With the selection on row 9 and 4 rows left it moves to row 3, and with no rows to -1. A
    // mark out of range is dropped instead, since moving it would pick another replay for the
    // merge.
    if (list.selected >= n) list.selected = n - 1;
    if (list.marked >= n) list.marked = -1;
}

PanelAnswer online_list_event(OnlineList& list, int event, int argument, const PanelOut& out) {
    // The page for the scroll events when no positive count is given; the select events default to
    // one row.
    const int step = argument > 0 ? argument : 10;
    switch (event) {
        case PANEL_EV_SELECT: select(list, argument); return PANEL_STAY;
        case PANEL_EV_SELECTUP: move(list, -(argument > 0 ? argument : 1)); return PANEL_STAY;
        case PANEL_EV_SELECTDN: move(list, argument > 0 ? argument : 1); return PANEL_STAY;
        case PANEL_EV_SCROLLUP: move(list, -step); return PANEL_STAY;
        case PANEL_EV_SCROLLDN: move(list, step); return PANEL_STAY;
        default: break;
    }
    switch (list.kind) {
        case ONLINE_PLAYERS: return players_event(list, event, out);
        case ONLINE_QUEUE:
            // Queue rows have no action, so return just gives the keys back, in either window.
            if (event == PANEL_EV_RETURN || event == PANEL_EV_RETURNALT) return PANEL_RELEASE_FOCUS;
            if (event == PANEL_EV_CANCEL) return cancel(list, out);
            if (event == PANEL_EV_ACTIVATED) select(list, 0);
            if (event == PANEL_EV_DEACTIVATED) list.selected = -1;
            return PANEL_STAY;
        default: return times_event(list, event, out);
    }
}
