/*
 * Keeps the rows of a level, replay or picture pack list and turns panel events into console
 * commands. A list is set up by file_list_init and filled by file_list_scan, which filters a
 * folder's file names through scan_entry and refusal and then sorts them. file_list_event deals
 * with selection, search and refresh itself and passes the rest to the handler for the list's
 * kind, which writes a command and touches no file. The selected and marked rows are indexes with
 * -1 for none, so a scan has to bring them back into range.
 */
#include "ui/file_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/console_out.h"
#include "base/files.h"
#include "base/log.h"
#include "base/strings.h"
#include "console/keys.h"
#include "sim/game.h"
#include "sim/level_names.h"
#include "ui/quote.h"

namespace {

constexpr int REPORT_NAME_SIZE = 32;
// refuse cuts names to this size and already_reported compares one character less, so both depend
// on the field being exactly this long.
static_assert(sizeof(ListName::text) == REPORT_NAME_SIZE);
constexpr int LEVEL_SEARCH_LENGTH = 16;
constexpr int FILE_SEARCH_LENGTH = 32;

// Relies on the order of the kinds: those up to FILE_LIST_OFFLINE are level lists, and a new kind
// has to be placed on the right side of it.
bool is_level_list(int kind) { return kind <= FILE_LIST_OFFLINE; }

const char* extension_of(int kind) {
    switch (kind) {
        case FILE_LIST_REPLAYS: return ".rec";
        case FILE_LIST_PACKS: return ".lgr";
        default: return ".lev";
    }
}

// The characters the search field takes: level names for the level lists,
// the list text set (letters, digits, space and most punctuation) otherwise.
bool search_accepts(int kind, unsigned char c) {
    // strchr also finds the terminator, so a zero byte has to be ruled out first.
    if (is_level_list(kind)) return c && std::strchr(LEVEL_NAME_CHARACTERS, c);
    if (c == 0x20 || c == 0x21 || c == 0x3B || c == 0x3D || c == 0x7D || c == 0x7E) return true;
    // Of the printable ASCII characters these ranges leave out the quote, asterisk, slash, colon,
    // angle brackets, question mark, backslash and vertical bar, which Windows does not allow in
    // file names. Bytes from 0x7F up are refused too.
    return (c >= 0x23 && c <= 0x29) || (c >= 0x2B && c <= 0x2E) || (c >= 0x30 && c <= 0x39) ||
           (c >= 0x40 && c <= 0x5B) || (c >= 0x5D && c <= 0x7B);
}

int search_length(int kind) { return is_level_list(kind) ? LEVEL_SEARCH_LENGTH : FILE_SEARCH_LENGTH; }

// Why a file is left out of the list, or null when it is listed.
const char* refusal(int kind, const char* name, size_t file_length) {
    if (is_level_list(kind)) {
        // file_length counts the four characters of the extension, so the longest file name that
        // passes has 19 characters, 15 of them before ".lev".
        if (file_length >= 20 || std::strlen(name) >= LEVEL_NAME_SIZE) return "too long";
        if (name[0] == '\0' || std::strspn(name, LEVEL_NAME_CHARACTERS) != std::strlen(name))
            return "invalid name";
        return nullptr;
    }
    size_t limit = kind == FILE_LIST_PACKS ? 32 : REPLAY_LIST_ENTRY_SIZE;  // lgr holds 31 characters
    if (file_length >= 36 || std::strlen(name) >= limit) return "too long";
    if (name[0] == '\0') return "invalid name";
    // The bytes are read as unsigned, so those from 0x80 up pass; as signed characters they could
    // be negative and fail the test against 0x20.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (*p < 0x20 || *p == 0x7F || *p == '"' || *p == '\\' || *p == '/') return "invalid name";
    return nullptr;
}

// What one scan carries through the directory callback: the list being filled and the text and
// count for a single message about the files left out.
struct Scan {
    FileList* list;
    char skipped[256];
    int new_refusals;
};

// Reported names are stored cut to 31 characters, so only that many are compared. Two longer names
// that begin with the same 31 count as one.
bool already_reported(const FileList& list, const char* name) {
    for (const ListName& reported : list.reported)
        if (std::strncmp(reported.text, name, REPORT_NAME_SIZE - 1) == 0) return true;
    return false;
}

void refuse(Scan& scan, const char* file_name) {
    FileList& list = *scan.list;
    // A file already reported is left out silently, so refreshing the list does not repeat the
    // message.
    if (already_reported(list, file_name)) return;
    ListName entry{};
    copy_bounded(entry.text, file_name, REPORT_NAME_SIZE);
    if (list.reported.push(entry) > 0) log_error("memory");
    // The count is tested before it goes up, so the comma comes before the second name and later
    // ones: "a.lev", "b.lev". When skipped is full the names are cut, but the count stays right.
    if (scan.new_refusals++) append_bounded(scan.skipped, ", ");
    append_bounded(scan.skipped, "\"");
    append_bounded(scan.skipped, file_name);
    append_bounded(scan.skipped, "\"");
}

ErrorCode scan_entry(void* user, const char* file_name) {
    Scan& scan = *static_cast<Scan*>(user);
    FileList& list = *scan.list;
    const char* extension = extension_of(list.kind);
    size_t length = std::strlen(file_name);
    // Files of other types, and a bare ".lev" with no name before it, are passed over without a
    // report. Returning ERR_OK lets the listing go on.
    if (length <= 4 || !has_suffix_nocase(file_name, extension)) return ERR_OK;
    char name[64];
    // Cutting the stem to 63 characters cannot let a long name in, because refusal gets the uncut
    // length and turns away anything that long.
    size_t stem = std::min(length - 4, sizeof name - 1);
    std::memcpy(name, file_name, stem);
    name[stem] = '\0';
    if (refusal(list.kind, name, length)) {
        refuse(scan, file_name);
        return ERR_OK;
    }
    if (name_list_append(&list.names, name) > 0) log_error("memory");
    return ERR_OK;
}

// qsort hands over pointers to whole ListName entries, so the text has to be at the start of the
// struct.
int compare_names(const void* a, const void* b) {
    return compare_nocase(static_cast<const char*>(a), static_cast<const char*>(b));
}

void sort_names(FileList& list, size_t first) {
    Array<ListName>& entries = list.names.entries;
    // Covers an empty array as well: with first at 1 and no entries, the unsigned subtraction
    // below would wrap to a huge count.
    if (entries.size() <= first + 1) return;
    std::qsort(entries.data() + first, entries.size() - first, sizeof(ListName), compare_names);
}

// The internal list is searched by the label the player sees, the others by name. The result may
// point into label, so the caller's buffer has to outlive it.
const char* compared_text(const FileList& list, int row, char (&label)[FILE_LIST_LABEL_SIZE]) {
    if (list.kind != FILE_LIST_INTERNAL) return file_list_name(list, row);
    file_list_label(list, row, label);
    return label;
}

void select_row(FileList& list, int row) {
    int count = file_list_count(list);
    // An empty list gets -1 before clamp is reached, since clamp is undefined when its upper bound
    // is below the lower one. With 12 rows, asking for row 50 selects row 11.
    list.selected = count == 0 ? -1 : std::clamp(row, 0, count - 1);
}

void move_selection(FileList& list, int by) {
    // With nothing selected, a step in either direction lands on the first row.
    if (list.selected < 0) {
        select_row(list, 0);
        return;
    }
    select_row(list, list.selected + by);
}

// A name from the list put into a quoted command.
bool quoted_name(const FileList& list, int row, char (&out)[2 * REPLAY_LIST_ENTRY_SIZE + 1]) {
    // False for a row out of range, -1 included, or when the escaping fails; callers then run no
    // command. The buffer has room for two characters per character of the name, plus the
    // terminator.
    return row >= 0 && row < file_list_count(list) && quote_escape(out, file_list_name(list, row), sizeof out);
}

PanelAnswer level_event(FileList& list, int event, const PanelOut& out) {
    char name[2 * REPLAY_LIST_ENTRY_SIZE + 1];
    switch (event) {
        case PANEL_EV_RETURN:
        case PANEL_EV_RETURNALT:
            // The list stays until the command says the level is on show
            // (UI_IN_PICK_RESULT): one that fails to load keeps it open.
            if (quoted_name(list, list.selected, name)) {
                // The kind goes along as the last argument, so the command is told which list the
                // name came from.
                panel_runf(out, event == PANEL_EV_RETURN ? "lev2 \"%s\" 0 %d" : "spylev2 \"%s\" 0 %d", name,
                           list.kind);
                return PANEL_STAY;
            }
            return PANEL_HIDE;
        case PANEL_EV_DELETE:
            // The internal list is not read from a folder, so its rows have no file to delete.
            if (list.kind != FILE_LIST_INTERNAL && quoted_name(list, list.selected, name))
                panel_runf(out, "deletelev \"%s\" %d", name, list.kind);
            return PANEL_STAY;
        case PANEL_EV_CANCEL: panel_focus(out, "main"); return PANEL_STAY;
        default: return PANEL_STAY;
    }
}

PanelAnswer replay_event(FileList& list, int event, const PanelOut& out) {
    char name[2 * REPLAY_LIST_ENTRY_SIZE + 1], marked[2 * REPLAY_LIST_ENTRY_SIZE + 1];
    switch (event) {
        case PANEL_EV_RETURNALT:
            // The first press only marks the row. A second one falls through to the play case,
            // which merges because a mark is set: marking "a" and then pressing on "b" runs merge2
            // "a" "b". A plain return merges as well while a mark is set.
            if (list.marked < 0) {
                list.marked = list.selected;
                return PANEL_STAY;
            }
            [[fallthrough]];
        case PANEL_EV_RETURN:
            // As for levels, the list stays until the replay is on show.
            if (quoted_name(list, list.selected, name)) {
                if (list.marked >= 0 && quoted_name(list, list.marked, marked))
                    panel_runf(out, "merge2 \"%s\" \"%s\"", marked, name);
                else
                    panel_runf(out, "rec2 \"%s\"", name);
                list.marked = -1;
                return PANEL_STAY;
            }
            list.marked = -1;
            return PANEL_HIDE;
        case PANEL_EV_DELETE:
            if (quoted_name(list, list.selected, name)) panel_runf(out, "deleterec \"%s\"", name);
            return PANEL_STAY;
        case PANEL_EV_GHOST:
            // The list stays: more ghosts may follow, up to the most that ride.
            if (quoted_name(list, list.selected, name)) {
                panel_runf(out, "addghost \"%s\"", name);
                list.ghost_added = true;
            }
            return PANEL_STAY;
        case PANEL_EV_CANCEL:
            // The first cancel only drops the mark; another is needed to leave the list. Where it
            // leads depends on whether a ghost was added since the list was activated.
            if (list.marked >= 0) {
                list.marked = -1;
            } else {
                panel_focus(out, list.ghost_added ? "menu" : "main");
                list.ghost_added = false;
            }
            return PANEL_STAY;
        default: return PANEL_STAY;
    }
}

PanelAnswer pack_event(FileList& list, int event, const PanelOut& out) {
    char name[2 * REPLAY_LIST_ENTRY_SIZE + 1];
    switch (event) {
        case PANEL_EV_RETURN:
        case PANEL_EV_RETURNALT:
            if (quoted_name(list, list.selected, name)) panel_runf(out, "lgr \"%s\"", name);
            return PANEL_STAY;
        case PANEL_EV_DELETE:
            // Row 0 is the default entry that the scan puts first, not a file, so deleting starts
            // at row 1.
            if (list.selected > 0 && quoted_name(list, list.selected, name))
                panel_runf(out, "deletelgr \"%s\"", name);
            return PANEL_STAY;
        case PANEL_EV_CANCEL: panel_focus(out, "sett"); return PANEL_STAY;
        default: return PANEL_STAY;
    }
}

}  // namespace

// When a later step fails, what was set up before it is released here, so the caller has nothing
// to free after an error. The internal list is filled now because file_list_scan leaves it alone.
ErrorCode file_list_init(FileList& list, int kind) {
    list = FileList{};
    list.kind = kind;
    TRY(is_level_list(kind) ? level_list_init(&list.names) : replay_list_init(&list.names));
    ErrorCode err = list.reported.init(8);
    if (err > 0) {
        name_list_free(&list.names);
        return err;
    }
    if (kind == FILE_LIST_INTERNAL) {
        err = level_internal_list_fill(&list.names);
        if (err > 0) file_list_free(list);
    }
    return err;
}

void file_list_free(FileList& list) {
    name_list_free(&list.names);
    list.reported.free();
}

ErrorCode file_list_scan(FileList& list, const char* directory) {
    if (list.kind == FILE_LIST_INTERNAL) return ERR_OK;
    list.names.entries.clear();
    size_t first = 0;
    if (list.kind == FILE_LIST_PACKS) {
        TRY(name_list_append(&list.names, ""));
        // Sorting starts after the default entry, which therefore stays at the top.
        first = 1;
    }
    Scan scan{&list, {}, 0};
    ErrorCode err = list_directory(directory, nullptr, scan_entry, &scan);
    // Runs even when the listing failed: the names read so far are kept, in order, and the error
    // is still returned.
    sort_names(list, first);
    if (scan.new_refusals)
        console_error("Left out %d file%s of \"%s\": %s", scan.new_refusals, scan.new_refusals == 1 ? "" : "s",
                      directory, scan.skipped);
    // With row 9 selected and 6 rows left, row 5 is selected; with none left, the result is -1. A
    // mark out of range is dropped, not moved, as the last row would be a replay the player did
    // not choose.
    if (list.selected >= file_list_count(list)) list.selected = file_list_count(list) - 1;
    if (list.marked >= file_list_count(list)) list.marked = -1;
    if (err > 0) console_error("Out of memory listing \"%s\": the list is cut short", directory);
    return err;
}

int file_list_count(const FileList& list) { return int(name_list_count(list.names)); }

const char* file_list_name(const FileList& list, int row) {
    if (row < 0 || row >= file_list_count(list)) return "";
    return name_list_at(list.names, uint64_t(row));
}

void file_list_label(const FileList& list, int row, char (&out)[FILE_LIST_LABEL_SIZE]) {
    const char* name = file_list_name(list, row);
    if (list.kind == FILE_LIST_INTERNAL) {
        level_internal_list_label(out, sizeof out, row);
    } else if (list.kind == FILE_LIST_PACKS && name[0] == '\0') {
        copy_bounded(out, "<Default>");
    } else {
        copy_bounded(out, name);
    }
}

// Finds the first row that does not sort before the text, ignoring case. Among Apple, Bridge and
// Hill, "br" gives 1 and "z" gives 3, the count, which callers have to take as no row.
int file_list_lower_bound(const FileList& list, const char* text) {
    char label[FILE_LIST_LABEL_SIZE];
    int count = file_list_count(list);
    for (int row = 0; row < count; ++row)
        if (compare_nocase(compared_text(list, row, label), text) >= 0) return row;
    return count;
}

void file_list_select_name(FileList& list, const char* name) {
    int count = file_list_count(list);
    for (int row = 0; row < count; ++row) {
        if (std::strcmp(file_list_name(list, row), name) == 0) {
            list.selected = row;
            return;
        }
    }
    // Without an exact match the row where the name would sort is taken, or the last row if it
    // would come after them all. When B is deleted from A, B and C, the selection goes to C.
    int row = 0;
    while (row < count && compare_nocase(file_list_name(list, row), name) < 0) ++row;
    select_row(list, row);
}

bool file_list_type(FileList& list, const char* text, double now) {
    size_t n = std::strlen(list.search);
    size_t before = n;
    int limit = search_length(list.kind);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && int(n) < limit; ++p)
        if (search_accepts(list.kind, *p)) list.search[n++] = char(*p);
    list.search[n] = '\0';
    // Text with no accepted character, or a full field, counts as not taken: the timer and the
    // selection stay as they were.
    if (n == before) return false;
    list.search_time = now;
    int row = file_list_lower_bound(list, list.search);
    // A search beyond the last name clears the selection, so return cannot run a command on a row
    // that does not match.
    list.selected = row < file_list_count(list) ? row : -1;
    return true;
}

void file_list_frame(FileList& list, double now, float search_time) {
    // Once typing has paused for longer than search_time, the next letter starts a new search
    // instead of extending the old one.
    if (list.search[0] && now - list.search_time > search_time) list.search[0] = '\0';
}

PanelAnswer file_list_event(FileList& list, int event, int argument, const FileListContext& context, const PanelOut& out) {
    int count = file_list_count(list);
    // Scroll events without a positive argument move ten rows, while the single steps above them
    // default to one.
    int step = argument > 0 ? argument : 10;
    switch (event) {
        case PANEL_EV_SELECT: select_row(list, argument); return PANEL_STAY;
        case PANEL_EV_SELECTUP: move_selection(list, -(argument > 0 ? argument : 1)); return PANEL_STAY;
        case PANEL_EV_SELECTDN: move_selection(list, argument > 0 ? argument : 1); return PANEL_STAY;
        case PANEL_EV_SCROLLUP: move_selection(list, -step); return PANEL_STAY;
        case PANEL_EV_SCROLLDN: move_selection(list, step); return PANEL_STAY;
        case PANEL_EV_BACKSPACE: list.search[0] = '\0'; return PANEL_STAY;
        case PANEL_EV_ACTIVATED:
            list.search[0] = '\0';
            list.marked = -1;
            list.ghost_added = false;
            // Level and pack lists open on the entry in use. Replays keep the row they had, or
            // take the first one if none was selected.
            if (list.kind != FILE_LIST_REPLAYS) file_list_select_name(list, context.current_name);
            else if (list.selected < 0 && count) list.selected = 0;
            return PANEL_STAY;
        case PANEL_EV_REFRESH: {
            char remembered[REPLAY_LIST_ENTRY_SIZE];
            // Copied before the scan, which clears the entries the name is read from. Selecting by
            // name afterwards keeps the same file selected even if its row has moved, or a
            // neighbour if it is gone.
            copy_bounded(remembered, file_list_name(list, list.selected));
            bool had_selection = list.selected >= 0;
            // A failure is on the console; the list shows what was read.
            (void)file_list_scan(list, context.directory);
            if (had_selection) file_list_select_name(list, remembered);
            return PANEL_STAY;
        }
        default: break;
    }
    if (is_level_list(list.kind)) return level_event(list, event, out);
    if (list.kind == FILE_LIST_REPLAYS) return replay_event(list, event, out);
    return pack_event(list, event, out);
}

void file_list_replay_hint(char (&out)[FILE_LIST_HINT_SIZE], const KeyMaps* maps) {
    auto key = [&](const char* command, char (&combo)[KEY_COMBO_SIZE]) {
        int scancode = 0, modifiers = 0;
        // Without key maps or a binding the hint says "(no key)" in place of the combination.
        if (maps && keymaps_find_binding(maps, 'u', command, 0, &scancode, &modifiers))
            key_combo_format(combo, sizeof combo, scancode, modifiers);
        else
            copy_bounded(combo, "(no key)");
    };
    // Playing and deleting need no hint; the two keys a player would not
    // guess do.
    char ghost[KEY_COMBO_SIZE], merge[KEY_COMBO_SIZE];
    key("listghost", ghost);
    key("returnalt", merge);
    // Large enough for both combinations and the words around them; the copy into out then cuts
    // the text if the hint field is shorter.
    char full[2 * KEY_COMBO_SIZE + 64];
    std::snprintf(full, sizeof full, "%s: add as ghost (up to %d), %s: merge", ghost, GHOSTS_MAX, merge);
    copy_bounded(out, full);
}
