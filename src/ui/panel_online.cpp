/*
 * Shows one online table as a list, in the style of the window it stands in. Data goes from
 * online_list_fill into OnlineList's rows, and show_rows turns those into styled list rows; refill
 * does both steps, while rebuild only lays out and shows the rows already held. Events go to the
 * list model first, and the view then follows its selection, mark and scroll request. The kind set
 * in start decides the columns, so it must be known before anything else runs.
 */
#include "ui/panel_online.h"

#include <algorithm>
#include <vector>

#include "base/format.h"
#include "console/cvar_table.h"
#include "render/font.h"
#include "ui/online_list.h"
#include "ui/panel_glue.h"
#include "ui/text_style.h"
#include "ui/ui_net.h"

namespace {

constexpr const char* MARKER = "\x95";

struct OnlinePanel {
    OnlineList list;
    ListView view;
    // The panel_now() time of the last refill, from which frame() measures a minute.
    double filled_at = 0;
};

OnlinePanel* of(Panel* panel) { return panel_state<OnlinePanel>(panel); }

// Its font also measures the columns in layout() and filters the cell text in show_rows(), so
// widths and text agree.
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
    // Fixed columns are measured from sample texts meant to be as wide as their contents. Without
    // a font they all measure 0 and only the -1 column, which takes the rest, has any width.
    const Font* font = cell_style(p.list, false).font;
    auto width = [&](const char* text) { return font ? text_width(text, *font) : 0; };
    std::vector<int32_t> widths;
    switch (p.list.kind) {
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
    // Room for ONLINE_TABLE_CAPACITY rows at least, and for more when the table already holds
    // more.
    l.capacity = static_cast<int32_t>(std::max<size_t>(1, std::max(p.list.rows.size(), ONLINE_TABLE_CAPACITY)));
    // In the menus' window a table is a box of its own width.
    if (p.list.menu_window) l.content_width = ui_px(760);
    list_view_layout(p.view, panel->client_width, panel->client_height, l);
}

// An empty table says why, in its widest column: offline, that it needs a
// connection and where one is made; offline best and personal times, that
// this level has none yet.
void show_empty(OnlinePanel& p) {
    const bool local = p.list.kind == ONLINE_BEST || p.list.kind == ONLINE_PERSONAL;
    if (ui_net_connected()) return;
    // This must be the index of the -1 column in layout(): 0 for players and the queue, 1 for
    // finished times, 2 for the other tables. Reordering the columns there means changing it here.
    const int column = p.list.kind == ONLINE_PLAYERS || p.list.kind == ONLINE_QUEUE ? 0
                       : p.list.kind == ONLINE_FINISHED                               ? 1
                                                                                      : 2;
    const char* lines[2] = {local ? "No times on this level yet" : "Not connected",
                            local ? "" : "Use Online in the main menu"};
    // The empty second line of a local table is skipped, so it gets one row where the others get
    // two.
    for (const char* line : lines) {
        if (!line[0]) continue;
        const char* texts[8] = {};
        TextStyle styles[8];
        for (TextStyle& style : styles) style = ui_styles.grey;
        for (int c = 0; c < 8; ++c) texts[c] = c == column ? line : "";
        list_append(p.view.list, texts, styles);
    }
}

// Replaces all list rows and then restores the view: to the top if that was asked for, to the end
// for finished times that were at their end, else to the row that was first before.
void show_rows(OnlinePanel& p) {
    // Both values are read before list_clear, as they describe the old rows. An empty list counts
    // as being at its end, so the first finished times to arrive are shown from the bottom.
    const bool at_end = list_count(p.view.list) == 0 || list_at_bottom(p.view.list);
    const int32_t first = p.view.list.rows.first;
    list_clear(p.view.list);
    const Font* font = cell_style(p.list, false).font;
    for (size_t r = 0; r < p.list.rows.size(); ++r) {
        const OnlineRow& row = p.list.rows[r];
        // A negative mark matches no row.
        const bool marked = static_cast<int>(r) == p.list.marked;
        const char* texts[8] = {};
        TextStyle styles[8];
        char shown[8][128];
        // Cells past the eighth are dropped, as the arrays here hold eight.
        const size_t n = std::min<size_t>(row.cells.size(), 8);
        for (size_t c = 0; c < n; ++c) {
            panel_showable(shown[c], sizeof shown[c], row.cells[c].c_str(), font);
            texts[c] = shown[c];
            // Results and dates stand right-aligned; the marker has its colour.
            const bool right = p.list.kind != ONLINE_PLAYERS && p.list.kind != ONLINE_QUEUE && c + 2 >= n;
            styles[c] = marked ? (right ? ui_styles.merge_right : ui_styles.merge) : cell_style(p.list, right);
            // Applied last, so the marker keeps its colour even in a marked row; a negative marker
            // leaves the cell's style as it was. Right alignment is for the last two cells: of
            // six, those with index 4 and 5.
            if (c == 0 && row.marker >= 0) styles[c] = marker_style(p.list, row.marker);
        }
        list_append(p.view.list, texts, styles);
    }
    if (p.list.rows.empty()) show_empty(p);
    // The finished times follow new entries while the view is at its end.
    if (p.list.to_top) {
        list_set_first(p.view.list, 0);
        // The request is used up here; left set, it would throw the view back to the top at every
        // later refill.
        p.list.to_top = false;
    } else if (p.list.kind == ONLINE_FINISHED && at_end) {
        list_to_bottom(p.view.list);
    } else {
        list_set_first(p.view.list, first);
    }
    list_select(p.view.list, p.list.selected);
}

// Without settings, times are shown without the timerms option and dates use "$", the format whose
// rows show ages. filled_at is renewed on every path, so any refill restarts the minute.
void refill(OnlinePanel& p) {
    const CvarValues* cv = panels_cvars();
    online_list_fill(p.list, timestamp_now(), cv && cv->timerms, cv ? cv->ui_datefmt : "$");
    p.filled_at = panel_now();
    show_rows(p);
}

// The panel's id selects the table and the window style. Players and the queue have three columns,
// the others six, which must match the number of widths in layout(). An id that is no online table
// also ends in ERR_MEMORY, before the view is set up.
ErrorCode start(Panel* panel, OnlinePanel& p, const PanelSetup&) {
    const bool listed = online_list_kind(panel->id, &p.list.kind, &p.list.menu_window);
    const int32_t columns = p.list.kind == ONLINE_PLAYERS || p.list.kind == ONLINE_QUEUE ? 3 : 6;
    if (!listed || list_view_init(p.view, columns) > 0) return ERR_MEMORY;
    panel->pointer_view = &p.view;
    layout(panel, p);
    refill(p);
    return ERR_OK;
}

void stop(OnlinePanel& p) { list_view_destroy(p.view); }

void rebuild(Panel* panel) {
    OnlinePanel& p = *of(panel);
    layout(panel, p);
    show_rows(p);
}

void frame(Panel* panel, const Mat4& projection) {
    OnlinePanel& p = *of(panel);
    // Ages change with time: shown as ages, the rows are redone every minute.
    const CvarValues* cv = panels_cvars();
    if (cv && cv->ui_datefmt[0] == '$' && p.list.kind != ONLINE_PLAYERS && p.list.kind != ONLINE_QUEUE &&
        panel_now() - p.filled_at > 60.0)
        refill(p);
    label_set_text(p.view.heading, panel->title);
    list_view_draw_changes(p.view, projection);
}

void draw(Panel* panel, const Mat4& projection) {
    frame(panel, projection);
    list_view_draw_all(of(panel)->view, projection);
}

// Relayout, refresh and window focus are dealt with here and go no further; activation may refill
// the rows and still reaches the list model.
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
            if (!ui_net_connected()) refill(p);
            break;
        case PANEL_EV_WINDOW_FOCUS: list_set_inactive(p.view.list, argument != 0); return PANEL_STAY;
        default: break;
    }
    // A changed mark alters row styles and a scroll request needs show_rows, so both rebuild the
    // rows. Otherwise moving the selection is enough.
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

const PanelFamily* panel_online_family() { return &kOnlineFamily; }
