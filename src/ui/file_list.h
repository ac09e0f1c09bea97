// The file lists of the menu window: the three level lists (internal levels,
// the external and the offline level folders), the replay list and the
// graphics pack list. A list holds the names it found, sorted in the
// case-insensitive name order, the selected row, the replay list's marked
// row (for merges) and the type-ahead search: typed text moves the selection
// to the first row not less than it and is forgotten `ui_searchtime` seconds
// after the last key. Files whose names the program cannot use (too long,
// characters outside the name set, characters that would break the quoted
// commands built from them) are left out and reported once per list, not
// again on every refresh.
#pragma once
#include <cstdint>

#include "base/array.h"
#include "base/errors.h"
#include "sim/level_names.h"
#include "ui/panel_event.h"

enum FileListKind : int {
    FILE_LIST_EXTERNAL = 0,  // the level sources' numbers
    FILE_LIST_INTERNAL = 1,
    FILE_LIST_OFFLINE = 2,
    FILE_LIST_REPLAYS = 3,
    FILE_LIST_PACKS = 4,
};

constexpr int FILE_LIST_LABEL_SIZE = 128;
constexpr int FILE_LIST_SEARCH_SIZE = 33;

struct FileList {
    int kind = FILE_LIST_INTERNAL;
    NameList names;            // level names cut to 16 bytes, others to 32
    Array<ListName> reported;  // names already reported as unusable
    int selected = -1;
    int marked = -1;  // replay list: the first replay of a merge
    // Replay list: a ghost was added since it was activated, so leaving it
    // goes to the play menu, whose Play rides against the ghosts.
    bool ghost_added = false;
    char search[FILE_LIST_SEARCH_SIZE] = {};
    double search_time = 0;
};

[[nodiscard]] ErrorCode file_list_init(FileList& list, int kind);
void file_list_free(FileList& list);
// The internal list is fixed; the others read their folder again (the pack
// list starts with "", the built-in pack). The directory is the folder cvar.
// ERR_MEMORY (said on the console) leaves the names read so far.
[[nodiscard]] ErrorCode file_list_scan(FileList& list, const char* directory);
int file_list_count(const FileList& list);
const char* file_list_name(const FileList& list, int row);
// The row as shown: the internal "NN - title", "<Default>" for the built-in
// pack, else the name.
void file_list_label(const FileList& list, int row, char (&out)[FILE_LIST_LABEL_SIZE]);
// The first row whose name (label for internal levels) is not less than
// text; the row count when none is.
int file_list_lower_bound(const FileList& list, const char* text);
// Selects the row named exactly, else the first row not less than the name.
void file_list_select_name(FileList& list, const char* name);

// Typed text for the search field; true when the selection moved.
bool file_list_type(FileList& list, const char* text, double now);
// Forgets the search text once search_time seconds passed since the last key.
void file_list_frame(FileList& list, double now, float search_time);

// Events with the context they need: the folder for a refresh and the last
// used name of this list's source (or the current pack) for activation.
struct FileListContext {
    const char* directory = "";
    const char* current_name = "";
};
PanelAnswer file_list_event(FileList& list, int event, int argument, const FileListContext& context, const PanelOut& out);

// The replay list's line of keys under it, with the keys the user interface
// map binds now ("(no key)" for an action without one).
struct KeyMaps;
constexpr int FILE_LIST_HINT_SIZE = 256;
void file_list_replay_hint(char (&out)[FILE_LIST_HINT_SIZE], const KeyMaps* maps);
// The label of the replay list's ghost button, on the selected row.
constexpr const char* FILE_LIST_GHOST_BUTTON = "+ ghost";
