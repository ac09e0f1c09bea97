// The editor as the player works it, without a window: the camera over the
// level, the tool in hand, the selection, the polygon being drawn, the
// pointer's press, drag and release, the clipboard. The screen (ui/) turns
// mouse and key events into these calls and draws what they leave; every
// change of the level goes through the document's history, so it undoes.
//
// Screen positions are window pixels, y downward; world positions are level
// units, y upward.
#pragma once
#include <cstdint>
#include <vector>

#include "base/errors.h"
#include "editor/editor_doc.h"

enum EditorTool : uint8_t {
    TOOL_SELECT,
    TOOL_POLYGON,
    TOOL_APPLE,
    TOOL_FLOWER,
    TOOL_KILLER,
    TOOL_START,
    TOOL_PICTURE,
    TOOL_COUNT,
};
// "select", "polygon", ... (the names the edittool command takes).
const char* editor_tool_name(EditorTool tool);
// TOOL_COUNT for an unknown name.
EditorTool editor_tool_from_name(const char* name);

enum EditorPickKind : uint8_t { PICK_NONE, PICK_VERTEX, PICK_EDGE, PICK_OBJECT, PICK_PICTURE };

// A thing under the pointer or in the selection. An edge is named by its
// polygon and its first vertex.
struct EditorPick {
    EditorPickKind kind = PICK_NONE;
    uint64_t index = 0;
    uint64_t vertex = 0;
};
inline bool operator==(const EditorPick& a, const EditorPick& b) {
    return a.kind == b.kind && a.index == b.index && a.vertex == b.vertex;
}

struct EditorCamera {
    double x = 0, y = 7;      // the world point at the screen's centre
    double scale = 24;        // pixels per unit
    int width = 800, height = 600;
};
constexpr double EDITOR_SCALE_MIN = 2;
constexpr double EDITOR_SCALE_MAX = 400;

struct EditorPoint {
    double x = 0, y = 0;
};
EditorPoint editor_to_world(const EditorCamera& camera, double sx, double sy);
EditorPoint editor_to_screen(const EditorCamera& camera, double wx, double wy);
// Zooms by factor keeping the world point under (sx, sy) where it is.
void editor_zoom_at(EditorCamera* camera, double factor, double sx, double sy);
void editor_pan_pixels(EditorCamera* camera, double dx, double dy);

enum EditorDrag : uint8_t { DRAG_NONE, DRAG_MOVE, DRAG_BOX, DRAG_PAN };
enum EditorButton : int { EDITOR_LEFT = 1, EDITOR_MIDDLE = 2, EDITOR_RIGHT = 3 };
enum : int { EDITOR_MOD_CTRL = 1, EDITOR_MOD_SHIFT = 2 };

struct EditorClipboard {
    std::vector<std::vector<FixedVec2>> polygons;
    std::vector<int32_t> grass;
    std::vector<LevelObject> objects;
    std::vector<LevelPicture> pictures;
};

struct EditorSession {
    EditorDoc* doc = nullptr;
    EditorCamera camera;
    EditorTool tool = TOOL_SELECT;
    bool grid = true;            // drawn, and positions snap to it
    double grid_step = 0.5;      // units
    bool wireframe = false;
    std::vector<EditorPick> selection;  // vertices, objects and pictures
    std::vector<FixedVec2> drawing;     // the polygon being drawn, in order
    // The pointer: last screen position and its world point (snapped).
    double pointer_sx = 0, pointer_sy = 0;
    FixedVec2 pointer{};
    bool pointer_in = false;
    // A press and what it became.
    EditorDrag drag = DRAG_NONE;
    double press_sx = 0, press_sy = 0;
    FixedVec2 press_world{};  // unsnapped
    FixedVec2 drag_offset{};  // the snapped movement so far
    std::vector<FixedVec2> drag_origins;  // of the selection, in order
    // New apples take these; editgravity and editanim set them (and the
    // selected apples').
    uint8_t apple_gravity = GRAVITY_NONE;
    uint8_t apple_animation = 0;
    // New pictures: the pack's name and its settings.
    LevelPicture picture;
    EditorClipboard clipboard;
    char message[160] = {};  // the last thing the editor said, for the status line
    // Counts every change of the level, drags included: the drawing
    // rebuilds what it made of the level when it moves.
    uint64_t revision = 0;
    // A picture's size in units by its name (false when the pack has none);
    // null: pictures are picked by their corner only.
    bool (*picture_size)(void* user, const char* name, double* width, double* height) = nullptr;
    void* picture_user = nullptr;
};

// Frames the level in the camera (its bounding box with a margin).
void editor_frame_level(EditorSession* session);
// The snapped world point of a screen position (the grid's when on).
FixedVec2 editor_snap(const EditorSession& session, EditorPoint world);
// What is under a screen position within radius pixels: a vertex first, an
// object, a picture, then an edge.
EditorPick editor_pick_at(const EditorSession& session, double sx, double sy, double radius);
bool editor_selected(const EditorSession& session, const EditorPick& pick);
// The world position of a vertex, object or picture pick.
FixedVec2 editor_pick_pos(const EditorSession& session, const EditorPick& pick);

// The pointer. Down and up carry an EditorButton, modifiers EDITOR_MOD_*.
void editor_pointer_move(EditorSession* session, double sx, double sy);
void editor_pointer_down(EditorSession* session, int button, int modifiers, double sx, double sy);
void editor_pointer_up(EditorSession* session, int button, double sx, double sy);
// Wheel steps (up positive) zoom at the pointer.
void editor_wheel(EditorSession* session, int steps);

// The actions of the keys and commands; each says what it did in message.
void editor_set_tool(EditorSession* session, EditorTool tool);
void editor_finish_polygon(EditorSession* session);   // closes the polygon being drawn
void editor_cancel(EditorSession* session);           // drops the drawing, then the selection
void editor_delete_selection(EditorSession* session);
void editor_select_all(EditorSession* session);
void editor_toggle_grass(EditorSession* session);     // the polygons of the selection
void editor_reverse(EditorSession* session);
void editor_copy(EditorSession* session);
// Pastes at the pointer (the clipboard's centre goes there).
void editor_paste(EditorSession* session);
// Sets the gravity and animation of new apples and of the selected ones.
void editor_set_apple(EditorSession* session, uint8_t gravity, uint8_t animation);
// Distance and clipping of new pictures and of the selected ones.
void editor_set_picture(EditorSession* session, int32_t distance, int32_t clipping);
void editor_undo_change(EditorSession* session);
void editor_redo_change(EditorSession* session);
// Keeps the selection within the level after an undo or a change elsewhere.
void editor_prune_selection(EditorSession* session);
// The polygons whose every vertex is selected.
std::vector<uint64_t> editor_selected_polygons(const EditorSession& session);
