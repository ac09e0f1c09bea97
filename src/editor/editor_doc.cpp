/*
 * Keeps one open level together with its edit history and save point. New and opened levels are
 * built in a local record and enter the document through replace_level, which also resets the
 * history. Edits, undo and redo run through that history and bump the change counter when they
 * succeed. Saving checks the name, then the rules, then writes the file, and moves the save point
 * only once the write has worked.
 */
#include "editor/editor_doc.h"

#include <cstring>
#include <utility>

#include "base/console_out.h"
#include "base/stream.h"
#include "base/strings.h"
#include "editor/editor_rules.h"
#include "sim/level_names.h"
#include "sim/level_write.h"

namespace {

// Faults shown when a save is refused; the rest are counted.
constexpr size_t SHOWN_FAULTS = 20;

FixedVec2 at(int32_t x, double y) { return FixedVec2{fixed_int(x), fixed_from_double(y)}; }

// Air inside one rectangle of ground, the bike at its left, the flower at
// its right: rideable as it is.
ErrorCode fill_new_level(LevelFile* level) {
    copy_bounded(level->title, "New level");
    copy_bounded(level->lgr_name, "default");
    copy_bounded(level->ground_name, "ground");
    copy_bounded(level->sky_name, "sky");
    const FixedVec2 frame[] = {at(-20, 0), at(20, 0), at(20, 15), at(-20, 15)};
    TRY(level_add_polygon(level, 0, frame, 4));
    TRY(level_add_object(level, at(15, 0.5), OBJECT_FLOWER));
    TRY(level_add_object(level, at(-15, 0.4), OBJECT_START));
    return level_validate(level);
}

// Takes over the storage of level: the old record is freed, the new one copied over it and the
// source emptied, so that one record owns the storage. The history has to go too, because its
// commands hold indices into the old level.
void replace_level(EditorDoc* doc, LevelFile* level, const char* path) {
    level_free(&doc->level);
    doc->level = *level;
    *level = LevelFile{};
    edit_history_clear(&doc->history);
    copy_bounded(doc->path, path);
    // 0 is the state id of an empty history, so the document starts at its save point.
    doc->saved_state = 0;
    ++doc->changes;
}

}  // namespace

ErrorCode editor_new(EditorDoc* doc) {
    LevelFile level;
    ErrorCode e = level_init(&level);
    if (e <= 0) e = fill_new_level(&level);
    if (e > 0) {
        level_free(&level);
        return e;
    }
    replace_level(doc, &level, "");
    // The save point already matches the empty history, so this flag alone makes a new document
    // count as changed.
    doc->ever_saved = false;
    return ERR_OK;
}

ErrorCode editor_open(EditorDoc* doc, const char* path) {
    Stream stream;
    if (stream_open(&stream, path, STREAM_READ) > 0) {
        console_error("Failed to open file: \"%s\"%s", path, file_open_note(path));
        return ERR_GENERAL;
    }
    LevelFile level;
    LevelReadFailure why;
    const ErrorCode e = level_read(&level, &stream, &why);
    // Closed before the result is looked at, so success and failure both release the stream.
    stream_close(&stream);
    if (e > 0) {
        level_free(&level);
        if (const char* limit = level_limit_message(e)) {
            console_error("%s", limit);
        } else if (why.text[0]) {
            console_error("Failed to read level: \"%s\": %s", path, why.text);
        } else {
            console_error("Failed to read level: \"%s\"", path);
        }
        return ERR_GENERAL;
    }
    replace_level(doc, &level, path);
    doc->ever_saved = true;
    return ERR_OK;
}

void editor_close(EditorDoc* doc) {
    level_free(&doc->level);
    // The counter outlives the reset: a document at 7 changes closes at 8, not 0, so a comparison
    // of counters still shows a difference.
    const uint64_t changes = doc->changes + 1;
    *doc = EditorDoc{};
    doc->changes = changes;
}

bool editor_changed(const EditorDoc& doc) {
    // Undoing back to the save point clears the change: saved at id 3, an edit gives 4, and undo
    // returns to 3.
    return !doc.ever_saved || edit_state_id(doc.history) != doc.saved_state;
}

ErrorCode editor_save(EditorDoc* doc, const char* path) {
    char name[PATH_SIZE];
    copy_bounded(name, path_file_name(path));
    path_cut_extension(name);
    if (!level_name_allowed(name)) {
        console_error("Invalid level name: \"%s\"", name);
        return ERR_NAME;
    }
    // Asked for without a limit so that the total is exact: of 25 faults, 20 are listed and the
    // last line says 5 more.
    const std::vector<LevelFault> faults = level_faults(doc->level, SIZE_MAX);
    if (!faults.empty()) {
        console_error("The level breaks %zu rule%s and was not saved:", faults.size(), faults.size() == 1 ? "" : "s");
        for (size_t i = 0; i < faults.size() && i < SHOWN_FAULTS; ++i) {
            console_error("  %s (at %.2f, %.2f)", faults[i].message, fixed_to_double(faults[i].pos.x),
                          fixed_to_double(faults[i].pos.y));
        }
        if (faults.size() > SHOWN_FAULTS) console_error("  ...and %zu more", faults.size() - SHOWN_FAULTS);
        return ERR_INVALID;
    }
    // The rules above hold, so this only sets the start and apple numbers.
    TRY(level_validate(&doc->level));
    const char* reason = nullptr;
    if (level_write_file(path, doc->level, 14, &reason) > 0) {
        console_error("Failed to write level: \"%s\": %s", path, reason ? reason : "unknown error");
        return ERR_IO;
    }
    // Reached only after a successful write; a failed one leaves the identity, path and save point
    // as they were.
    doc->level.identity = level_compute_identity(doc->level);
    copy_bounded(doc->path, path);
    doc->saved_state = edit_state_id(doc->history);
    doc->ever_saved = true;
    return ERR_OK;
}

ErrorCode editor_apply(EditorDoc* doc, EditCommand command) {
    TRY(edit_apply(&doc->level, &doc->history, std::move(command)));
    ++doc->changes;
    return ERR_OK;
}

ErrorCode editor_undo(EditorDoc* doc) {
    TRY(edit_undo(&doc->level, &doc->history));
    ++doc->changes;
    return ERR_OK;
}

ErrorCode editor_redo(EditorDoc* doc) {
    TRY(edit_redo(&doc->level, &doc->history));
    ++doc->changes;
    return ERR_OK;
}
