// The level being edited: its record, the history of changes that undo and
// redo walk, where it is saved and whether it changed since. A document is
// new (a frame of ground with a start and a flower) or opened from a .lev
// file with the game's reader, and saved with the game's writer through an
// atomic write, only while it keeps every rule (editor/editor_rules.h), so
// what the editor saves the game, the tool and the server read identically.
#pragma once
#include <cstdint>
#include "base/errors.h"
#include "base/files.h"
#include "editor/editor_edit.h"
#include "sim/level_file.h"

struct EditorDoc {
    LevelFile level;
    EditHistory history;
    char path[PATH_SIZE] = {};  // empty until opened from or saved to a file
    uint64_t saved_state = 0;   // edit_state_id when last opened or saved
    bool ever_saved = false;    // a new document counts as changed until saved
    uint64_t changes = 0;       // counts every change, undo and redo, and every new level
};

// Both replace what the document held; on failure it is left unchanged.
// editor_open reports a failure on the console like the game's loader
// (ERR_GENERAL).
[[nodiscard]] ErrorCode editor_new(EditorDoc* doc);
[[nodiscard]] ErrorCode editor_open(EditorDoc* doc, const char* path);
void editor_close(EditorDoc* doc);

// True when closing would lose something.
bool editor_changed(const EditorDoc& doc);

// Writes the level to path (a .lev whose name, without the extension, is a
// level name: ERR_NAME otherwise). A level that breaks a rule is not
// written: each fault goes to the console with where it is, and the result
// is ERR_INVALID. A failed write keeps the old file and says why (ERR_IO).
[[nodiscard]] ErrorCode editor_save(EditorDoc* doc, const char* path);

// Changes through the document's history (edit_apply and friends).
[[nodiscard]] ErrorCode editor_apply(EditorDoc* doc, EditCommand command);
[[nodiscard]] ErrorCode editor_undo(EditorDoc* doc);
[[nodiscard]] ErrorCode editor_redo(EditorDoc* doc);
