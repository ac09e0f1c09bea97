// The level editor's changes as commands over a level record, each undoable:
// a command is built by one of the edit_* makers below and handed to
// edit_apply, which performs it and keeps it on the history; edit_undo and
// edit_redo walk that history without limit. Every command keeps what it
// needs to reverse itself (a moved point's other position, a deleted
// polygon's vertices), never a copy of the level.
//
// Objects stay in the order the level reader gives them (grouped by kind,
// see level_object_slot), so a record edited here is written and read back
// with the same identity. Indices are those of the record at the moment the
// command is applied.
#pragma once
#include <cstdint>
#include <span>
#include <vector>
#include "base/errors.h"
#include "sim/level_file.h"

enum EditKind : uint8_t {
    EDIT_INSERT_VERTEX,
    EDIT_MOVE_VERTEX,
    EDIT_DELETE_VERTEX,
    EDIT_ADD_POLYGON,
    EDIT_DELETE_POLYGON,
    EDIT_TOGGLE_GRASS,
    EDIT_REVERSE_POLYGON,
    EDIT_ADD_OBJECT,
    EDIT_MOVE_OBJECT,
    EDIT_DELETE_OBJECT,
    EDIT_SET_APPLE,
    EDIT_ADD_PICTURE,
    EDIT_MOVE_PICTURE,
    EDIT_DELETE_PICTURE,
    EDIT_SET_PICTURE,
    EDIT_SET_PROPERTIES,
    EDIT_KIND_COUNT,
};

// The level's texts, set together as one change.
struct LevelProperties {
    char title[LEVEL_TITLE_SIZE] = {};
    char lgr_name[16] = {};
    char ground_name[16] = {};
    char sky_name[16] = {};
};

// The longest texts that a level file keeps whole and terminated.
constexpr size_t EDIT_TITLE_MAX = LEVEL_TITLE_FILE_BYTES - 1;   // 50
constexpr size_t EDIT_LGR_NAME_MAX = 15;
constexpr size_t EDIT_TEXTURE_NAME_MAX = 9;  // ground, sky and picture names
constexpr uint64_t EDIT_AT_END = UINT64_MAX;  // a vertex index: after the last one

struct EditCommand {
    EditKind kind = EDIT_KIND_COUNT;
    uint64_t id = 0;      // set by edit_apply, unique within a history
    uint64_t group = 0;   // non-zero: undone and redone with its neighbours of the same group
    uint64_t index = 0;   // polygon, object or picture
    uint64_t vertex = 0;  // within the polygon
    FixedVec2 pos{};      // a move swaps it with the record's, so it holds the other one
    std::vector<FixedVec2> vertices;  // an added or deleted polygon's
    int32_t grass = 0;
    LevelObject object;    // an added or deleted object; the apple's settings to swap in
    LevelPicture picture;  // likewise for pictures
    LevelProperties properties;
};

struct EditHistory {
    std::vector<EditCommand> done;    // oldest first; the last is undone first
    std::vector<EditCommand> undone;  // the last is redone first
    uint64_t next_id = 1;
    uint64_t next_group = 1;
};

// Performs the command on level and records it; clears what was undone.
// ERR_NOT_FOUND for an index outside the record, ERR_INVALID for a value no
// level may hold (an unknown object kind, gravity or animation, a text too
// long for the file), ERR_MEMORY; on failure nothing changed. What only
// makes the level unplayable (a second start, a polygon of two vertices) is
// allowed here and reported by the rule checks (editor/editor_rules.h).
[[nodiscard]] ErrorCode edit_apply(LevelFile* level, EditHistory* history, EditCommand command);
// ERR_NOT_FOUND when there is nothing to undo or redo. Commands applied
// one after another with the same group (edit_new_group) are undone and
// redone as one change: a drag that moves many points, a paste.
[[nodiscard]] ErrorCode edit_undo(LevelFile* level, EditHistory* history);
[[nodiscard]] ErrorCode edit_redo(LevelFile* level, EditHistory* history);
// The id of the newest command in effect, 0 when none: equal ids mean equal
// content, which is how a document knows it has changed since it was saved.
uint64_t edit_state_id(const EditHistory& history);
uint64_t edit_new_group(EditHistory* history);
void edit_history_clear(EditHistory* history);

EditCommand edit_insert_vertex(uint64_t polygon, uint64_t vertex, FixedVec2 pos);  // EDIT_AT_END appends
EditCommand edit_move_vertex(uint64_t polygon, uint64_t vertex, FixedVec2 pos);
EditCommand edit_delete_vertex(uint64_t polygon, uint64_t vertex);
EditCommand edit_add_polygon(int32_t grass, std::span<const FixedVec2> vertices);  // appended
EditCommand edit_delete_polygon(uint64_t polygon);
EditCommand edit_toggle_grass(uint64_t polygon);
EditCommand edit_reverse_polygon(uint64_t polygon);
EditCommand edit_add_object(uint8_t type, FixedVec2 pos, uint8_t gravity = GRAVITY_NONE, uint8_t animation = 0);
EditCommand edit_move_object(uint64_t object, FixedVec2 pos);
EditCommand edit_delete_object(uint64_t object);
EditCommand edit_set_apple(uint64_t object, uint8_t gravity, uint8_t animation);
EditCommand edit_add_picture(const LevelPicture& picture);  // appended
EditCommand edit_move_picture(uint64_t picture, FixedVec2 pos);
EditCommand edit_delete_picture(uint64_t picture);
EditCommand edit_set_picture(uint64_t picture, int32_t distance, int32_t clipping);
EditCommand edit_set_properties(const LevelProperties& properties);

LevelProperties level_properties(const LevelFile& level);
