/*
 * Drives three kinds of list panel that differ only in how they are created: a FileList holds the
 * entries, the selection and the mark, and a ListView shows them. Typed text and requests other
 * than a relayout go to the FileList first. The view then follows with as little work as the
 * change allows: a new layout, new rows or just the selection. Rows stand in the same order in
 * both, so one index serves both.
 */
#include "ui/panel_lists.h"

#include <algorithm>
#include <new>

#include "console/cvar_table.h"
#include "sim/game.h"
#include "ui/file_list.h"
#include "ui/panel_glue.h"

namespace {

struct ListPanel {
    FileList files;
    ListView view;
};

ListPanel* list_of(Panel* panel) { return static_cast<ListPanel*>(panel->state); }

// The folder and the name to select on activation, for this list.
FileListContext context_of(const FileList& files) {
    // The context keeps its defaults while its source is absent: the game settings before the game
    // has started, or the cvars for the packs.
    FileListContext context;
    const GameSettings* game = game_started() ? game_settings() : nullptr;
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

void fill(ListPanel& p) {
    // Clearing the list would lose the scroll position, so it is read first and put back once the
    // rows are in again.
    int32_t first = p.view.list.rows.first;
    list_clear(p.view.list);
    const Font* font = ui_styles.menu.font;
    for (int row = 0; row < file_list_count(p.files); ++row) {
        char label[FILE_LIST_LABEL_SIZE], shown[FILE_LIST_LABEL_SIZE];
        file_list_label(p.files, row, label);
        panel_showable(shown, sizeof shown, label, font);
        list_view_add_row(p.view, {shown}, {row == p.files.marked ? &ui_styles.merge : &ui_styles.menu});
    }
    list_set_first(p.view.list, first);
    list_select(p.view.list, p.files.selected);
}

void rebuild(Panel* panel) {
    ListPanel& p = *list_of(panel);
    static const int32_t widths[] = {-1};
    ListViewLayout layout;
    layout.style = &ui_styles.list_menu_inset;
    layout.heading_style = &ui_styles.title;
    layout.widths = widths;
    // An empty folder still asks for room for one row, so the capacity is never 0.
    layout.capacity = std::max(1, file_list_count(p.files));
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    fill(p);
}

// The file list and the view are acquired in turn, and a failure frees what came before it. The
// panel gets its state only when both exist, and the scan comes before the rebuild because the
// layout takes its capacity from the number of files.
ErrorCode create(Panel* panel, int kind) {
    auto* p = new (std::nothrow) ListPanel;
    if (!p) return ERR_MEMORY;
    if (file_list_init(p->files, kind) > 0) {
        delete p;
        return ERR_MEMORY;
    }
    if (list_view_init(p->view, 1) > 0) {
        file_list_free(p->files);
        delete p;
        return ERR_MEMORY;
    }
    panel->state = p;
    file_list_scan(p->files, context_of(p->files).directory);
    rebuild(panel);
    return ERR_OK;
}

ErrorCode level_create(Panel* panel, uint64_t data) { return create(panel, int(data)); }
ErrorCode replay_create(Panel* panel, uint64_t) { return create(panel, FILE_LIST_REPLAYS); }
ErrorCode pack_create(Panel* panel, uint64_t) { return create(panel, FILE_LIST_PACKS); }

void destroy(Panel* panel) {
    // A panel without state, as after a failed creation, passes through here without harm.
    if (ListPanel* p = list_of(panel)) {
        list_view_destroy(p->view);
        file_list_free(p->files);
        delete p;
    }
    panel->state = nullptr;
}

void frame(Panel* panel, const Mat4& projection) {
    ListPanel& p = *list_of(panel);
    const CvarValues* cvars = panels_cvars();
    file_list_frame(p.files, panel_now(), cvars ? cvars->ui_searchtime : 1.0f);
    label_set_text(p.view.heading, panel->title);
    list_view_draw_changes(p.view, projection);
}

// Running the frame step first brings the heading and the search timer up to date before
// everything is painted again.
void draw(Panel* panel, const Mat4& projection) {
    frame(panel, projection);
    list_view_draw_all(list_of(panel)->view, projection);
}

int event(Panel* panel, const UiMessage& message) {
    ListPanel& p = *list_of(panel);
    char text[UI_TEXT_SIZE + 1];
    if (panel_message_text(message, text)) {
        // A hit selects the row and scrolls to it: with row 50 found and 21 rows visible, the view
        // starts at 50 - 10 = 40. Without a hit the view stays where it is.
        if (file_list_type(p.files, text, panel_now())) {
            list_select(p.view.list, p.files.selected);
            // The found row in the middle of the view.
            list_set_first(p.view.list, p.files.selected - list_visible_rows(p.view.list) / 2);
        }
        return PANEL_STAY;
    }
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    if (ev == PANEL_EV_RELAYOUT) {
        rebuild(panel);
        return PANEL_STAY;
    }
    // Count and mark are noted before the event, since file_list_event may change both and the
    // comparison below needs the old values.
    int count = file_list_count(p.files);
    int marked = p.files.marked;
    int answer = file_list_event(p.files, ev, argument, context_of(p.files), panel_program_out());
    // A new count needs a new layout, because the capacity was set from the old one. A refresh
    // with the same count may still bring other names, and a moved mark changes row styles, so
    // both refill the rows. Otherwise only the selection can differ.
    if (ev == PANEL_EV_REFRESH && count != file_list_count(p.files))
        rebuild(panel);
    else if (ev == PANEL_EV_REFRESH || marked != p.files.marked)
        fill(p);
    else
        list_select(p.view.list, p.files.selected);
    return answer;
}

const PanelFamily kLevelFamily = {level_create, destroy, rebuild, draw, frame, event};
const PanelFamily kReplayFamily = {replay_create, destroy, rebuild, draw, frame, event};
const PanelFamily kPackFamily = {pack_create, destroy, rebuild, draw, frame, event};

}  // namespace

const PanelFamily* panel_level_list_family() { return &kLevelFamily; }
const PanelFamily* panel_replay_list_family() { return &kReplayFamily; }
const PanelFamily* panel_pack_list_family() { return &kPackFamily; }
