/*
 * Changes a level through commands that carry their own undo data. A maker fills in a command
 * without checking it; edit_apply looks up its kind in EDIT_OPS, and the function found there
 * checks it against the level, performs it and writes back into it whatever the reverse needs. The
 * command then moves to the done stack, and undo and redo pass it between the done and undone
 * stacks while calling the revert or apply function of its row. Stored indices fit only the level
 * state next to their place in the history, so commands must be reversed strictly last first.
 */
#include "editor/editor_edit.h"

#include <algorithm>
#include <cstring>
#include <utility>


namespace {

// Each kind performs and reverses itself through one row of this table.
// Moves, toggles and settings swap the command's value with the record's,
// so the same function undoes them.
struct EditOps {
    // Both functions may write into the command, which is how a removed value or a resolved index
    // reaches the opposite call.
    ErrorCode (*apply)(LevelFile* level, EditCommand* command);
    ErrorCode (*revert)(LevelFile* level, EditCommand* command);
};

// Gives null for an index past the end, which the callers turn into ERR_NOT_FOUND before touching
// anything.
LevelPolygon* polygon_at(const LevelFile& level, uint64_t index) {
    return index < level_polygon_count(level) ? level_polygon(level, index) : nullptr;
}

// Serves as the apply of an insertion and as the revert of a deletion. An index equal to the
// vertex count is valid and appends.
ErrorCode insert_vertex(LevelFile* level, EditCommand* c) {
    LevelPolygon* p = polygon_at(*level, c->index);
    if (!p) return ERR_NOT_FOUND;
    // The resolved index is kept in the command because undo needs a real one: on a polygon of 4
    // vertices it becomes 4, and remove_vertex later takes out vertex 4.
    if (c->vertex == EDIT_AT_END) c->vertex = polygon_vertex_count(*p);
    if (c->vertex > polygon_vertex_count(*p)) return ERR_NOT_FOUND;
    // The limit counts the vertices of the whole level, not those of this polygon.
    if (level_vertex_count(*level) >= LEVEL_VERTEX_LIMIT) return ERR_INVALID;
    if (c->vertex == polygon_vertex_count(*p)) return p->vertices.push(c->pos);
    return p->vertices.insert(c->vertex, c->pos);
}

ErrorCode remove_vertex(LevelFile* level, EditCommand* c) {
    LevelPolygon* p = polygon_at(*level, c->index);
    if (!p || c->vertex >= polygon_vertex_count(*p)) return ERR_NOT_FOUND;
    // Saved before the removal, since insert_vertex puts this position back at the same index.
    c->pos = *polygon_vertex(*p, c->vertex);
    return p->vertices.remove(c->vertex);
}

// Its own reverse: with (1, 2) in the level and (3, 4) in the command, applying leaves (1, 2) in
// the command, and a second call swaps them back.
ErrorCode swap_vertex(LevelFile* level, EditCommand* c) {
    LevelPolygon* p = polygon_at(*level, c->index);
    if (!p || c->vertex >= polygon_vertex_count(*p)) return ERR_NOT_FOUND;
    std::swap(*polygon_vertex(*p, c->vertex), c->pos);
    return ERR_OK;
}

// Puts the command's polygon at exactly c->index, so undoing the deletion of polygon 2 makes it
// polygon 2 again and the later ones move back up. Both limits are checked before any storage is
// allocated.
ErrorCode insert_polygon(LevelFile* level, EditCommand* c) {
    if (c->index > level_polygon_count(*level)) return ERR_NOT_FOUND;
    if (level_polygon_count(*level) >= LEVEL_POLYGON_LIMIT ||
        level_vertex_count(*level) + c->vertices.size() > LEVEL_VERTEX_LIMIT)
        return ERR_INVALID;
    LevelPolygon polygon;
    polygon.grass = c->grass;
    TRY(polygon.vertices.init(c->vertices.size()));
    ErrorCode e = polygon.vertices.resize(c->vertices.size());
    if (e <= 0) {
        std::copy(c->vertices.begin(), c->vertices.end(), polygon.vertices.begin());
        e = c->index == level_polygon_count(*level) ? level->polygons.push(polygon)
                                                     : level->polygons.insert(c->index, polygon);
    }
    // Once push or insert succeeds, the level's entry holds this vertex storage and it must not be
    // freed here; on failure nobody else has it.
    if (e > 0) polygon.vertices.free();
    return e;
}

ErrorCode add_polygon(LevelFile* level, EditCommand* c) {
    // Set here rather than by the maker, because the end of the list is known only when the
    // command runs; remove_polygon then undoes it by this index.
    c->index = level_polygon_count(*level);
    return insert_polygon(level, c);
}

// Copies the outline and the grass value into the command first, since the vertex storage is freed
// before the entry leaves the list. insert_polygon later builds new storage from that copy.
ErrorCode remove_polygon(LevelFile* level, EditCommand* c) {
    LevelPolygon* p = polygon_at(*level, c->index);
    if (!p) return ERR_NOT_FOUND;
    const FixedVec2* v = p->vertices.begin();
    c->vertices.assign(v, v + polygon_vertex_count(*p));
    c->grass = p->grass;
    p->vertices.free();
    return level->polygons.remove(c->index);
}

ErrorCode toggle_grass(LevelFile* level, EditCommand* c) {
    LevelPolygon* p = polygon_at(*level, c->index);
    if (!p) return ERR_NOT_FOUND;
    p->grass = p->grass ? 0 : 1;
    return ERR_OK;
}

// Reversing twice restores the order, so no undo data is kept. Vertex indices change meanwhile: in
// a polygon of 4, vertex 0 becomes vertex 3.
ErrorCode reverse_polygon(LevelFile* level, EditCommand* c) {
    LevelPolygon* p = polygon_at(*level, c->index);
    if (!p) return ERR_NOT_FOUND;
    std::reverse(p->vertices.begin(), p->vertices.end());
    return ERR_OK;
}

bool object_valid(const LevelObject& o) {
    return o.type >= OBJECT_FLOWER && o.type <= OBJECT_START && o.gravity <= GRAVITY_RIGHT && o.animation < 10;
}

// Inserts at the stored index without choosing a slot, so that undoing a deletion returns the
// object to the very place it had among its kind.
ErrorCode insert_object(LevelFile* level, EditCommand* c) {
    if (c->index > level_object_count(*level)) return ERR_NOT_FOUND;
    if (level_object_count(*level) >= LEVEL_OBJECT_LIMIT) return ERR_INVALID;
    if (c->index == level_object_count(*level)) return level->objects.push(c->object);
    return level->objects.insert(c->index, c->object);
}

ErrorCode add_object(LevelFile* level, EditCommand* c) {
    if (!object_valid(c->object)) return ERR_INVALID;
    // The slot depends on the type, which keeps objects grouped by kind. It is stored because undo
    // removes by index.
    c->index = level_object_slot(*level, c->object.type);
    return insert_object(level, c);
}

// Keeps the whole object, not just its position, so that undo also restores type, gravity and
// animation.
ErrorCode remove_object(LevelFile* level, EditCommand* c) {
    if (c->index >= level_object_count(*level)) return ERR_NOT_FOUND;
    c->object = *level_object(*level, c->index);
    return level->objects.remove(c->index);
}

ErrorCode swap_object_pos(LevelFile* level, EditCommand* c) {
    if (c->index >= level_object_count(*level)) return ERR_NOT_FOUND;
    std::swap(level_object(*level, c->index)->pos, c->pos);
    return ERR_OK;
}

// Only gravity and animation change hands; the type is checked on the level's object, and the
// command's own type is not read. Both checks come before the first swap, so a refused command
// leaves the apple untouched.
ErrorCode swap_apple(LevelFile* level, EditCommand* c) {
    if (c->index >= level_object_count(*level)) return ERR_NOT_FOUND;
    LevelObject* o = level_object(*level, c->index);
    if (o->type != OBJECT_APPLE) return ERR_INVALID;
    if (c->object.gravity > GRAVITY_RIGHT || c->object.animation >= 10) return ERR_INVALID;
    std::swap(o->gravity, c->object.gravity);
    std::swap(o->animation, c->object.animation);
    return ERR_OK;
}

// strnlen stops at size, so an array without a terminator is measured as full: 16 bytes with no
// zero give 16, which fails a maximum of 15.
bool text_fits(const char* text, size_t size, size_t max) { return strnlen(text, size) <= max; }

bool picture_valid(const LevelPicture& p) {
    return text_fits(p.name, sizeof p.name, EDIT_TEXTURE_NAME_MAX) &&
           text_fits(p.texture, sizeof p.texture, EDIT_TEXTURE_NAME_MAX) &&
           text_fits(p.mask, sizeof p.mask, EDIT_TEXTURE_NAME_MAX);
}

ErrorCode insert_picture(LevelFile* level, EditCommand* c) {
    if (c->index > level_picture_count(*level)) return ERR_NOT_FOUND;
    if (level_picture_count(*level) >= LEVEL_PICTURE_LIMIT) return ERR_INVALID;
    if (c->index == level_picture_count(*level)) return level->pictures.push(c->picture);
    return level->pictures.insert(c->index, c->picture);
}

// The texts are checked on adding only; undoing a deletion goes straight to insert_picture with
// what the level held before.
ErrorCode add_picture(LevelFile* level, EditCommand* c) {
    if (!picture_valid(c->picture)) return ERR_INVALID;
    c->index = level_picture_count(*level);
    return insert_picture(level, c);
}

ErrorCode remove_picture(LevelFile* level, EditCommand* c) {
    if (c->index >= level_picture_count(*level)) return ERR_NOT_FOUND;
    c->picture = *level_picture(*level, c->index);
    return level->pictures.remove(c->index);
}

ErrorCode swap_picture_pos(LevelFile* level, EditCommand* c) {
    if (c->index >= level_picture_count(*level)) return ERR_NOT_FOUND;
    std::swap(level_picture(*level, c->index)->pos, c->pos);
    return ERR_OK;
}

// Exchanges distance and clipping alone; the names and position in the command's picture play no
// part.
ErrorCode swap_picture_settings(LevelFile* level, EditCommand* c) {
    if (c->index >= level_picture_count(*level)) return ERR_NOT_FOUND;
    LevelPicture* p = level_picture(*level, c->index);
    std::swap(p->distance, c->picture.distance);
    std::swap(p->clipping, c->picture.clipping);
    return ERR_OK;
}

ErrorCode swap_properties(LevelFile* level, EditCommand* c) {
    LevelProperties& p = c->properties;
    if (!text_fits(p.title, sizeof p.title, EDIT_TITLE_MAX) ||
        !text_fits(p.lgr_name, sizeof p.lgr_name, EDIT_LGR_NAME_MAX) ||
        !text_fits(p.ground_name, sizeof p.ground_name, EDIT_TEXTURE_NAME_MAX) ||
        !text_fits(p.sky_name, sizeof p.sky_name, EDIT_TEXTURE_NAME_MAX))
        return ERR_INVALID;
    // The snapshot must be taken before the copies below overwrite the level's texts; it then
    // becomes the command's value, ready for undo.
    LevelProperties old = level_properties(*level);
    std::memcpy(level->title, p.title, sizeof p.title);
    std::memcpy(level->lgr_name, p.lgr_name, sizeof p.lgr_name);
    std::memcpy(level->ground_name, p.ground_name, sizeof p.ground_name);
    std::memcpy(level->sky_name, p.sky_name, sizeof p.sky_name);
    p = old;
    return ERR_OK;
}

// Indexed directly by EditKind, so the rows must follow the order of the enum. An add is undone by
// the matching remove, while a delete is undone by the plain insert, which keeps the stored index
// instead of picking a new one.
constexpr EditOps EDIT_OPS[] = {
    {insert_vertex, remove_vertex},          // EDIT_INSERT_VERTEX
    {swap_vertex, swap_vertex},              // EDIT_MOVE_VERTEX
    {remove_vertex, insert_vertex},          // EDIT_DELETE_VERTEX
    {add_polygon, remove_polygon},           // EDIT_ADD_POLYGON
    {remove_polygon, insert_polygon},        // EDIT_DELETE_POLYGON
    {toggle_grass, toggle_grass},            // EDIT_TOGGLE_GRASS
    {reverse_polygon, reverse_polygon},      // EDIT_REVERSE_POLYGON
    {add_object, remove_object},             // EDIT_ADD_OBJECT
    {swap_object_pos, swap_object_pos},      // EDIT_MOVE_OBJECT
    {remove_object, insert_object},          // EDIT_DELETE_OBJECT
    {swap_apple, swap_apple},                // EDIT_SET_APPLE
    {add_picture, remove_picture},           // EDIT_ADD_PICTURE
    {swap_picture_pos, swap_picture_pos},    // EDIT_MOVE_PICTURE
    {remove_picture, insert_picture},        // EDIT_DELETE_PICTURE
    {swap_picture_settings, swap_picture_settings},  // EDIT_SET_PICTURE
    {swap_properties, swap_properties},      // EDIT_SET_PROPERTIES
};
// This proves the number of rows, not their order; a new kind needs its row at the same position
// as in the enum.
static_assert(sizeof EDIT_OPS / sizeof EDIT_OPS[0] == EDIT_KIND_COUNT);

EditCommand make(EditKind kind, uint64_t index) {
    EditCommand c;
    c.kind = kind;
    c.index = index;
    return c;
}

}  // namespace

ErrorCode edit_apply(LevelFile* level, EditHistory* history, EditCommand command) {
    if (command.kind >= EDIT_KIND_COUNT) return ERR_INVALID;
    // A default LevelFile has no containers yet, so the first edit on one sets them up before any
    // function uses them.
    if (!level->polygons.ready()) TRY(level_init(level));
    // Runs before the command is stored, because it may fill in the command's index or old value.
    // When it fails, neither stack has changed.
    TRY(EDIT_OPS[command.kind].apply(level, &command));
    // Ids are not reused after an undo: with 1, 2 and 3 applied and 3 undone, the next edit gets
    // 4, so a document saved at 3 does not mistake the new content for the saved one.
    command.id = history->next_id++;
    history->done.push_back(std::move(command));
    // The undone commands hold indices and values for a state that this edit has just replaced, so
    // they can no longer be replayed.
    history->undone.clear();
    return ERR_OK;
}

// Reverts the newest command and then continues while the next one has the same non-zero group.
// With groups 0, 7, 7 on the stack, one call undoes both 7s and a second call the 0. Group 0
// stands for no group, so such commands go one at a time.
ErrorCode edit_undo(LevelFile* level, EditHistory* history) {
    if (history->done.empty()) return ERR_NOT_FOUND;
    // Copied out because the command it comes from is popped inside the loop.
    const uint64_t group = history->done.back().group;
    do {
        EditCommand& c = history->done.back();
        TRY(EDIT_OPS[c.kind].revert(level, &c));
        // Moved only after the revert succeeded, so a command that fails stays on the done stack.
        history->undone.push_back(std::move(c));
        history->done.pop_back();
    } while (group && !history->done.empty() && history->done.back().group == group);
    return ERR_OK;
}

// Mirrors edit_undo. Undoing A then B in one group leaves B below A on the undone stack, so A is
// applied first again and the indices in B fit.
ErrorCode edit_redo(LevelFile* level, EditHistory* history) {
    if (history->undone.empty()) return ERR_NOT_FOUND;
    const uint64_t group = history->undone.back().group;
    do {
        EditCommand& c = history->undone.back();
        TRY(EDIT_OPS[c.kind].apply(level, &c));
        history->done.push_back(std::move(c));
        history->undone.pop_back();
    } while (group && !history->undone.empty() && history->undone.back().group == group);
    return ERR_OK;
}

// Starts at 1, so it never hands out the 0 that means ungrouped. The caller has to put the number
// into each command before applying it, since the makers leave it at 0.
uint64_t edit_new_group(EditHistory* history) { return history->next_group++; }

// Ids start at 1, so 0 can only mean that no command is in effect.
uint64_t edit_state_id(const EditHistory& history) { return history.done.empty() ? 0 : history.done.back().id; }

// Numbering starts over as well, so a state id remembered from before the clear must be reset
// along with it.
void edit_history_clear(EditHistory* history) { *history = EditHistory{}; }

EditCommand edit_insert_vertex(uint64_t polygon, uint64_t vertex, FixedVec2 pos) {
    EditCommand c = make(EDIT_INSERT_VERTEX, polygon);
    c.vertex = vertex;
    c.pos = pos;
    return c;
}

EditCommand edit_move_vertex(uint64_t polygon, uint64_t vertex, FixedVec2 pos) {
    EditCommand c = make(EDIT_MOVE_VERTEX, polygon);
    c.vertex = vertex;
    c.pos = pos;
    return c;
}

EditCommand edit_delete_vertex(uint64_t polygon, uint64_t vertex) {
    EditCommand c = make(EDIT_DELETE_VERTEX, polygon);
    c.vertex = vertex;
    return c;
}

EditCommand edit_add_polygon(int32_t grass, std::span<const FixedVec2> vertices) {
    // The 0 is only a placeholder; add_polygon replaces it with the real index.
    EditCommand c = make(EDIT_ADD_POLYGON, 0);
    c.grass = grass;
    // The points are copied, so the caller's array may go away before the command is applied.
    c.vertices.assign(vertices.begin(), vertices.end());
    return c;
}

EditCommand edit_delete_polygon(uint64_t polygon) { return make(EDIT_DELETE_POLYGON, polygon); }
EditCommand edit_toggle_grass(uint64_t polygon) { return make(EDIT_TOGGLE_GRASS, polygon); }
EditCommand edit_reverse_polygon(uint64_t polygon) { return make(EDIT_REVERSE_POLYGON, polygon); }

EditCommand edit_add_object(uint8_t type, FixedVec2 pos, uint8_t gravity, uint8_t animation) {
    EditCommand c = make(EDIT_ADD_OBJECT, 0);
    c.object.pos = pos;
    c.object.type = type;
    c.object.gravity = gravity;
    c.object.animation = animation;
    return c;
}

EditCommand edit_move_object(uint64_t object, FixedVec2 pos) {
    EditCommand c = make(EDIT_MOVE_OBJECT, object);
    c.pos = pos;
    return c;
}

EditCommand edit_delete_object(uint64_t object) { return make(EDIT_DELETE_OBJECT, object); }

EditCommand edit_set_apple(uint64_t object, uint8_t gravity, uint8_t animation) {
    EditCommand c = make(EDIT_SET_APPLE, object);
    c.object.gravity = gravity;
    c.object.animation = animation;
    return c;
}

EditCommand edit_add_picture(const LevelPicture& picture) {
    EditCommand c = make(EDIT_ADD_PICTURE, 0);
    c.picture = picture;
    return c;
}

EditCommand edit_move_picture(uint64_t picture, FixedVec2 pos) {
    EditCommand c = make(EDIT_MOVE_PICTURE, picture);
    c.pos = pos;
    return c;
}

EditCommand edit_delete_picture(uint64_t picture) { return make(EDIT_DELETE_PICTURE, picture); }

EditCommand edit_set_picture(uint64_t picture, int32_t distance, int32_t clipping) {
    EditCommand c = make(EDIT_SET_PICTURE, picture);
    c.picture.distance = distance;
    c.picture.clipping = clipping;
    return c;
}

EditCommand edit_set_properties(const LevelProperties& properties) {
    EditCommand c = make(EDIT_SET_PROPERTIES, 0);
    c.properties = properties;
    return c;
}

// Copies each array whole, terminator included. Since the texts are set together, changing one
// means starting from this copy and passing it to edit_set_properties, or the others would be
// replaced by empty ones.
LevelProperties level_properties(const LevelFile& level) {
    LevelProperties p;
    std::memcpy(p.title, level.title, sizeof p.title);
    std::memcpy(p.lgr_name, level.lgr_name, sizeof p.lgr_name);
    std::memcpy(p.ground_name, level.ground_name, sizeof p.ground_name);
    std::memcpy(p.sky_name, level.sky_name, sizeof p.sky_name);
    return p;
}
