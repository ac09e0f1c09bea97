/*
 * Turns pointer, wheel and command input into edits of one open level. A press first updates the
 * snapped pointer, then the current tool either applies a command at once or starts a drag, which
 * later moves feed and the release ends. Lasting changes go through editor_apply as EditCommands,
 * those made together sharing a group. Only a move in progress writes positions straight into the
 * record, and finish_move puts them back before applying commands. The selection holds indices
 * into the record, so code that adds, removes or renumbers items must rebuild, clear or prune it.
 */
#include "editor/editor_session.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/strings.h"

namespace {

// Indexed by EditorTool, so the order must match the enum. editor_tool_from_name searches the same
// table, which makes these words the accepted input as well.
constexpr const char* TOOL_NAMES[TOOL_COUNT] = {"select", "polygon", "apple", "flower", "killer", "start", "picture"};

// A press that moves less than this is a click.
constexpr double CLICK_SLOP = 3;
// How close a click must come to the first vertex to close the polygon.
constexpr double CLOSE_RADIUS = 10;
// Multiplied by the camera scale in editor_pick_at, so the area that takes a click grows with the
// zoom.
constexpr double OBJECT_RADIUS = 0.4;  // units

// Both overloads follow s->doc without a check, so callers need an open document.
LevelFile& level_of(EditorSession* s) { return s->doc->level; }
const LevelFile& level_of(const EditorSession& s) { return s.doc->level; }

// The attribute lets the compiler check the arguments against the format string, which is
// parameter 2, with the values starting at parameter 3.
void say(EditorSession* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say(EditorSession* s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a text that is too long and still ends it with a zero. Each call replaces the
    // message before it, so the last one said is what remains.
    std::vsnprintf(s->message, sizeof s->message, format, args);
    va_end(args);
}

double to_d(Fixed f) { return fixed_to_double(f); }
FixedVec2 vec(double x, double y) { return FixedVec2{fixed_from_double(x), fixed_from_double(y)}; }

double dist2(double ax, double ay, double bx, double by) { return (ax - bx) * (ax - bx) + (ay - by) * (ay - by); }

// Squared distance of p from the segment a-b.
double segment_dist2(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // t is how far along the segment the nearest point lies. For p (5,3) and the segment
    // (0,0)-(10,0), t is 50/100 = 0.5 and the result is 9. When both ends coincide len2 is 0, and
    // t = 0 measures to that one point instead of dividing by zero.
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    // Without the clamp the distance would be to the endless line, and clicks far beyond an end
    // would still hit the edge.
    t = std::clamp(t, 0.0, 1.0);
    return dist2(px, py, ax + t * dx, ay + t * dy);
}

bool changed(EditorSession* s, ErrorCode e, const char* what) {
    // Codes above zero are failures. The revision then stays as it was and the reason is left in
    // the message, so callers return at once on false rather than overwrite it.
    if (e > 0) {
        say(s, "%s: %s", what, e == ERR_INVALID ? "over the level's limits" : "failed");
        return false;
    }
    ++s->revision;
    return true;
}

bool apply(EditorSession* s, EditCommand c, const char* what) { return changed(s, editor_apply(s->doc, std::move(c)), what); }

// True when the pick's indices exist in the record. It can't tell whether the item there is still
// the one that was picked, so it is no substitute for updating the selection after a renumbering.
bool pick_valid(const LevelFile& l, const EditorPick& p) {
    switch (p.kind) {
    case PICK_VERTEX:
    case PICK_EDGE:
        // The order matters: the polygon index is tested before level_polygon is dereferenced.
        return p.index < level_polygon_count(l) && p.vertex < polygon_vertex_count(*level_polygon(l, p.index));
    case PICK_OBJECT: return p.index < level_object_count(l);
    case PICK_PICTURE: return p.index < level_picture_count(l);
    default: return false;
    }
}

// Writes into the record without the history. The pick must already have passed pick_valid.
void set_pick_pos(LevelFile& l, const EditorPick& p, FixedVec2 pos) {
    switch (p.kind) {
    case PICK_VERTEX: *polygon_vertex(*level_polygon(l, p.index), p.vertex) = pos; break;
    case PICK_OBJECT: level_object(l, p.index)->pos = pos; break;
    case PICK_PICTURE: level_picture(l, p.index)->pos = pos; break;
    default: break;
    }
}

void select_polygon(EditorSession* s, uint64_t polygon, bool add) {
    if (!add) s->selection.clear();
    const LevelPolygon& p = *level_polygon(level_of(*s), polygon);
    for (uint64_t v = 0; v < polygon_vertex_count(p); ++v) {
        const EditorPick pick{PICK_VERTEX, polygon, v};
        // The check keeps a vertex from being listed twice, which editor_selected_polygons needs
        // because it compares plain counts.
        if (!editor_selected(*s, pick)) s->selection.push_back(pick);
    }
}

void begin_move(EditorSession* s) {
    s->drag = DRAG_MOVE;
    s->drag_offset = {};
    s->drag_origins.clear();
    // Entry i here belongs to selection[i]. place_moved and finish_move pair the two lists by
    // position, so the selection must not be reordered while a drag runs.
    for (const EditorPick& p : s->selection) s->drag_origins.push_back(editor_pick_pos(*s, p));
}

// The drag's movement, on the grid when it is on.
FixedVec2 drag_movement(const EditorSession& s) {
    const EditorPoint now = editor_to_world(s.camera, s.pointer_sx, s.pointer_sy);
    double dx = now.x - to_d(s.press_world.x), dy = now.y - to_d(s.press_world.y);
    if (s.grid && s.grid_step > 0) {
        // The movement is rounded, not the final position, so items that lie off the grid keep
        // their distances to each other. With a step of 1, a pull of 1.4 moves everything by 1 and
        // one of 1.6 by 2.
        dx = std::round(dx / s.grid_step) * s.grid_step;
        dy = std::round(dy / s.grid_step) * s.grid_step;
    }
    return vec(dx, dy);
}

void place_moved(EditorSession* s, FixedVec2 offset) {
    LevelFile& l = level_of(s);
    // Positions are computed from the origins each time and not added to the last ones, so
    // repeated calls don't pile up and a zero offset restores the start.
    for (size_t i = 0; i < s->selection.size() && i < s->drag_origins.size(); ++i) {
        if (!pick_valid(l, s->selection[i])) continue;
        const FixedVec2 o = s->drag_origins[i];
        set_pick_pos(l, s->selection[i], FixedVec2{o.x + offset.x, o.y + offset.y});
    }
    ++s->revision;
}

// The moved positions become one change: the record goes back to where the
// drag began and each move is applied through the history.
void finish_move(EditorSession* s) {
    const FixedVec2 offset = s->drag_offset;
    place_moved(s, {});
    // A drag that ended where it began leaves nothing in the history. The record has just been put
    // back, so there is nothing more to do.
    if (offset.x.raw == 0 && offset.y.raw == 0) return;
    // One group for all the moves, so that they stand in the history as a single change.
    const uint64_t group = edit_new_group(&s->doc->history);
    for (size_t i = 0; i < s->selection.size() && i < s->drag_origins.size(); ++i) {
        const EditorPick& p = s->selection[i];
        const FixedVec2 to{s->drag_origins[i].x + offset.x, s->drag_origins[i].y + offset.y};
        EditCommand c;
        if (p.kind == PICK_VERTEX) c = edit_move_vertex(p.index, p.vertex, to);
        else if (p.kind == PICK_OBJECT) c = edit_move_object(p.index, to);
        else if (p.kind == PICK_PICTURE) c = edit_move_picture(p.index, to);
        else continue;
        c.group = group;
        // A refused move ends the loop with its error still in the message. Moves applied before
        // it stay.
        if (!apply(s, std::move(c), "move")) return;
    }
    say(s, "moved %zu item%s", s->selection.size(), s->selection.size() == 1 ? "" : "s");
}

void finish_box(EditorSession* s, double sx, double sy) {
    // Both corners go through the camera as it is at the release, so the box is the rectangle
    // between the two screen points even if the wheel zoomed in between.
    const EditorPoint a = editor_to_world(s->camera, s->press_sx, s->press_sy);
    const EditorPoint b = editor_to_world(s->camera, sx, sy);
    // The drag may run in any direction, and world y grows upward while screen y grows downward,
    // so the corners are sorted before the test.
    const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    auto inside = [&](FixedVec2 p) {
        const double x = to_d(p.x), y = to_d(p.y);
        return x >= x0 && x <= x1 && y >= y0 && y <= y1;
    };
    const LevelFile& l = level_of(*s);
    for (uint64_t i = 0; i < level_polygon_count(l); ++i) {
        const LevelPolygon& p = *level_polygon(l, i);
        for (uint64_t v = 0; v < polygon_vertex_count(p); ++v) {
            const EditorPick pick{PICK_VERTEX, i, v};
            // Finds are added to what is selected. select_click already cleared the selection at
            // the press unless shift was held.
            if (inside(*polygon_vertex(p, v)) && !editor_selected(*s, pick)) s->selection.push_back(pick);
        }
    }
    for (uint64_t i = 0; i < level_object_count(l); ++i) {
        const EditorPick pick{PICK_OBJECT, i, 0};
        if (inside(level_object(l, i)->pos) && !editor_selected(*s, pick)) s->selection.push_back(pick);
    }
    for (uint64_t i = 0; i < level_picture_count(l); ++i) {
        const EditorPick pick{PICK_PICTURE, i, 0};
        if (inside(level_picture(l, i)->pos) && !editor_selected(*s, pick)) s->selection.push_back(pick);
    }
    say(s, "%zu selected", s->selection.size());
}

const char* object_word(uint8_t type) {
    switch (type) {
    case OBJECT_FLOWER: return "flower";
    case OBJECT_APPLE: return "apple";
    case OBJECT_KILLER: return "killer";
    default: return "start";
    }
}

void place_object(EditorSession* s, uint8_t type) {
    const LevelFile& l = level_of(*s);
    // A level has one start, so an existing one is moved. Only when the loop finds none does the
    // code go on and add one.
    if (type == OBJECT_START) {
        for (uint64_t i = 0; i < level_object_count(l); ++i) {
            if (level_object(l, i)->type != OBJECT_START) continue;
            if (apply(s, edit_move_object(i, s->pointer), "start")) say(s, "start moved");
            return;
        }
    }
    // Objects are kept grouped by kind: a new one moves the later ones, so
    // the selection drops its objects.
    s->selection.erase(std::remove_if(s->selection.begin(), s->selection.end(),
                                      [](const EditorPick& p) { return p.kind == PICK_OBJECT; }),
                       s->selection.end());
    // Gravity and animation are taken from the session for apples only. Other kinds get none and
    // 0.
    const uint8_t gravity = type == OBJECT_APPLE ? s->apple_gravity : uint8_t(GRAVITY_NONE);
    const uint8_t animation = type == OBJECT_APPLE ? s->apple_animation : 0;
    if (apply(s, edit_add_object(type, s->pointer, gravity, animation), object_word(type)))
        say(s, "%s placed at %.2f, %.2f", object_word(type), to_d(s->pointer.x), to_d(s->pointer.y));
}

void place_picture(EditorSession* s) {
    if (!s->picture.name[0] && !s->picture.texture[0]) {
        say(s, "choose a picture first (editpicture)");
        return;
    }
    // A copy, so that the chosen picture stays as the pattern for the next click.
    LevelPicture p = s->picture;
    p.pos = s->pointer;
    if (apply(s, edit_add_picture(p), "picture")) say(s, "picture %s placed", p.name[0] ? p.name : p.texture);
}

void polygon_click(EditorSession* s, double sx, double sy) {
    if (s->drawing.size() >= 3) {
        const EditorPoint first = editor_to_screen(s->camera, to_d(s->drawing[0].x), to_d(s->drawing[0].y));
        // Measured in screen pixels, so the first vertex is equally easy to hit at each zoom. The
        // test starts at three vertices, because fewer can't close into a polygon.
        if (dist2(first.x, first.y, sx, sy) <= CLOSE_RADIUS * CLOSE_RADIUS) {
            editor_finish_polygon(s);
            return;
        }
    }
    if (!s->drawing.empty()) {
        const FixedVec2 last = s->drawing.back();
        // Compares snapped points: with the grid on, two clicks some pixels apart can land on the
        // same spot, and the second would make an edge of no length.
        if (last.x == s->pointer.x && last.y == s->pointer.y) return;  // the same point twice
    }
    s->drawing.push_back(s->pointer);
    say(s, "%zu vertices: click the first one or press enter to close", s->drawing.size());
}

void select_click(EditorSession* s, int modifiers, double sx, double sy) {
    const bool add = (modifiers & EDITOR_MOD_SHIFT) != 0;
    EditorPick pick = editor_pick_at(*s, sx, sy, 8);
    if (pick.kind == PICK_EDGE && (modifiers & EDITOR_MOD_CTRL)) {
        // An edge is named by its first vertex, so the new one goes right after it. On the closing
        // edge of a four-vertex polygon, vertex 3, the new index is 4, at the end.
        if (!apply(s, edit_insert_vertex(pick.index, pick.vertex + 1, s->pointer), "insert")) return;
        s->selection = {EditorPick{PICK_VERTEX, pick.index, pick.vertex + 1}};
        say(s, "vertex inserted");
        // The new vertex is selected and a move begins, so it can be pulled into place in the same
        // press.
        begin_move(s);
        return;
    }
    if (pick.kind == PICK_EDGE) {
        // An edge stands for its whole polygon: pressing one selects all the vertices and drags
        // them together.
        select_polygon(s, pick.index, add);
        begin_move(s);
        return;
    }
    if (pick.kind == PICK_NONE) {
        if (!add) s->selection.clear();
        // The box begins here but takes nothing until the release. A plain click on empty ground
        // therefore only clears the selection.
        s->drag = DRAG_BOX;
        return;
    }
    // Shift on a selected item takes it out, and no drag starts.
    if (add && editor_selected(*s, pick)) {
        s->selection.erase(std::find(s->selection.begin(), s->selection.end(), pick));
        return;
    }
    // Pressing an item that is already selected keeps the rest of the selection, so a group can be
    // dragged by any of its members.
    if (!editor_selected(*s, pick)) {
        if (!add) s->selection.clear();
        s->selection.push_back(pick);
    }
    begin_move(s);
}

}  // namespace

const char* editor_tool_name(EditorTool tool) { return tool < TOOL_COUNT ? TOOL_NAMES[tool] : "?"; }

EditorTool editor_tool_from_name(const char* name) {
    for (int i = 0; i < TOOL_COUNT; ++i) {
        if (std::strcmp(TOOL_NAMES[i], name) == 0) return EditorTool(i);
    }
    // TOOL_COUNT means the name is unknown. editor_set_tool ignores that value.
    return TOOL_COUNT;
}

EditorPoint editor_to_world(const EditorCamera& c, double sx, double sy) {
    // The camera position is the world point at the middle of the screen, and scale is pixels per
    // unit. With x 5, width 800 and scale 20, pixel 600 is 5 + 200/20 = 15. The y part is
    // subtracted because screen y runs down. editor_to_screen is the exact reverse, and the two
    // must change together.
    return {c.x + (sx - c.width / 2.0) / c.scale, c.y - (sy - c.height / 2.0) / c.scale};
}

EditorPoint editor_to_screen(const EditorCamera& c, double wx, double wy) {
    return {(wx - c.x) * c.scale + c.width / 2.0, (c.y - wy) * c.scale + c.height / 2.0};
}

void editor_zoom_at(EditorCamera* c, double factor, double sx, double sy) {
    const EditorPoint before = editor_to_world(*c, sx, sy);
    c->scale = std::clamp(c->scale * factor, EDITOR_SCALE_MIN, EDITOR_SCALE_MAX);
    // The same pixel is read again after the clamp, and the camera shifts by the difference, which
    // keeps the point under the cursor in place. At a scale limit both readings agree and the
    // camera stays still.
    const EditorPoint after = editor_to_world(*c, sx, sy);
    c->x += before.x - after.x;
    c->y += before.y - after.y;
}

void editor_pan_pixels(EditorCamera* c, double dx, double dy) {
    // The camera moves against the drag so that the level follows the pointer: 50 pixels to the
    // right at scale 25 takes 2 from x. The sign for y is opposite because the screen's y runs
    // down.
    c->x -= dx / c->scale;
    c->y += dy / c->scale;
}

void editor_frame_level(EditorSession* s) {
    const LevelFile& l = level_of(*s);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    auto grow = [&](FixedVec2 p) {
        x0 = std::min(x0, to_d(p.x));
        x1 = std::max(x1, to_d(p.x));
        y0 = std::min(y0, to_d(p.y));
        y1 = std::max(y1, to_d(p.y));
    };
    for (uint64_t i = 0; i < level_polygon_count(l); ++i) {
        const LevelPolygon& p = *level_polygon(l, i);
        for (uint64_t v = 0; v < polygon_vertex_count(p); ++v) grow(*polygon_vertex(p, v));
    }
    for (uint64_t i = 0; i < level_object_count(l); ++i) grow(level_object(l, i)->pos);
    // Still reversed only if grow never ran, as in a level without vertices or objects. A default
    // area then takes the place of the huge starting bounds.
    if (x0 > x1) {
        x0 = -10, x1 = 10, y0 = 0, y1 = 10;
    }
    EditorCamera& c = s->camera;
    c.x = (x0 + x1) / 2;
    c.y = (y0 + y1) / 2;
    // Room for the bars at the top and bottom of the screen.
    const double w = std::max(1.0, x1 - x0 + 4), h = std::max(1.0, y1 - y0 + 6);
    // The smaller ratio makes both directions fit. On an 800 by 600 screen, w 40 and h 20 give 20
    // and 30, so 20 is used.
    c.scale = std::clamp(std::min(c.width / w, c.height / h), EDITOR_SCALE_MIN, EDITOR_SCALE_MAX);
}

FixedVec2 editor_snap(const EditorSession& s, EditorPoint w) {
    if (s.grid && s.grid_step > 0) {
        w.x = std::round(w.x / s.grid_step) * s.grid_step;
        w.y = std::round(w.y / s.grid_step) * s.grid_step;
    }
    // 2^20 units, half of EDIT_COORDINATE_LIMIT, so a placed point stays well inside what
    // level_faults accepts. The clamp comes after the rounding, so the grid can't push a point
    // past it.
    const double limit = 1 << 20;
    return vec(std::clamp(w.x, -limit, limit), std::clamp(w.y, -limit, limit));
}

// The radius is in screen pixels. Kinds are tried in a fixed order: vertices, objects, pictures,
// edges. The first kind with a hit wins, even if something of a later kind is nearer.
EditorPick editor_pick_at(const EditorSession& s, double sx, double sy, double radius) {
    const LevelFile& l = level_of(s);
    const double r2 = radius * radius;
    EditorPick best;
    double best_d = r2;
    auto screen = [&](FixedVec2 p) { return editor_to_screen(s.camera, to_d(p.x), to_d(p.y)); };
    for (uint64_t i = 0; i < level_polygon_count(l); ++i) {
        const LevelPolygon& p = *level_polygon(l, i);
        for (uint64_t v = 0; v < polygon_vertex_count(p); ++v) {
            const EditorPoint q = screen(*polygon_vertex(p, v));
            const double d = dist2(q.x, q.y, sx, sy);
            // With <= a tie goes to the later vertex, and a point exactly on the radius still
            // counts.
            if (d <= best_d) best_d = d, best = {PICK_VERTEX, i, v};
        }
    }
    if (best.kind != PICK_NONE) return best;
    // An object can be hit anywhere on its body when zoomed in and never has less than the radius
    // when zoomed out: at scale 50 the reach is 0.4 * 50 = 20 pixels, at scale 10 it is a radius
    // of 8 rather than 4.
    const double object_r = std::max(radius, OBJECT_RADIUS * s.camera.scale);
    best_d = object_r * object_r;
    for (uint64_t i = 0; i < level_object_count(l); ++i) {
        const EditorPoint q = screen(level_object(l, i)->pos);
        const double d = dist2(q.x, q.y, sx, sy);
        if (d <= best_d) best_d = d, best = {PICK_OBJECT, i, 0};
    }
    if (best.kind != PICK_NONE) return best;
    // The picture drawn last is on top: it is found first.
    for (uint64_t i = level_picture_count(l); i-- > 0;) {
        const LevelPicture& pic = *level_picture(l, i);
        const EditorPoint q = screen(pic.pos);
        double w = 0, h = 0;
        // When the size is known the whole rectangle takes the click, with pos at its top left
        // corner on the screen and w and h in world units. Without a callback or a size, only the
        // area round pos does.
        if (s.picture_size && s.picture_size(s.picture_user, pic.name[0] ? pic.name : pic.mask, &w, &h)) {
            if (sx >= q.x && sx <= q.x + w * s.camera.scale && sy >= q.y && sy <= q.y + h * s.camera.scale)
                return {PICK_PICTURE, i, 0};
        } else if (dist2(q.x, q.y, sx, sy) <= r2) {
            return {PICK_PICTURE, i, 0};
        }
    }
    best_d = r2;
    for (uint64_t i = 0; i < level_polygon_count(l); ++i) {
        const LevelPolygon& p = *level_polygon(l, i);
        const uint64_t n = polygon_vertex_count(p);
        for (uint64_t v = 0; v < n; ++v) {
            // The modulo joins the last vertex to the first for the closing edge. An empty polygon
            // never gets here, so n isn't zero.
            const EditorPoint a = screen(*polygon_vertex(p, v)), b = screen(*polygon_vertex(p, (v + 1) % n));
            const double d = segment_dist2(sx, sy, a.x, a.y, b.x, b.y);
            if (d <= best_d) best_d = d, best = {PICK_EDGE, i, v};
        }
    }
    return best;
}

bool editor_selected(const EditorSession& s, const EditorPick& pick) {
    return std::find(s.selection.begin(), s.selection.end(), pick) != s.selection.end();
}

FixedVec2 editor_pick_pos(const EditorSession& s, const EditorPick& p) {
    const LevelFile& l = level_of(s);
    // A pick that no longer exists gives the zero point. begin_move stores it all the same, which
    // keeps drag_origins in step with the selection.
    if (!pick_valid(l, p)) return {};
    switch (p.kind) {
    case PICK_VERTEX:
    case PICK_EDGE: return *polygon_vertex(*level_polygon(l, p.index), p.vertex);
    case PICK_OBJECT: return level_object(l, p.index)->pos;
    case PICK_PICTURE: return level_picture(l, p.index)->pos;
    default: return {};
    }
}

void editor_pointer_move(EditorSession* s, double sx, double sy) {
    // The step is taken before the stored position is overwritten, and the pan is done before the
    // pointer is worked out, so the pointer matches the camera after the pan.
    const double dx = sx - s->pointer_sx, dy = sy - s->pointer_sy;
    s->pointer_sx = sx;
    s->pointer_sy = sy;
    s->pointer_in = true;
    if (s->drag == DRAG_PAN) editor_pan_pixels(&s->camera, dx, dy);
    s->pointer = editor_snap(*s, editor_to_world(s->camera, sx, sy));
    if (s->drag == DRAG_MOVE) {
        const FixedVec2 offset = drag_movement(*s);
        // With the grid on many pointer moves give the same offset. Skipping those avoids
        // rewriting the record and raising the revision for nothing.
        if (offset.x != s->drag_offset.x || offset.y != s->drag_offset.y) {
            s->drag_offset = offset;
            place_moved(s, offset);
        }
    }
}

void editor_pointer_down(EditorSession* s, int button, int modifiers, double sx, double sy) {
    if (!s->doc) return;
    // Updates the snapped pointer first, because the tools below place things at s->pointer and
    // not at sx, sy.
    editor_pointer_move(s, sx, sy);
    // A second button pressed during a drag is ignored, which leaves the press point and the
    // running drag untouched.
    if (s->drag != DRAG_NONE) return;
    s->press_sx = sx;
    s->press_sy = sy;
    const EditorPoint w = editor_to_world(s->camera, sx, sy);
    // Kept unsnapped: drag_movement measures from the true press point and rounds only the
    // difference.
    s->press_world = vec(w.x, w.y);
    if (button == EDITOR_MIDDLE || button == EDITOR_RIGHT) {
        s->drag = DRAG_PAN;
        return;
    }
    if (button != EDITOR_LEFT) return;
    switch (s->tool) {
    case TOOL_SELECT: select_click(s, modifiers, sx, sy); break;
    case TOOL_POLYGON: polygon_click(s, sx, sy); break;
    case TOOL_APPLE: place_object(s, OBJECT_APPLE); break;
    case TOOL_FLOWER: place_object(s, OBJECT_FLOWER); break;
    case TOOL_KILLER: place_object(s, OBJECT_KILLER); break;
    case TOOL_START: place_object(s, OBJECT_START); break;
    case TOOL_PICTURE: place_picture(s); break;
    default: break;
    }
}

void editor_pointer_up(EditorSession* s, int button, double sx, double sy) {
    if (!s->doc) return;
    editor_pointer_move(s, sx, sy);
    const bool click = dist2(sx, sy, s->press_sx, s->press_sy) <= CLICK_SLOP * CLICK_SLOP;
    switch (s->drag) {
    case DRAG_MOVE:
        // Releasing another button returns before the reset below, so the drag goes on until its
        // own button comes up.
        if (button != EDITOR_LEFT) return;
        finish_move(s);
        break;
    case DRAG_BOX:
        if (button != EDITOR_LEFT) return;
        // A press that hardly moved is no box, so a slightly shaky click doesn't pick up what lies
        // under it.
        if (!click) finish_box(s, sx, sy);
        break;
    case DRAG_PAN:
        if (button == EDITOR_LEFT) return;
        // A right click that did not pan closes the polygon being drawn.
        if (click && button == EDITOR_RIGHT && s->tool == TOOL_POLYGON && !s->drawing.empty()) editor_finish_polygon(s);
        break;
    default: break;
    }
    s->drag = DRAG_NONE;
    s->drag_origins.clear();
}

void editor_wheel(EditorSession* s, int steps) {
    // Each step multiplies the scale by 1.25, so two steps give 1.5625, and negative steps zoom
    // out by the same factor.
    editor_zoom_at(&s->camera, std::pow(1.25, steps), s->pointer_sx, s->pointer_sy);
    s->pointer = editor_snap(*s, editor_to_world(s->camera, s->pointer_sx, s->pointer_sy));
}

void editor_set_tool(EditorSession* s, EditorTool tool) {
    if (tool >= TOOL_COUNT) return;
    // An unfinished polygon belongs to the polygon tool. Choosing that tool again keeps the
    // vertices drawn so far.
    if (tool != TOOL_POLYGON) s->drawing.clear();
    s->tool = tool;
    static constexpr const char* HINTS[TOOL_COUNT] = {
        "drag to move; ctrl+click an edge adds a vertex",
        "click to add vertices; enter closes",
        "click to place an apple",
        "click to place a flower",
        "click to place a killer",
        "click to move the start",
        "click to place the chosen picture",
    };
    say(s, "%s", HINTS[tool]);
}

void editor_finish_polygon(EditorSession* s) {
    if (s->drawing.size() < 3) {
        say(s, "a polygon needs three vertices");
        return;
    }
    // The vertices are taken out before the command is tried, so the drawing ends here even if the
    // level refuses the polygon.
    const std::vector<FixedVec2> vertices = std::move(s->drawing);
    s->drawing.clear();
    if (!apply(s, edit_add_polygon(0, vertices), "polygon")) return;
    // The new polygon is taken to be the last one in the level.
    const uint64_t index = level_polygon_count(level_of(*s)) - 1;
    select_polygon(s, index, false);
    say(s, "polygon of %zu vertices added", vertices.size());
}

// Works in two stages: the first call drops a polygon being drawn, and only a call with nothing
// drawn clears the selection.
void editor_cancel(EditorSession* s) {
    if (!s->drawing.empty()) {
        s->drawing.clear();
        say(s, "polygon dropped");
    } else {
        s->selection.clear();
    }
}

std::vector<uint64_t> editor_selected_polygons(const EditorSession& s) {
    std::vector<uint64_t> out;
    const LevelFile& l = level_of(s);
    for (uint64_t i = 0; i < level_polygon_count(l); ++i) {
        const uint64_t n = polygon_vertex_count(*level_polygon(l, i));
        uint64_t count = 0;
        // Counts selected vertices, one per pick. It equals n only when the whole polygon is
        // selected, given that the selection holds no pick twice.
        for (const EditorPick& p : s.selection) count += p.kind == PICK_VERTEX && p.index == i;
        if (n > 0 && count == n) out.push_back(i);
    }
    return out;
}

void editor_delete_selection(EditorSession* s) {
    // While a polygon is being drawn, delete takes back its last vertex and leaves the level
    // alone.
    if (!s->drawing.empty()) {
        s->drawing.pop_back();
        return;
    }
    if (s->selection.empty()) {
        say(s, "nothing selected");
        return;
    }
    const LevelFile& l = level_of(*s);
    const std::vector<uint64_t> whole = editor_selected_polygons(*s);
    std::vector<uint64_t> polygons = whole;
    std::vector<EditorPick> vertices, objects, pictures;
    for (const EditorPick& p : s->selection) {
        if (!pick_valid(l, p)) continue;
        // Vertices of wholly selected polygons are left out here, since those polygons are deleted
        // as a unit.
        if (p.kind == PICK_VERTEX && std::find(whole.begin(), whole.end(), p.index) == whole.end()) {
            vertices.push_back(p);
        } else if (p.kind == PICK_OBJECT) {
            objects.push_back(p);
        } else if (p.kind == PICK_PICTURE) {
            pictures.push_back(p);
        }
    }
    // A polygon left with fewer than three vertices goes whole.
    for (uint64_t i = 0; i < level_polygon_count(l); ++i) {
        const uint64_t n = polygon_vertex_count(*level_polygon(l, i));
        const auto hit = std::count_if(vertices.begin(), vertices.end(), [&](const EditorPick& p) { return p.index == i; });
        // From five vertices, deleting two leaves three and the polygon stays. Deleting three
        // would leave two, so the polygon joins the list and its single deletions are dropped. hit
        // can't exceed n, so the subtraction doesn't wrap.
        if (hit > 0 && n - uint64_t(hit) < 3) {
            polygons.push_back(i);
            vertices.erase(std::remove_if(vertices.begin(), vertices.end(), [&](const EditorPick& p) { return p.index == i; }),
                           vertices.end());
        }
    }
    // Deleting from the highest index down keeps the remaining indices right. With vertices 2 and
    // 4 chosen, 4 goes first and 2 is still number 2; the other way round, 4 would have become 3.
    auto later_first = [](const EditorPick& a, const EditorPick& b) {
        return a.index != b.index ? a.index > b.index : a.vertex > b.vertex;
    };
    std::sort(vertices.begin(), vertices.end(), later_first);
    std::sort(objects.begin(), objects.end(), later_first);
    std::sort(pictures.begin(), pictures.end(), later_first);
    std::sort(polygons.begin(), polygons.end(), std::greater<>());
    const uint64_t group = edit_new_group(&s->doc->history);
    auto run = [&](EditCommand c) {
        c.group = group;
        return apply(s, std::move(c), "delete");
    };
    size_t count = 0;
    // Vertices go before polygons, because removing a polygon shifts the numbers of those after
    // it, while removing a vertex doesn't. Refused commands aren't counted.
    for (const EditorPick& p : vertices) count += run(edit_delete_vertex(p.index, p.vertex));
    for (uint64_t i : polygons) count += run(edit_delete_polygon(i));
    for (const EditorPick& p : objects) count += run(edit_delete_object(p.index));
    for (const EditorPick& p : pictures) count += run(edit_delete_picture(p.index));
    s->selection.clear();
    say(s, "%zu deleted", count);
}

void editor_select_all(EditorSession* s) {
    s->selection.clear();
    const LevelFile& l = level_of(*s);
    for (uint64_t i = 0; i < level_polygon_count(l); ++i) select_polygon(s, i, true);
    for (uint64_t i = 0; i < level_object_count(l); ++i) s->selection.push_back({PICK_OBJECT, i, 0});
    for (uint64_t i = 0; i < level_picture_count(l); ++i) s->selection.push_back({PICK_PICTURE, i, 0});
    say(s, "%zu selected", s->selection.size());
}

namespace {

// Polygons with any vertex selected.
std::vector<uint64_t> touched_polygons(const EditorSession& s) {
    std::vector<uint64_t> out;
    for (const EditorPick& p : s.selection) {
        if (p.kind == PICK_VERTEX && std::find(out.begin(), out.end(), p.index) == out.end()) out.push_back(p.index);
    }
    return out;
}

// Gives each touched polygon one command from make, all in one group. The commands must not change
// polygon numbers, since the list is made before the first one runs.
void each_polygon(EditorSession* s, EditCommand (*make)(uint64_t), const char* done) {
    const std::vector<uint64_t> polygons = touched_polygons(*s);
    if (polygons.empty()) {
        say(s, "select a polygon first");
        return;
    }
    const uint64_t group = edit_new_group(&s->doc->history);
    for (uint64_t i : polygons) {
        EditCommand c = make(i);
        c.group = group;
        if (!apply(s, std::move(c), done)) return;
    }
    say(s, "%s: %zu polygon%s", done, polygons.size(), polygons.size() == 1 ? "" : "s");
}

}  // namespace

void editor_toggle_grass(EditorSession* s) { each_polygon(s, edit_toggle_grass, "grass switched"); }

// One selected vertex is enough to reverse a polygon, and afterwards all its vertices are
// selected.
void editor_reverse(EditorSession* s) {
    each_polygon(s, edit_reverse_polygon, "reversed");
    // Reversing renumbers the vertices: the selection follows the polygons.
    const std::vector<uint64_t> polygons = touched_polygons(*s);
    s->selection.clear();
    for (uint64_t i : polygons) select_polygon(s, i, true);
}

void editor_copy(EditorSession* s) {
    const LevelFile& l = level_of(*s);
    EditorClipboard c;
    // Only wholly selected polygons are copied. Loose vertices of others are passed over.
    for (uint64_t i : editor_selected_polygons(*s)) {
        const LevelPolygon& p = *level_polygon(l, i);
        const FixedVec2* v = p.vertices.begin();
        c.polygons.emplace_back(v, v + polygon_vertex_count(p));
        // grass runs parallel to polygons, and editor_paste reads both with the same index.
        c.grass.push_back(p.grass);
    }
    for (const EditorPick& p : s->selection) {
        if (!pick_valid(l, p)) continue;
        // The one start is not copied: a second would break a rule.
        if (p.kind == PICK_OBJECT && level_object(l, p.index)->type != OBJECT_START) c.objects.push_back(*level_object(l, p.index));
        if (p.kind == PICK_PICTURE) c.pictures.push_back(*level_picture(l, p.index));
    }
    const size_t n = c.polygons.size() + c.objects.size() + c.pictures.size();
    // Returns before the clipboard is replaced, so a copy that finds nothing keeps the earlier
    // contents.
    if (n == 0) {
        say(s, "nothing to copy: select whole polygons, objects or pictures");
        return;
    }
    s->clipboard = std::move(c);
    say(s, "%zu copied", n);
}

void editor_paste(EditorSession* s) {
    const EditorClipboard& c = s->clipboard;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    auto grow = [&](FixedVec2 p) {
        x0 = std::min(x0, to_d(p.x)), x1 = std::max(x1, to_d(p.x));
        y0 = std::min(y0, to_d(p.y)), y1 = std::max(y1, to_d(p.y));
    };
    for (const auto& p : c.polygons) std::for_each(p.begin(), p.end(), grow);
    for (const LevelObject& o : c.objects) grow(o.pos);
    for (const LevelPicture& p : c.pictures) grow(p.pos);
    if (x0 > x1) {
        say(s, "the clipboard is empty");
        return;
    }
    // The middle is snapped like the pointer, so with the grid on the shift is a whole number of
    // steps and points on the grid stay on it. With step 1 and x from 0 to 3, the middle 1.5
    // becomes 2; a pointer at 10 shifts by 8, giving 8 to 11.
    const FixedVec2 centre = editor_snap(*s, {(x0 + x1) / 2, (y0 + y1) / 2});
    const FixedVec2 shift{s->pointer.x - centre.x, s->pointer.y - centre.y};
    auto moved = [&](FixedVec2 p) { return FixedVec2{p.x + shift.x, p.y + shift.y}; };
    const uint64_t group = edit_new_group(&s->doc->history);
    s->selection.clear();
    for (size_t i = 0; i < c.polygons.size(); ++i) {
        std::vector<FixedVec2> v = c.polygons[i];
        std::transform(v.begin(), v.end(), v.begin(), moved);
        EditCommand cmd = edit_add_polygon(c.grass[i], v);
        cmd.group = group;
        // A refusal stops the paste, but the items already added stay in the level and in the
        // group.
        if (!apply(s, std::move(cmd), "paste")) return;
        select_polygon(s, level_polygon_count(level_of(*s)) - 1, true);
    }
    // Pasted objects are not selected: adding one can renumber others, so an index noted here
    // could soon be wrong.
    for (const LevelObject& o : c.objects) {
        EditCommand cmd = edit_add_object(o.type, moved(o.pos), o.gravity, o.animation);
        cmd.group = group;
        if (!apply(s, std::move(cmd), "paste")) return;
    }
    for (LevelPicture p : c.pictures) {
        p.pos = moved(p.pos);
        EditCommand cmd = edit_add_picture(p);
        cmd.group = group;
        if (!apply(s, std::move(cmd), "paste")) return;
        s->selection.push_back({PICK_PICTURE, level_picture_count(level_of(*s)) - 1, 0});
    }
    say(s, "pasted");
}

void editor_set_apple(EditorSession* s, uint8_t gravity, uint8_t animation) {
    // The values are kept for apples placed later, whether or not an apple is selected now.
    s->apple_gravity = gravity;
    s->apple_animation = animation;
    const LevelFile& l = level_of(*s);
    const uint64_t group = edit_new_group(&s->doc->history);
    size_t n = 0;
    for (const EditorPick& p : s->selection) {
        if (p.kind != PICK_OBJECT || !pick_valid(l, p) || level_object(l, p.index)->type != OBJECT_APPLE) continue;
        EditCommand c = edit_set_apple(p.index, gravity, animation);
        c.group = group;
        n += apply(s, std::move(c), "apple");
    }
    static constexpr const char* GRAVITY[] = {"normal", "up", "down", "left", "right"};
    // An unknown gravity is shown as the first word so the table isn't read past its end.
    // Animations count from 0 in the record and from 1 in the message.
    say(s, "apples: gravity %s, animation %u%s", GRAVITY[gravity <= GRAVITY_RIGHT ? gravity : 0], unsigned(animation) + 1,
        n ? " (selected ones changed)" : "");
}

void editor_set_picture(EditorSession* s, int32_t distance, int32_t clipping) {
    // Changes the pattern that place_picture copies, so later pictures get these values as well as
    // the selected ones.
    s->picture.distance = distance;
    s->picture.clipping = clipping;
    const uint64_t group = edit_new_group(&s->doc->history);
    size_t n = 0;
    for (const EditorPick& p : s->selection) {
        if (p.kind != PICK_PICTURE || !pick_valid(level_of(*s), p)) continue;
        EditCommand c = edit_set_picture(p.index, distance, clipping);
        c.group = group;
        n += apply(s, std::move(c), "picture");
    }
    say(s, "pictures: distance %d%s", int(distance), n ? " (selected ones changed)" : "");
}

void editor_undo_change(EditorSession* s) {
    if (editor_undo(s->doc) > 0) {
        say(s, "nothing to undo");
        return;
    }
    ++s->revision;
    // The step may have removed items that were selected, so picks that no longer exist are
    // dropped before anything uses them.
    editor_prune_selection(s);
    say(s, "undone");
}

void editor_redo_change(EditorSession* s) {
    if (editor_redo(s->doc) > 0) {
        say(s, "nothing to redo");
        return;
    }
    ++s->revision;
    editor_prune_selection(s);
    say(s, "redone");
}

void editor_prune_selection(EditorSession* s) {
    const LevelFile& l = level_of(*s);
    s->selection.erase(std::remove_if(s->selection.begin(), s->selection.end(),
                                      [&](const EditorPick& p) { return !pick_valid(l, p); }),
                       s->selection.end());
}
