/*
 * Turns the session's users, time tables and battle queue, or the local time store when offline,
 * into rows of text, and lets the user pick a row to run a console line. online_list_fill writes
 * the rows, online_list_event moves the selection and the mark and answers what the panel should
 * do next, and neither touches a view. Below them, the panel functions own a ListView, copy the
 * rows into it and pass the messages on. Selection and mark are row indices shared by both halves,
 * so rows must be refilled through online_list_fill, which brings the indices back into range.
 */
#include "net/online_panels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/format.h"
#include "console/cvar_table.h"
#include "net/net.h"
#include "net/net_battle.h"
#include "net/session.h"
#include "render/font.h"
#include "sim/game.h"
#include "sim/level_names.h"
#include "times/level_progress.h"
#include "ui/panel.h"
#include "ui/panel_glue.h"
#include "ui/text_style.h"

namespace {

// The width of this one byte also sets the marker column's width in layout.
constexpr const char* MARKER = "\x95";

// The format must consume exactly one unsigned long long. The text is cut to 31 characters.
std::string formatted(const char* format, unsigned long long v) {
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// A format starting with '$' asks for an age relative to now; anything else is handed to
// format_clock as a clock format. A null format is replaced first, so format_clock gets a valid
// pointer.
std::string date_text(int32_t date, uint32_t now, const char* date_format) {
    char text[64];
    if (date_format && date_format[0] == '$')
        format_age(text, sizeof text, date, now, false);
    else
        format_clock(text, sizeof text, static_cast<uint32_t>(date), date_format ? date_format : "");
    return text;
}

std::string level_text(const LevelRef& ref) {
    char text[LEVEL_NAME_SIZE];
    level_display_name(text, ref);
    return text;
}

// Builds six cells for either kind of table. Finished rows are marker, name, replay id, level,
// result, date; the others are marker, rank, name, replay id, result, date. The order must match
// the widths in layout, where the id column is 0 wide.
OnlineRow time_row(const TimeRecord& t, size_t rank, bool finished, uint32_t now, bool ms, const char* date_format) {
    OnlineRow row;
    const Battles& battles = net_battles();
    // -1 stands for no running battle, the same value that marks an entry as belonging to no
    // battle. online_marker_state tests the entry's id first, so the two are not confused.
    const int32_t running = battles.state.running ? battles.state.battle_id : -1;
    const int state = online_marker_state(t.battle_id, t.flags, running);
    // Flag bit 1 decides whether there is a marker at all; the state only picks its colour.
    row.marker = (t.flags & 0x02) ? state : -1;
    // The running battle is ignored here. An entry of battle 7 while battle 7 runs gets a private
    // marker (0) but public_state 1, and that second value is what the delete key cycles from.
    row.public_state = t.battle_id != -1 ? ONLINE_PUBLIC : online_marker_state(-1, t.flags, -1);
    row.replay_id = t.replay_id;
    char result[32];
    format_result_time(result, sizeof result, t.time, ms);
    char name[NET_USER_NAME + 1];
    std::snprintf(name, sizeof name, "%s", t.name);
    row.cells.push_back(row.marker >= 0 ? MARKER : "");
    // Finished rows leave out the rank and gain a level instead, which keeps the count at six.
    if (!finished) row.cells.push_back(formatted("%llu.", rank));
    row.cells.push_back(name);
    row.cells.push_back(formatted("%llu", static_cast<unsigned long long>(t.replay_id)));
    if (finished) row.cells.push_back(level_text(level_ref_make(t.level, static_cast<uint32_t>(t.identity))));
    row.cells.push_back(result);
    row.cells.push_back(date_text(t.date, now, date_format));
    return row;
}

// Offline, the best and personal tables show the local store's times of the
// loaded level: no marker and no replay to download.
bool local_rows(OnlineList& list, uint32_t now, bool ms, const char* date_format) {
    // Returning true means the local store has answered, even with no times, and the caller then
    // skips the session's table. False sends the caller on to that table.
    if (list.kind != ONLINE_BEST && list.kind != ONLINE_PERSONAL) return false;
    TimeStore* times = panels_times();
    if (net_is_connected() || !times || !game_started() || !game_state().level_loaded) return false;
    const LevelRef& level = game_state().level_ref;
    const CvarValues* cv = panels_cvars();
    const std::vector<StoredTime> rows = list.kind == ONLINE_BEST
                                             ? time_store_best(times, level)
                                             : time_store_personal(times, level, times_rider(cv ? cv->name : ""));
    for (size_t i = 0; i < rows.size(); ++i) {
        OnlineRow row;
        char result[32];
        format_result_time(result, sizeof result, rows[i].time, ms);
        // Same six columns as time_row gives a ranked table, with "0" in the id column. replay_id
        // keeps its default 0, which makes download and the delete key send nothing for these
        // rows.
        row.cells = {"", formatted("%llu.", i + 1), rows[i].name, "0", result,
                     date_text(static_cast<int32_t>(rows[i].date), now, date_format)};
        list.rows.push_back(std::move(row));
    }
    return true;
}

// Null for kinds without a TimeTable; online_list_fill checks for it in its loop condition.
const TimeTable* table_of(int kind) {
    Session& s = session();
    switch (kind) {
        case ONLINE_BEST: return &s.best;
        case ONLINE_PERSONAL: return &s.personal;
        case ONLINE_BATTLE: return &s.battle;
        default: return nullptr;
    }
}

int count_rows(const OnlineList& list) { return static_cast<int>(list.rows.size()); }

// Keeps selected either -1 or a valid index: with 5 rows, asking for row 9 selects 4, and an empty
// list always gives -1.
void select(OnlineList& list, int row) {
    const int n = count_rows(list);
    list.selected = n == 0 ? -1 : std::clamp(row, 0, n - 1);
}

// With nothing selected, a step down lands on the first row and a step up on the last, whatever
// the size of the step. Otherwise select clamps at both ends, so the selection does not wrap.
void move(OnlineList& list, int by) {
    if (list.rows.empty()) return;
    select(list, list.selected < 0 ? (by > 0 ? 0 : count_rows(list) - 1) : list.selected + by);
}

// Return and cancel leave window 3 by giving the keys back; window 2 hides
// or goes back to a menu.
PanelAnswer leave(const OnlineList& list) { return list.menu_window ? PANEL_HIDE : PANEL_RELEASE_FOCUS; }

// Names the panel that panel_focus goes to when a menu window list is cancelled.
const char* back_menu(int kind) {
    switch (kind) {
        case ONLINE_BEST:
        case ONLINE_PERSONAL: return "menu";
        case ONLINE_BATTLE:
        case ONLINE_QUEUE: return "battle";
        default: return "main";
    }
}

// In the menu window the focus moves to another panel, so the answer is to stay rather than to
// hide.
PanelAnswer cancel(OnlineList& list, const PanelOut& out) {
    if (!list.menu_window) return PANEL_RELEASE_FOCUS;
    panel_focus(out, back_menu(list.kind));
    return PANEL_STAY;
}

// Used for Return and for the second Return with Alt. A row without a replay sends no command, yet
// the mark and selection are still cleared and the panel is left.
PanelAnswer download(OnlineList& list, const PanelOut& out) {
    if (list.selected >= 0 && list.rows[static_cast<size_t>(list.selected)].replay_id != 0) {
        const int64_t id = list.rows[static_cast<size_t>(list.selected)].replay_id;
        // A merge needs two different rows, so a mark on the selected row itself gives a plain
        // download. With row 2 (replay 500) selected and row 0 (replay 300) marked, the line is
        // "dlmerge 500 300": the selected one comes first.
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
            // The first Return with Alt marks the selected row, the second downloads. If nothing
            // was selected, the mark stays -1 and the next press starts over.
            if (list.marked >= 0) return download(list, out);
            list.marked = list.selected;
            return PANEL_STAY;
        case PANEL_EV_CANCEL:
            // Cancel works in two stages: the first press only drops the mark, the next one leaves
            // the list.
            if (list.marked >= 0) {
                list.marked = -1;
                return PANEL_STAY;
            }
            list.selected = -1;
            // Only a request: show_rows does the scrolling and clears the flag, since the list
            // logic has no view.
            list.to_top = true;
            return cancel(list, out);
        case PANEL_EV_ACTIVATED:
            list.marked = -1;
            // Finished times open on their last row, the other tables on their first. In an empty
            // list both end up as -1 through select.
            select(list, list.kind == ONLINE_FINISHED ? count_rows(list) - 1 : 0);
            return PANEL_STAY;
        case PANEL_EV_DEACTIVATED:
            list.selected = -1;
            list.to_top = true;
            return PANEL_STAY;
        case PANEL_EV_DELETE:
            if (list.selected >= 0 && list.rows[static_cast<size_t>(list.selected)].replay_id != 0) {
                const OnlineRow& row = list.rows[static_cast<size_t>(list.selected)];
                // Steps the state 0, 1, 2 and back to 0, that is private, public, team. The row
                // keeps its old state here; a new one shows only after the rows have been filled
                // again.
                panel_runf(out, "recpublic %llu %d", static_cast<unsigned long long>(row.replay_id),
                           (row.public_state + 1) % 3);
            }
            return PANEL_STAY;
        default: return PANEL_STAY;
    }
}

// Players have no replays and so no mark; both forms of Return go to the selected user's level.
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
            // The panel is left even when no command was sent, for instance with no selection or
            // an empty level name.
            return leave(list);
        case PANEL_EV_CANCEL: return cancel(list, out);
        case PANEL_EV_ACTIVATED: select(list, 0); return PANEL_STAY;
        case PANEL_EV_DEACTIVATED: list.selected = -1; return PANEL_STAY;
        default: return PANEL_STAY;
    }
}

}  // namespace

// The battle test comes before the flags, so flags do not matter for a battle entry. For the rest
// bit 2 wins over bit 3: flags 0x0C give public, not team.
int online_marker_state(int32_t battle_id, uint8_t flags, int32_t running_battle) {
    if (battle_id != -1) return battle_id == running_battle ? ONLINE_PRIVATE : ONLINE_PUBLIC;
    if (flags & 0x04) return ONLINE_PUBLIC;
    if (flags & 0x08) return ONLINE_TEAM;
    return ONLINE_PRIVATE;
}

bool online_list_kind(int panel_id, int* kind, bool* menu_window) {
    // Indexed by the id's distance from PANEL_PLAYERS, two neighbours per kind: even distances are
    // window 3, odd ones window 2. Distance 3 gives ONLINE_QUEUE in the menu window. The order
    // must follow the panel ids.
    static const int kinds[] = {ONLINE_PLAYERS, ONLINE_PLAYERS, ONLINE_QUEUE,    ONLINE_QUEUE,
                                ONLINE_BEST,    ONLINE_BEST,    ONLINE_PERSONAL, ONLINE_PERSONAL,
                                ONLINE_BATTLE,  ONLINE_BATTLE,  ONLINE_FINISHED, ONLINE_FINISHED};
    // For an id outside the range the two outputs are left untouched.
    if (panel_id < PANEL_PLAYERS || panel_id > PANEL_FINISHED2) return false;
    *kind = kinds[panel_id - PANEL_PLAYERS];
    *menu_window = (panel_id - PANEL_PLAYERS) % 2 == 1;
    return true;
}

void online_list_fill(OnlineList& list, uint32_t now, bool milliseconds, const char* date_format) {
    list.rows.clear();
    switch (list.kind) {
        case ONLINE_PLAYERS:
            for (size_t i = 0; i < session_user_count(); ++i) {
                const NetUser* u = session_user_at(i);
                OnlineRow row;
                // The team buffer has room for NET_TEAM characters, two brackets and the
                // terminating zero.
                char name[NET_USER_NAME + 1], team[NET_TEAM + 3];
                std::snprintf(name, sizeof name, "%s", u->name);
                team[0] = 0;
                // The precision limits how much is read, so a team that fills its whole field
                // needs no terminating zero. Without a team the cell stays empty instead of
                // showing "[]".
                if (u->team[0]) std::snprintf(team, sizeof team, "[%.*s]", static_cast<int>(NET_TEAM), u->team);
                row.cells = {std::string(name), std::string(team), level_text(u->level)};
                row.level = u->level;
                list.rows.push_back(std::move(row));
            }
            break;
        case ONLINE_FINISHED: {
            const FinishedTimes& f = session().finished;
            for (size_t i = 0; i < f.count; ++i)
                list.rows.push_back(time_row(*finished_times_at(f, i), i + 1, true, now, milliseconds, date_format));
            break;
        }
        case ONLINE_QUEUE: {
            const Battles& b = net_battles();
            // The count is asked for only when a queue exists; otherwise n is 0 and the list stays
            // empty.
            for (int64_t i = 0, n = b.queue ? battle_queue_count(b) : 0; i < n; ++i) {
                const BattleQueueEntry* e = battle_queue_at(b, i);
                char name[BATTLE_NAME_SIZE + 1];
                std::snprintf(name, sizeof name, "%s", e->name);
                OnlineRow row;
                row.cells = {std::string(name), std::string(battle_type_short(e->type)),
                             formatted("%llu min", e->minutes)};
                list.rows.push_back(std::move(row));
            }
            break;
        }
        default: {
            // Local times come first when they apply; the session's table is read only if
            // local_rows declines.
            if (local_rows(list, now, milliseconds, date_format)) break;
            const TimeTable* t = table_of(list.kind);
            for (size_t i = 0; t && i < t->count; ++i)
                list.rows.push_back(time_row(t->entries[i], i + 1, false, now, milliseconds, date_format));
            break;
        }
    }
    // The indices are kept by position, not by entry. With 5 rows left, a selection of 7 moves to
    // 4, while a mark of 7 is dropped, since moving it would merge a replay the user did not
    // choose. With no rows both become -1.
    const int n = count_rows(list);
    if (list.selected >= n) list.selected = n - 1;
    if (list.marked >= n) list.marked = -1;
}

// Movement is the same for all kinds and is handled first; the remaining events go to the handler
// of the list's kind. A positive argument is the distance, otherwise selecting moves by 1 and
// scrolling by 10.
PanelAnswer online_list_event(OnlineList& list, int event, int argument, const PanelOut& out) {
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
            // Queue entries have no command, so Return does nothing but give the keys back.
            if (event == PANEL_EV_RETURN || event == PANEL_EV_RETURNALT) return PANEL_RELEASE_FOCUS;
            if (event == PANEL_EV_CANCEL) return cancel(list, out);
            if (event == PANEL_EV_ACTIVATED) select(list, 0);
            if (event == PANEL_EV_DEACTIVATED) list.selected = -1;
            return PANEL_STAY;
        default: return times_event(list, event, out);
    }
}

// ---- the panel family

namespace {

// list is the data that events work on and view is its drawn copy. Changing list shows nothing
// until show_rows, or list_select for the selection alone, carries it over.
struct OnlinePanel {
    OnlineList list;
    ListView view;
    // Value of panel_now at the last refill, from which frame tells how old the shown ages are.
    double filled_at = 0;
};

OnlinePanel* of(Panel* panel) { return panel_state<OnlinePanel>(panel); }

const TextStyle& cell_style(const OnlineList& list, bool right) {
    if (list.menu_window) return right ? ui_styles.menu_right : ui_styles.menu;
    return right ? ui_styles.net_right : ui_styles.net;
}

const TextStyle& marker_style(const OnlineList& list, int state) {
    const bool menu = list.menu_window;
    if (state == ONLINE_PUBLIC) return menu ? ui_styles.publ : ui_styles.publ_net;
    if (state == ONLINE_TEAM) return menu ? ui_styles.team : ui_styles.team_net;
    return menu ? ui_styles.priv : ui_styles.priv_net;
}

// Column widths: the marker, the rank, the name taking the rest, the
// replay id kept with the row but not shown, the result and the date.
void layout(Panel* panel, OnlinePanel& p) {
    // Widths are measured in the font the cells are drawn with. Without a font they come out as 0.
    const Font* font = cell_style(p.list, false).font;
    auto width = [&](const char* text) { return font ? text_width(text, *font) : 0; };
    std::vector<int32_t> widths;
    switch (p.list.kind) {
        // Each kind needs as many widths as start gave columns and as the filler writes cells: 3
        // for players and queue, 6 for the time tables. The sample strings stand for wide
        // contents.
        case ONLINE_PLAYERS: widths = {-1, width("[WWWWWWW]"), width("WWWWWWWWWWWWWWW")}; break;
        case ONLINE_QUEUE: widths = {-1, width("First finish "), width("999 min")}; break;
        case ONLINE_FINISHED:
            widths = {width(MARKER), -1, 0, width("WWWWWWWWWWWW"), width("99:99:99:999"), width(" 59 min ago")};
            break;
        default:
            widths = {width(MARKER), width("100."), -1, 0, width("99:99:99:999"), width(" 59 min ago")};
            break;
    }
    ListViewLayout l;
    l.style = p.list.menu_window ? &ui_styles.list_menu_inset : &ui_styles.list_net;
    l.heading_style = p.list.menu_window ? &ui_styles.title : nullptr;
    l.widths = widths;
    // On the first call, from start, the rows are still empty and NET_TABLE_CAPACITY decides; a
    // later rebuild also counts the rows held by then.
    l.capacity = static_cast<int32_t>(std::max<size_t>(1, std::max(p.list.rows.size(), NET_TABLE_CAPACITY)));
    // In the menus' window a table is a box of its own width.
    if (p.list.menu_window) l.content_width = ui_px(760);
    list_view_layout(p.view, panel->client_width, panel->client_height, l);
}

void show_rows(OnlinePanel& p) {
    // Both scroll values must be read before list_clear, because afterwards the view no longer
    // tells where the user was. An empty view counts as being at its end, so finished times start
    // out at the bottom.
    const bool at_end = list_count(p.view.list) == 0 || list_at_bottom(p.view.list);
    const int32_t first = p.view.list.rows.first;
    list_clear(p.view.list);
    const Font* font = cell_style(p.list, false).font;
    for (size_t r = 0; r < p.list.rows.size(); ++r) {
        const OnlineRow& row = p.list.rows[r];
        const bool marked = static_cast<int>(r) == p.list.marked;
        const char* texts[8] = {};
        TextStyle styles[8];
        char shown[8][128];
        // Eight is the size of the local arrays; cells beyond it would be left out.
        const size_t n = std::min<size_t>(row.cells.size(), 8);
        for (size_t c = 0; c < n; ++c) {
            // The texts are made showable for the font here, so the rows keep the original
            // strings.
            panel_showable(shown[c], sizeof shown[c], row.cells[c].c_str(), font);
            texts[c] = shown[c];
            // Results and dates stand right-aligned; the marker has its colour.
            const bool right = p.list.kind != ONLINE_PLAYERS && p.list.kind != ONLINE_QUEUE && c + 2 >= n;
            styles[c] = marked ? (right ? ui_styles.merge_right : ui_styles.merge) : cell_style(p.list, right);
            // Comes after the merge style on purpose: the marker keeps its state colour even in a
            // marked row.
            if (c == 0 && row.marker >= 0) styles[c] = marker_style(p.list, row.marker);
        }
        list_append(p.view.list, texts, styles);
    }
    // The finished times follow new entries while the view is at its end.
    if (p.list.to_top) {
        // A requested jump to the top wins over following the end, and is used up so that the next
        // refill keeps the scroll position.
        list_set_first(p.view.list, 0);
        p.list.to_top = false;
    } else if (p.list.kind == ONLINE_FINISHED && at_end) {
        list_to_bottom(p.view.list);
    } else {
        list_set_first(p.view.list, first);
    }
    list_select(p.view.list, p.list.selected);
}

// Reads the data again and redraws the rows. Without cvars the dates are shown as ages.
void refill(OnlinePanel& p) {
    const CvarValues* cv = panels_cvars();
    online_list_fill(p.list, timestamp_now(), cv && cv->timerms, cv ? cv->ui_datefmt : "$");
    p.filled_at = panel_now();
    show_rows(p);
}

ErrorCode start(Panel* panel, OnlinePanel& p, const PanelSetup&) {
    // Kind and window must be known first: the column count, the styles and the widths all depend
    // on them. The view is then initialised before layout and refill write to it.
    const bool listed = online_list_kind(panel->id, &p.list.kind, &p.list.menu_window);
    const int32_t columns = p.list.kind == ONLINE_PLAYERS || p.list.kind == ONLINE_QUEUE ? 3 : 6;
    if (!listed || list_view_init(p.view, columns) > 0) return ERR_MEMORY;
    layout(panel, p);
    refill(p);
    return ERR_OK;
}

void stop(OnlinePanel& p) { list_view_destroy(p.view); }

// A new layout needs no new data, so the rows already held are shown again.
void rebuild(Panel* panel) {
    OnlinePanel& p = *of(panel);
    layout(panel, p);
    show_rows(p);
}

void frame(Panel* panel, const Mat4& projection) {
    OnlinePanel& p = *of(panel);
    // Ages change with time: shown as ages, the rows are redone every minute.
    const CvarValues* cv = panels_cvars();
    // Players and queue rows hold no dates and are left out of the timed refill.
    if (cv && cv->ui_datefmt[0] == '$' && p.list.kind != ONLINE_PLAYERS && p.list.kind != ONLINE_QUEUE &&
        panel_now() - p.filled_at > 60.0)
        refill(p);
    label_set_text(p.view.heading, panel->title);
    list_view_draw_changes(p.view, projection);
}

void draw(Panel* panel, const Mat4& projection) {
    // Runs first so that a due refill and the title are in the view before everything is drawn.
    frame(panel, projection);
    list_view_draw_all(of(panel)->view, projection);
}

// Handles what concerns the view or the data source itself and passes the rest to
// online_list_event.
PanelAnswer event(Panel* panel, const UiMessage& message) {
    OnlinePanel& p = *of(panel);
    int argument = 0;
    const int ev = panel_message_event(message, &argument);
    switch (ev) {
        case PANEL_EV_RELAYOUT: rebuild(panel); return PANEL_STAY;
        case PANEL_EV_REFRESH: refill(p); return PANEL_STAY;
        case PANEL_EV_ACTIVATED:
            // Offline tables follow the loaded level, which changes without a
            // refresh request.
            if (!net_is_connected()) refill(p);
            break;
        case PANEL_EV_WINDOW_FOCUS: list_set_inactive(p.view.list, argument != 0); return PANEL_STAY;
        default: break;
    }
    // A changed mark alters the style of rows, and to_top needs scrolling, so both call for
    // show_rows. When only the selection moved, list_select is enough and the rows stay as they
    // are.
    const int marked = p.list.marked;
    const PanelAnswer answer = online_list_event(p.list, ev, argument, panel_program_out());
    if (marked != p.list.marked || p.list.to_top)
        show_rows(p);
    else
        list_select(p.view.list, p.list.selected);
    return answer;
}

using Life = PanelLife<OnlinePanel, start, stop>;
const PanelFamily kOnlineFamily = {Life::create, Life::destroy, rebuild, draw, frame, event};

}  // namespace

const PanelFamily* online_panel_family() { return &kOnlineFamily; }
