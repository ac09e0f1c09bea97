#include "ui/panel_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/strings.h"
#include "console/cvar_table.h"
#include "render/font.h"
#include "sim/game.h"
#include "times/level_progress.h"
#include "ui/file_list.h"
#include "ui/panel_glue.h"

namespace {

// The box width of a list of files at 100 %.
constexpr int32_t LIST_WIDTH = 560;

struct ListPanel {
    FileList files;
    ListView view;
    // The replay list: the keys its hint line names, and the row that shows
    // the ghost button (the selected one; -1 none).
    const KeyMaps* keymaps = nullptr;
    int button_row = -1;
    // Level lists: every level's best time from the local store, read again
    // at every refresh.
    std::vector<LevelBest> bests;
    // Why the last pick did not load, shown under the list until the next
    // pick or until the list is opened again ("" when nothing failed).
    char failure[UI_LINE_SIZE] = {};
    TextStyle failure_style;
    bool redraw = false;  // the whole area at the next frame (the layout changed)
};

bool is_level_list(const FileList& files) {
    return files.kind == FILE_LIST_EXTERNAL || files.kind == FILE_LIST_INTERNAL || files.kind == FILE_LIST_OFFLINE;
}

void read_bests(ListPanel& p) {
    TimeStore* times = panels_times();
    if (is_level_list(p.files) && times) p.bests = time_store_levels(times);
}

// The time column takes room only once a level of the list is finished.
bool any_finished(const ListPanel& p) {
    for (int row = 0; row < file_list_count(p.files); ++row)
        if (time_store_find_level(p.bests, file_list_name(p.files, row))) return true;
    return false;
}

ListPanel* list_of(Panel* panel) { return panel_state<ListPanel>(panel); }

// The folder and the name to select on activation, for this list.
FileListContext context_of(const FileList& files) {
    FileListContext context;
    const GameSettings* game = panels_game() ? panels_game()->settings : nullptr;
    const CvarValues* cvars = panels_cvars();
    switch (files.kind) {
        case FILE_LIST_EXTERNAL:
            if (game) context = {game->level_dirs.extdir, game->lastext};
            break;
        case FILE_LIST_INTERNAL:
            if (game) context = {"", game->lastint};
            break;
        case FILE_LIST_OFFLINE:
            if (game) context = {game->level_dirs.offlinedir, game->lastoff};
            break;
        case FILE_LIST_REPLAYS:
            if (game) context = {game->recdir, ""};
            break;
        case FILE_LIST_PACKS:
            if (cvars) context = {cvars->lgrdir, cvars->lgr};
            break;
    }
    return context;
}

// An empty list says what would be there and where such files go.
void show_empty(ListPanel& p) {
    const char* dir = context_of(p.files).directory;
    char line[2][FILE_LIST_LABEL_SIZE] = {};
    switch (p.files.kind) {
        case FILE_LIST_EXTERNAL:
            std::snprintf(line[0], sizeof line[0], "No levels in %s/ yet:", dir);
            std::snprintf(line[1], sizeof line[1], "put .lev files there, or download them online");
            break;
        case FILE_LIST_OFFLINE:
            std::snprintf(line[0], sizeof line[0], "No levels in %s/ yet:", dir);
            std::snprintf(line[1], sizeof line[1], "levels played online are kept there");
            break;
        case FILE_LIST_REPLAYS:
            std::snprintf(line[0], sizeof line[0], "No replays in %s/ yet:", dir);
            std::snprintf(line[1], sizeof line[1], "Save replay after a run puts one there");
            break;
        default: return;
    }
    const Font* font = ui_styles.menu.font;
    for (const char* text : line) {
        char shown[FILE_LIST_LABEL_SIZE];
        panel_showable(shown, sizeof shown, text, font);
        if (is_level_list(p.files) || p.files.kind == FILE_LIST_REPLAYS) {
            list_view_add_row(p.view, {shown, ""}, {&ui_styles.grey, &ui_styles.menu_right});
        } else {
            list_view_add_row(p.view, {shown}, {&ui_styles.grey});
        }
    }
}

// The selection in the view; on the replay list the ghost button follows it.
void show_selection(ListPanel& p) {
    if (p.files.kind == FILE_LIST_REPLAYS && p.button_row != p.files.selected) {
        RowBuffer& rows = p.view.list.rows;
        if (p.button_row >= 0 && p.button_row < rows.count) row_buffer_cell(rows, p.button_row, 1).text[0] = '\0';
        p.button_row = -1;
        if (p.files.selected >= 0 && p.files.selected < rows.count && file_list_count(p.files) > 0) {
            copy_bounded(row_buffer_cell(rows, p.files.selected, 1).text, FILE_LIST_GHOST_BUTTON);
            p.button_row = p.files.selected;
        }
        list_sync(p.view.list);
    }
    list_select(p.view.list, p.files.selected);
}

void fill(ListPanel& p) {
    int32_t first = p.view.list.rows.first;
    list_clear(p.view.list);
    const Font* font = ui_styles.menu.font;
    for (int row = 0; row < file_list_count(p.files); ++row) {
        char label[FILE_LIST_LABEL_SIZE], shown[FILE_LIST_LABEL_SIZE];
        file_list_label(p.files, row, label);
        panel_showable(shown, sizeof shown, label, font);
        const TextStyle* style = row == p.files.marked ? &ui_styles.merge : &ui_styles.menu;
        if (is_level_list(p.files)) {
            // A finished level: its best time at the right with the mark
            // before it.
            const LevelRowTimes times =
                level_row_times(p.bests, file_list_name(p.files, row), panels_game() && panels_game()->settings->timerms);
            char right[sizeof times.time + 8] = {};
            if (times.finished) std::snprintf(right, sizeof right, "%s %s", TIMES_FINISHED_MARK, times.time);
            list_view_add_row(p.view, {shown, right}, {style, &ui_styles.menu_right});
        } else if (p.files.kind == FILE_LIST_REPLAYS) {
            list_view_add_row(p.view, {shown, ""}, {style, &ui_styles.menu_right});
        } else {
            list_view_add_row(p.view, {shown}, {style});
        }
    }
    if (file_list_count(p.files) == 0) show_empty(p);
    list_set_first(p.view.list, first);
    p.button_row = -1;
    show_selection(p);
}

// The replay list's keys under it, as bound now.
void show_hint(ListPanel& p) {
    if (p.files.kind != FILE_LIST_REPLAYS) return;
    char hint[FILE_LIST_HINT_SIZE], shown[FILE_LIST_HINT_SIZE];
    file_list_replay_hint(hint, p.keymaps);
    panel_showable(shown, sizeof shown, hint, ui_styles.grey.font);
    label_set_text(p.view.footer, shown);
}

void rebuild(Panel* panel) {
    ListPanel& p = *list_of(panel);
    static const int32_t widths[] = {-1};
    const Font* font = ui_styles.menu.font;
    auto width = [&](const char* text) { return font ? text_width(text, *font) : 0; };
    const bool finished = any_finished(p);
    const int32_t level_widths[] = {-1, finished ? width(TIMES_FINISHED_MARK) + width(" 99:99:999") : 0};
    ListViewLayout layout;
    const int32_t replay_widths[] = {-1, width(FILE_LIST_GHOST_BUTTON) + width("  ")};
    layout.style = &ui_styles.list_menu_inset;
    layout.heading_style = &ui_styles.title;
    if (is_level_list(p.files))
        layout.widths = level_widths;
    else if (p.files.kind == FILE_LIST_REPLAYS)
        layout.widths = replay_widths;
    else
        layout.widths = widths;
    if (p.files.kind == FILE_LIST_REPLAYS) layout.footer_style = &ui_styles.grey;
    layout.capacity = std::max(2, file_list_count(p.files));  // an empty list shows two lines
    layout.content_width = ui_px(LIST_WIDTH);
    if (p.failure[0]) {
        p.failure_style = ui_styles.menu;
        if (const CvarValues* cvars = panels_cvars())
            std::copy(std::begin(cvars->ui_errfg), std::end(cvars->ui_errfg), p.failure_style.fg);
        layout.footer_style = &p.failure_style;
    }
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    // A failed pick's reason stands where the replay list's hint is.
    if (p.failure[0]) {
        char shown[UI_LINE_SIZE];
        panel_showable(shown, sizeof shown, p.failure, p.failure_style.font);
        label_set_text(p.view.footer, shown);
    } else {
        show_hint(p);
    }
    fill(p);
}

ErrorCode start(Panel* panel, ListPanel& p, int kind) {
    if (file_list_init(p.files, kind) > 0) return ERR_MEMORY;
    if (list_view_init(p.view, is_level_list(p.files) || kind == FILE_LIST_REPLAYS ? 2 : 1) > 0) {
        file_list_free(p.files);
        return ERR_MEMORY;
    }
    panel->pointer_view = &p.view;
    if (kind == FILE_LIST_REPLAYS) {
        p.view.button_column = 1;
        p.view.button_request = UI_REQ_GHOST;
    }
    // A failure is on the console; the list shows what was read.
    (void)file_list_scan(p.files, context_of(p.files).directory);
    read_bests(p);
    rebuild(panel);
    return ERR_OK;
}

ErrorCode level_start(Panel* panel, ListPanel& p, const PanelSetup& setup) {
    return start(panel, p, setup.level_source);
}
ErrorCode replay_start(Panel* panel, ListPanel& p, const PanelSetup& setup) {
    p.keymaps = setup.keymaps;
    return start(panel, p, FILE_LIST_REPLAYS);
}
ErrorCode pack_start(Panel* panel, ListPanel& p, const PanelSetup&) { return start(panel, p, FILE_LIST_PACKS); }

void stop(ListPanel& p) {
    list_view_destroy(p.view);
    file_list_free(p.files);
}

void frame(Panel* panel, const Mat4& projection) {
    ListPanel& p = *list_of(panel);
    const CvarValues* cvars = panels_cvars();
    file_list_frame(p.files, panel_now(), cvars ? cvars->ui_searchtime : 1.0f);
    if (p.files.kind == FILE_LIST_INTERNAL) {
        char title[128];
        internal_list_title(title, sizeof title, panel->title, internal_levels_finished(p.bests));
        label_set_text(p.view.heading, title);
    } else {
        label_set_text(p.view.heading, panel->title);
    }
    if (p.redraw) {
        p.redraw = false;
        list_view_draw_all(p.view, projection);
    } else {
        list_view_draw_changes(p.view, projection);
    }
}

void draw(Panel* panel, const Mat4& projection) {
    list_of(panel)->redraw = true;
    frame(panel, projection);
}

// The failure line comes and goes with a layout of its own: the list
// gives it a line at the bottom of the box.
void set_failure(Panel* panel, const char* text) {
    ListPanel& p = *list_of(panel);
    if (std::strcmp(p.failure, text) == 0) return;
    copy_bounded(p.failure, text);
    rebuild(panel);
    p.redraw = true;
}

PanelAnswer event(Panel* panel, const UiMessage& message) {
    ListPanel& p = *list_of(panel);
    if (message.kind == UI_IN_PICK_RESULT) {
        const UiLinePayload result = ui_payload_get<UiLinePayload>(message);
        set_failure(panel, result.flag ? result.line : "");
        return result.flag ? PANEL_STAY : PANEL_HIDE;
    }
    char text[UI_TEXT_SIZE + 1];
    if (panel_message_text(message, text)) {
        if (file_list_type(p.files, text, panel_now())) {
            show_selection(p);
            // The found row in the middle of the view.
            list_set_first(p.view.list, p.files.selected - list_visible_rows(p.view.list) / 2);
        }
        return PANEL_STAY;
    }
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    if (ev == PANEL_EV_ACTIVATED) set_failure(panel, "");
    if (ev == PANEL_EV_RELAYOUT) {
        rebuild(panel);
        return PANEL_STAY;
    }
    int count = file_list_count(p.files);
    int marked = p.files.marked;
    PanelAnswer answer = file_list_event(p.files, ev, argument, context_of(p.files), panel_program_out());
    if (ev == PANEL_EV_REFRESH) read_bests(p);
    // Keys may have been bound anew while the list was away.
    if (ev == PANEL_EV_ACTIVATED) show_hint(p);
    if (ev == PANEL_EV_REFRESH && (count != file_list_count(p.files) || is_level_list(p.files)))
        rebuild(panel);
    else if (ev == PANEL_EV_REFRESH || marked != p.files.marked)
        fill(p);
    else
        show_selection(p);
    return answer;
}

using LevelLife = PanelLife<ListPanel, level_start, stop>;
using ReplayLife = PanelLife<ListPanel, replay_start, stop>;
using PackLife = PanelLife<ListPanel, pack_start, stop>;
const PanelFamily kLevelFamily = {LevelLife::create, LevelLife::destroy, rebuild, draw, frame, event};
const PanelFamily kReplayFamily = {ReplayLife::create, ReplayLife::destroy, rebuild, draw, frame, event};
const PanelFamily kPackFamily = {PackLife::create, PackLife::destroy, rebuild, draw, frame, event};

}  // namespace

const PanelFamily* panel_level_list_family() { return &kLevelFamily; }
const PanelFamily* panel_replay_list_family() { return &kReplayFamily; }
const PanelFamily* panel_pack_list_family() { return &kPackFamily; }
