/*
 * Draws the level editor's marks and panels and answers the clicks and wheel turns that land on
 * the panels. editor_draw first sets the camera's size and the mark scale px, since the functions
 * after it project and size with them, then draws the level's marks and lays the fault labels,
 * toolbar, status line and palette over them. The panels record where they ended up in the shared
 * layout, and editor_draw_click and editor_draw_wheel read it, so input is matched against the
 * last frame drawn. A click on a button or a palette row changes nothing itself: it runs a console
 * command.
 */
#include "ui/editor_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/strings.h"
#include "console/config.h"
#include "console/csys.h"
#include "console/keys.h"
#include "editor/editor_rules.h"
#include "render/editor_canvas.h"
#include "render/font.h"
#include "render/pack.h"
#include "render/renderer.h"
#include "ui/editor_state.h"
#include "ui/text_style.h"

namespace {

// The colours of the menus (straight alpha), and the editor's own marks.
constexpr float LINE_GROUND[4] = {0.93f, 0.95f, 0.98f, 0.95f};
constexpr float LINE_SHADOW[4] = {0.0f, 0.0f, 0.0f, 0.45f};
constexpr float LINE_GRASS[4] = {0.43f, 0.84f, 0.48f, 1.0f};
constexpr float GRID_MINOR[4] = {1, 1, 1, 0.07f};
constexpr float GRID_MAJOR[4] = {1, 1, 1, 0.16f};
constexpr float VERTEX[4] = {0.93f, 0.95f, 0.98f, 1};
constexpr float FAULT[4] = {1.0f, 0.42f, 0.42f, 1};
constexpr float FAULT_BG[4] = {0.35f, 0.06f, 0.08f, 0.92f};
constexpr float GOOD[4] = {0.43f, 0.84f, 0.48f, 1};
constexpr float APPLE[4] = {0.95f, 0.3f, 0.3f, 1};
constexpr float FLOWER[4] = {1.0f, 0.83f, 0.36f, 1};
constexpr float KILLER[4] = {0.75f, 0.45f, 1.0f, 1};
constexpr float START[4] = {0.45f, 0.85f, 1.0f, 1};
constexpr float BOX_FILL[4] = {0.18f, 0.42f, 0.79f, 0.18f};
// Opaque, so in the wireframe view it covers whatever was on the screen before the editor's own
// marks.
constexpr float WIRE_BG[4] = {0.08f, 0.1f, 0.14f, 1};

// Copies of the menu styles, taken anew by each editor_draw, so a changed style shows in the next
// frame.
struct Colours {
    float fg[4], bg[4], grey[4], accent[4], bar[4];
};

Colours colours() {
    Colours c{};
    std::memcpy(c.fg, ui_styles.menu.fg, sizeof c.fg);
    std::memcpy(c.bg, ui_styles.menu.bg, sizeof c.bg);
    std::memcpy(c.grey, ui_styles.grey.fg, sizeof c.grey);
    std::memcpy(c.accent, ui_styles.list_menu.sel_bg, sizeof c.accent);
    std::memcpy(c.bar, ui_styles.menu.bg, sizeof c.bar);
    // Has to follow the copy above, which brings the menu's own alpha with it.
    c.bar[3] = 0.94f;
    return c;
}

// A button of the toolbar: its label, the command it runs, and whether it
// shows as on.
struct Button {
    const char* label;
    const char* command;
    // -2 and -3 mark the grid and wireframe switches, whose state button_on reads from the
    // session. A new switch needs its own number here and a case there, or it never shows as on.
    int tool;  // the tool it picks, -1 for an action
};

// The order matters. layout.button_x runs parallel to this table, and draw_toolbar places its
// group lines by index, comparing one of them with TOOL_PICTURE, so the tools have to stay in
// front, in the order of their TOOL_ values.
constexpr Button BUTTONS[] = {
    {"Select", "edittool select", TOOL_SELECT},   {"Polygon", "edittool polygon", TOOL_POLYGON},
    {"Apple", "edittool apple", TOOL_APPLE},      {"Flower", "edittool flower", TOOL_FLOWER},
    {"Killer", "edittool killer", TOOL_KILLER},   {"Start", "edittool start", TOOL_START},
    {"Picture", "edittool picture", TOOL_PICTURE}, {"Grid", "editgrid", -2},
    {"Plain", "editplain", -3},                   {"Undo", "editundo", -1},
    {"Redo", "editredo", -1},                     {"Ride", "editride", -1},
    {"Save", "editwrite", -1},                    {"Close", "editquit", -1},
};
constexpr int BUTTON_COUNT = int(sizeof BUTTONS / sizeof BUTTONS[0]);

// Where the last frame put things, for the clicks.
struct Layout {
    // Both are zero until a frame has been drawn; editor_draw_click tests status_y for that.
    int bar_h = 0, status_y = 0;
    // One entry more than there are buttons: button i takes clicks from button_x[i] up to, not
    // including, button_x[i + 1], so the gap after a button counts as part of it.
    int button_x[BUTTON_COUNT + 1] = {};
    int palette_x = 0, palette_y = 0, palette_row = 0, palette_rows = 0;
    // Rebuilt by each draw_palette. Empty means that no palette is showing, and the click and
    // wheel handlers test it for that.
    std::vector<int> palette_entries;  // indices into the active pack, as shown
};
Layout layout;
// The marks grow with the interface scale, as the text does.
float px = 1;

// Can be null when neither style has a font, so the callers check before they measure or draw
// text.
const Font* bar_font() { return ui_styles.base.font ? ui_styles.base.font : ui_styles.menu.font; }
const Font* bold_font() { return ui_styles.active_tab.font ? ui_styles.active_tab.font : bar_font(); }

// The key of a command in the editor's map ("" for none).
std::string key_of(const EditorScreen& s, const char* command) {
    if (!s.console) return "";
    int scancode = 0, modifiers = 0;
    if (!keymaps_find_binding(&s.console->keymaps, 'e', command, 0, &scancode, &modifiers)) return "";
    char text[KEY_COMBO_SIZE];
    key_combo_format(text, sizeof text, scancode, modifiers);
    return text;
}

// Tools light up by comparison with the session's current tool, the two switches by their flags;
// plain actions stay unlit.
bool button_on(const EditorScreen& s, const Button& b) {
    if (b.tool >= 0) return s.session.tool == b.tool;
    if (b.tool == -2) return s.session.grid;
    if (b.tool == -3) return s.session.wireframe;
    return false;
}

EditorPoint to_screen(const EditorScreen& s, FixedVec2 p) {
    return editor_to_screen(s.session.camera, fixed_to_double(p.x), fixed_to_double(p.y));
}

// At 5 pixels to a unit and a grid step of 1, the doubling goes through 5, 10 and 20 pixels and
// settles on a line every 4 units. The camera's scale must be above zero, or the doubling would
// never reach 12.
void draw_grid(EditorCanvas* c, const EditorSession& s) {
    const EditorCamera& cam = s.camera;
    // Lines no closer than 12 pixels: the grid step doubled until they are.
    double step = s.grid_step > 0 ? s.grid_step : 1;
    while (step * cam.scale < 12) step *= 2;
    // World y grows upwards and screen y downwards, so the lower left corner of the screen holds
    // the smallest coordinates and the upper right the largest.
    const EditorPoint lo = editor_to_world(cam, 0, cam.height), hi = editor_to_world(cam, cam.width, 0);
    // Starts on a multiple of the step at or before the edge, so the lines stay fixed to the world
    // while the view moves. With the edge at -3.5 and a step of 2, the first line is at -4.
    for (double x = std::floor(lo.x / step) * step; x <= hi.x; x += step) {
        const float sx = float(editor_to_screen(cam, x, 0).x);
        // Every fourth line is major: with a step of 1, x = 8 leaves a remainder of about 1e-9 and
        // passes, x = 6 leaves 2 and does not. The small addend lifts a value that rounding left
        // just under a multiple. Without fabs, fmod would give negative remainders left of zero
        // and every line there would pass.
        const bool major = std::fmod(std::fabs(x) + 1e-9, step * 4) < 1e-6;
        // Rounded down to a whole pixel so that a line one pixel wide isn't spread over two
        // columns.
        canvas_rect(c, std::floor(sx), 0, 1, float(cam.height), major ? GRID_MAJOR : GRID_MINOR);
    }
    for (double y = std::floor(lo.y / step) * step; y <= hi.y; y += step) {
        const float sy = float(editor_to_screen(cam, 0, y).y);
        const bool major = std::fmod(std::fabs(y) + 1e-9, step * 4) < 1e-6;
        canvas_rect(c, 0, std::floor(sy), float(cam.width), 1, major ? GRID_MAJOR : GRID_MINOR);
    }
}

void draw_polygons(EditorCanvas* c, const EditorScreen& scr, const Colours& col) {
    const EditorSession& s = scr.session;
    const LevelFile& l = s.doc->level;
    const float w = (s.wireframe ? 2.0f : 1.5f) * px;
    for (uint64_t i = 0; i < level_polygon_count(l); ++i) {
        const LevelPolygon& p = *level_polygon(l, i);
        const uint64_t n = polygon_vertex_count(p);
        const float* line = p.grass ? LINE_GRASS : LINE_GROUND;
        for (uint64_t v = 0; v < n; ++v) {
            // The modulo joins the last vertex back to the first. A polygon without vertices never
            // enters the loop, so n is not zero here.
            const EditorPoint a = to_screen(scr, *polygon_vertex(p, v)), b = to_screen(scr, *polygon_vertex(p, (v + 1) % n));
            // Goes in before its edge, px lower and px wider, so that a dark rim shows under the
            // line.
            if (!s.wireframe) canvas_line(c, float(a.x), float(a.y) + px, float(b.x), float(b.y) + px, w + px, LINE_SHADOW);
            canvas_line(c, float(a.x), float(a.y), float(b.x), float(b.y), w, line);
        }
    }
    // Vertices show once they are far enough apart to be told apart.
    const bool vertices = s.camera.scale >= 8;
    // A second pass over the polygons, so that no edge of a later polygon covers the vertex marks
    // of an earlier one.
    for (uint64_t i = 0; i < level_polygon_count(l); ++i) {
        const LevelPolygon& p = *level_polygon(l, i);
        for (uint64_t v = 0; v < polygon_vertex_count(p); ++v) {
            const EditorPoint a = to_screen(scr, *polygon_vertex(p, v));
            // Tested before the zoom limit, so a selected vertex stays visible however far out the
            // view is. A vertex pick is named by its polygon's index and its own.
            if (editor_selected(s, {PICK_VERTEX, i, v})) {
                canvas_rect(c, float(a.x) - 5 * px, float(a.y) - 5 * px, 10 * px, 10 * px, col.accent);
                canvas_square(c, float(a.x), float(a.y), 10 * px, 1.5f * px, VERTEX);
            } else if (vertices) {
                canvas_rect(c, float(a.x) - 3 * px, float(a.y) - 3 * px, 6 * px, 6 * px, LINE_SHADOW);
                canvas_square(c, float(a.x), float(a.y), 6 * px, 1.5f * px, p.grass ? LINE_GRASS : VERTEX);
            }
        }
    }
}

// Two rings 0.85 units to either side of the position, joined by two lines that meet above it. The
// sizes follow the zoom, but the stroke never falls below 1.5 pixels: at a scale of 24 the rings
// have a radius of 9.6 pixels, and 0.06 * 24 = 1.44 is raised to 1.5.
void draw_start(EditorCanvas* c, const EditorScreen& scr, FixedVec2 pos) {
    const double k = scr.session.camera.scale;
    const EditorPoint p = to_screen(scr, pos);
    const float r = float(0.4 * k), off = float(0.85 * k), width = std::max(1.5f, float(0.06 * k));
    canvas_ring(c, float(p.x - off), float(p.y), r, width, START);
    canvas_ring(c, float(p.x + off), float(p.y), r, width, START);
    canvas_line(c, float(p.x - off), float(p.y), float(p.x), float(p.y - r), width, START);
    canvas_line(c, float(p.x), float(p.y - r), float(p.x + off), float(p.y), width, START);
}

void draw_objects(EditorCanvas* c, const EditorScreen& scr, const Colours& col) {
    const EditorSession& s = scr.session;
    const LevelFile& l = s.doc->level;
    const float r = float(0.4 * s.camera.scale);
    for (uint64_t i = 0; i < level_object_count(l); ++i) {
        const LevelObject& o = *level_object(l, i);
        const EditorPoint p = to_screen(scr, o.pos);
        if (o.type == OBJECT_START) {
            draw_start(c, scr, o.pos);
        } else if (s.wireframe) {
            // Anything that is neither start, apple nor flower takes the killer's colour, though
            // the cross below needs the type itself.
            const float* colour = o.type == OBJECT_APPLE ? APPLE : o.type == OBJECT_FLOWER ? FLOWER : KILLER;
            canvas_ring(c, float(p.x), float(p.y), r, 2 * px, colour);
            if (o.type == OBJECT_KILLER) {
                canvas_line(c, float(p.x - r * 0.6), float(p.y - r * 0.6), float(p.x + r * 0.6), float(p.y + r * 0.6), 2 * px, colour);
                canvas_line(c, float(p.x - r * 0.6), float(p.y + r * 0.6), float(p.x + r * 0.6), float(p.y - r * 0.6), 2 * px, colour);
            }
        }
        // An apple's gravity is an arrow from its centre.
        if (o.type == OBJECT_APPLE && o.gravity != GRAVITY_NONE) {
            // Indexed by the gravity value, so the rows must follow the order of the GRAVITY_
            // constants. These are screen directions, where -1 in y points up.
            static constexpr float DIR[5][2] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
            // A value past GRAVITY_RIGHT takes the zero row instead of reading beyond the table;
            // its line then has no length and just the square at the centre shows.
            const float* d = DIR[o.gravity <= GRAVITY_RIGHT ? o.gravity : 0];
            const float ex = float(p.x) + d[0] * r * 1.6f, ey = float(p.y) + d[1] * r * 1.6f;
            canvas_line(c, float(p.x), float(p.y), ex, ey, 2.5f * px, FLOWER);
            canvas_rect(c, ex - 3 * px, ey - 3 * px, 6 * px, 6 * px, FLOWER);
        }
        // Drawn 4 marks' pixels outside the object's radius, so it stays clear of the wireframe
        // ring of the same object.
        if (editor_selected(s, {PICK_OBJECT, i, 0})) canvas_ring(c, float(p.x), float(p.y), r + 4 * px, 3 * px, col.accent);
    }
    for (uint64_t i = 0; i < level_picture_count(l); ++i) {
        const LevelPicture& pic = *level_picture(l, i);
        const EditorPoint p = to_screen(scr, pic.pos);
        const bool selected = editor_selected(s, {PICK_PICTURE, i, 0});
        double w = 0, h = 0;
        // A picture without a name of its own is a texture seen through a mask, and then the mask
        // gives the size.
        const char* name = pic.name[0] ? pic.name : pic.mask;
        // The size callback may be unset or may fail for a name; the picture then gets a small
        // square at its position, so it can still be seen and its selection shown.
        if (s.picture_size && s.picture_size(s.picture_user, name, &w, &h)) {
            const float pw = float(w * s.camera.scale), ph = float(h * s.camera.scale);
            const float* colour = selected ? col.accent : GRID_MAJOR;
            const float t = selected ? 2.5f : 1;
            // The frame runs right and down from p: a picture's position is its upper left corner
            // on the screen.
            canvas_rect(c, float(p.x), float(p.y), pw, t, colour);
            canvas_rect(c, float(p.x), float(p.y) + ph - t, pw, t, colour);
            canvas_rect(c, float(p.x), float(p.y), t, ph, colour);
            canvas_rect(c, float(p.x) + pw - t, float(p.y), t, ph, colour);
        } else {
            canvas_square(c, float(p.x), float(p.y), 10, 2, selected ? col.accent : VERTEX);
        }
    }
}

// Shows the polygon still being drawn: its finished edges, a line to the pointer, and its corners
// on top. The points in s.drawing are apart from the level's polygons, so draw_polygons doesn't
// show them.
void draw_drawing(EditorCanvas* c, const EditorScreen& scr, const Colours& col) {
    const EditorSession& s = scr.session;
    if (s.tool != TOOL_POLYGON) return;
    const size_t n = s.drawing.size();
    // Written as i + 1 < n because n is unsigned: with no points yet, n - 1 would wrap to a huge
    // number.
    for (size_t i = 0; i + 1 < n; ++i) {
        const EditorPoint a = to_screen(scr, s.drawing[i]), b = to_screen(scr, s.drawing[i + 1]);
        canvas_line(c, float(a.x), float(a.y), float(b.x), float(b.y), 2.5f * px, col.accent);
    }
    if (n > 0 && s.pointer_in) {
        const EditorPoint a = to_screen(scr, s.drawing[n - 1]), b = to_screen(scr, s.pointer);
        canvas_line(c, float(a.x), float(a.y), float(b.x), float(b.y), 1.5f * px, VERTEX);
        // From two points on, a faint line back to the first shows the shape as it would close
        // with the pointer as its next corner.
        if (n >= 2) {
            const EditorPoint f = to_screen(scr, s.drawing[0]);
            canvas_line(c, float(b.x), float(b.y), float(f.x), float(f.y), px, GRID_MAJOR);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const EditorPoint a = to_screen(scr, s.drawing[i]);
        canvas_rect(c, float(a.x) - 4 * px, float(a.y) - 4 * px, 8 * px, 8 * px, i == 0 ? VERTEX : col.accent);
    }
    // Three corners are the fewest that make a polygon, so the ring around the first one appears
    // from there on.
    if (n >= 3) {
        const EditorPoint f = to_screen(scr, s.drawing[0]);
        canvas_ring(c, float(f.x), float(f.y), 10 * px, 2 * px, VERTEX);
    }
}

// A cross at s.pointer, the world position that the status line prints as x and y. The select tool
// has none.
void draw_pointer(EditorCanvas* c, const EditorScreen& scr) {
    const EditorSession& s = scr.session;
    if (!s.pointer_in || s.tool == TOOL_SELECT) return;
    const EditorPoint p = to_screen(scr, s.pointer);
    // 17 is 8 + 1 + 8: the arms reach equally far on both sides of the stroke they cross.
    canvas_rect(c, float(p.x) - 8 * px, float(p.y), 17 * px, px, VERTEX);
    canvas_rect(c, float(p.x), float(p.y) - 8 * px, px, 17 * px, VERTEX);
}

void draw_box(EditorCanvas* c, const EditorScreen& scr, const Colours& col) {
    const EditorSession& s = scr.session;
    if (s.drag != DRAG_BOX) return;
    // The drag may go in any direction, so the corner is the smaller of each pair and the size is
    // the absolute difference. Pressed at x 300 and dragged to 200, the box starts at 200 and is
    // 100 wide.
    const float x0 = float(std::min(s.press_sx, s.pointer_sx)), y0 = float(std::min(s.press_sy, s.pointer_sy));
    const float w = float(std::fabs(s.pointer_sx - s.press_sx)), h = float(std::fabs(s.pointer_sy - s.press_sy));
    canvas_rect(c, x0, y0, w, h, BOX_FILL);
    canvas_rect(c, x0, y0, w, 1, col.accent);
    canvas_rect(c, x0, y0 + h - 1, w, 1, col.accent);
    canvas_rect(c, x0, y0, 1, h, col.accent);
    canvas_rect(c, x0 + w - 1, y0, 1, h, col.accent);
}

struct PixelBox {
    float x, y, w, h;
    // Strict comparisons, so boxes that merely touch don't overlap: one from 0 to 10 and one from
    // 10 to 20 can both stay.
    bool overlaps(const PixelBox& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// Each fault gets its ring and exclamation mark. Labels go to the earlier faults first, eight at
// most, since a later one gives way to those already placed.
void draw_faults(EditorCanvas* c, const EditorScreen& scr) {
    const std::vector<LevelFault>& faults = scr.faults;
    const Font* font = bar_font();
    const float white[4] = {1, 1, 1, 1};
    std::vector<PixelBox> labels;
    for (const LevelFault& f : faults) {
        const EditorPoint p = to_screen(scr, f.pos);
        canvas_ring(c, float(p.x), float(p.y), 11 * px, 3 * px, FAULT);
        canvas_rect(c, float(p.x) - 1.5f * px, float(p.y) - 6 * px, 3 * px, 7 * px, FAULT);
        canvas_rect(c, float(p.x) - 1.5f * px, float(p.y) + 3 * px, 3 * px, 3 * px, FAULT);
        // Skips the label alone; the mark of this fault is already drawn, and the loop goes on to
        // mark the rest.
        if (!font || labels.size() >= 8) continue;
        // Beside the mark, on its left where the right has no room; a label
        // that would cover another is left out (the status line counts them).
        const int32_t tw = text_width(f.message, *font);
        const int32_t pad = ui_px(6), lh = font->line_height;
        const float w = float(tw + 2 * pad), h = float(lh + pad);
        float x = float(p.x) + 16 * px;
        // On a screen 1280 wide at px 1, a mark at 1200 with a label 150 wide would end at 1366,
        // so the label moves to 1200 - 16 - 150 = 1034.
        if (x + w > float(renderer.width)) x = float(p.x) - 16 * px - w;
        const float y = float(p.y) - h / 2;
        const PixelBox box{x, y, w, h};
        if (std::any_of(labels.begin(), labels.end(), [&](const PixelBox& o) { return o.overlaps(box); })) continue;
        labels.push_back(box);
        canvas_rect(c, x, y, w, h, FAULT_BG);
        canvas_rect(c, x, y, 3 * px, h, FAULT);
        canvas_text(c, int32_t(x) + pad, int32_t(y) + pad / 2, f.message, *font, 0, white);
    }
}

// Measures all the buttons before drawing any, because whether keys are shown and how much padding
// is used is decided for the whole row. It also sets layout.bar_h, which draw_palette needs later
// in the same frame.
void draw_toolbar(EditorCanvas* c, const EditorScreen& scr, const Colours& col) {
    const Font* font = bold_font();
    const Font* small = bar_font();
    if (!font || !small) return;
    const int w = renderer.width;
    const int pad = ui_px(8), gap = ui_px(4), accent = ui_px(3);
    const int h = font->line_height + 2 * pad;
    layout.bar_h = h + accent;
    canvas_rect(c, 0, 0, float(w), float(layout.bar_h), col.bar);
    canvas_rect(c, 0, 0, float(w), float(accent), col.accent);
    // With keys when they all fit, else the labels alone.
    std::string keys[BUTTON_COUNT];
    int total = 0, total_bare = 0;
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        // Looked up afresh each frame, so a key bound again in the console shows at once.
        keys[i] = key_of(scr, BUTTONS[i].command);
        const int label = text_width(BUTTONS[i].label, *font);
        total_bare += label + 2 * pad + gap;
        total += label + 2 * pad + gap + (keys[i].empty() ? 0 : text_width(keys[i].c_str(), *small) + gap * 2);
    }
    const bool with_keys = total + pad <= w;
    // When even the bare labels are wider than the screen, each button gives up half of its side
    // padding.
    const bool compact = total_bare + pad > w;
    int x = gap * 2;
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        const Button& b = BUTTONS[i];
        const int label = text_width(b.label, *font);
        // Zero also means that no key is drawn, which the test further down relies on.
        const int key = with_keys && !keys[i].empty() ? text_width(keys[i].c_str(), *small) + gap * 2 : 0;
        const int bw = label + (compact ? pad : 2 * pad) + key;
        // Stored before x moves on, and from the same widths that are drawn, so the click areas
        // can't drift from the picture.
        layout.button_x[i] = x;
        const bool on = button_on(scr, b);
        if (on) canvas_rect(c, float(x), float(accent + gap), float(bw), float(h - 2 * gap), col.accent);
        canvas_text(c, x + (compact ? pad / 2 : pad), accent + pad, b.label, *font, 0, col.fg);
        if (key) {
            // The smaller font is lowered by the difference of the line heights, which lines up
            // the bottoms of the two lines of text.
            canvas_text(c, x + (compact ? pad / 2 : pad) + label + gap * 2, accent + pad + (font->line_height - small->line_height),
                        keys[i].c_str(), *small, 0, on ? col.fg : col.grey);
        }
        x += bw + gap;
        // Tools, views, history and the file each form a group.
        if (i == TOOL_PICTURE || i == 8 || i == 10) {
            // Indices 8 and 10 are Plain and Redo in BUTTONS; a button put in before them shifts
            // the groups unless these numbers move too.
            canvas_rect(c, float(x + gap), float(accent + pad), 1, float(font->line_height), col.grey);
            x += 3 * gap;
        }
    }
    // Closes the last button's range, which editor_draw_click reads as button_x[i + 1].
    layout.button_x[BUTTON_COUNT] = x;
}

// Filled from both ends: the level's name from the left, the rules and the pointer from the right.
// The message gets what is left between them, so it has to come last.
void draw_status(EditorCanvas* c, const EditorScreen& scr, const Colours& col) {
    const Font* font = bar_font();
    const Font* bold = bold_font();
    if (!font || !bold) return;
    const EditorSession& s = scr.session;
    const int w = renderer.width, hgt = renderer.height;
    const int pad = ui_px(6);
    const int h = bold->line_height + 2 * pad;
    const int y = hgt - h;
    layout.status_y = y;
    canvas_rect(c, 0, float(y), float(w), float(h), col.bar);
    canvas_rect(c, 0, float(y), float(w), 1, col.grey);
    // Left: the level and whether it changed.
    char name[PATH_SIZE];
    copy_bounded(name, s.doc->path[0] ? path_file_name(s.doc->path) : "New level");
    // The limit is the room left in the buffer less one byte for the terminator, so a long name
    // loses the star rather than overrunning.
    if (editor_changed(*s.doc)) std::strncat(name, " *", sizeof name - std::strlen(name) - 1);
    int x = pad * 2;
    // From here on x is the left limit of the message.
    x += canvas_text(c, x, y + pad, name, *bold, 0, col.fg) + pad * 3;
    // Right: the faults, then the pointer.
    const std::vector<LevelFault>& faults = scr.faults;
    char rules[96];
    if (faults.empty()) {
        copy_bounded(rules, "Keeps every rule");
    } else {
        std::snprintf(rules, sizeof rules, "%zu fault%s%s: draft only", faults.size(), faults.size() >= 64 ? "+" : "",
                      faults.size() == 1 ? "" : "s");
    }
    const int right = w - pad * 2;
    const int rules_w = text_width(rules, *bold);
    canvas_rect(c, float(right - rules_w - pad * 2), float(y + pad / 2), float(rules_w + pad * 2), float(h - pad), faults.empty() ? col.bg : FAULT_BG);
    canvas_text(c, right - pad, y + pad, rules, *bold, TEXT_ALIGN_RIGHT, faults.empty() ? GOOD : FAULT);
    char where[96];
    // A scale of 24 pixels to a unit counts as 100%, so 36 reads as 150%.
    std::snprintf(where, sizeof where, "%s   x %.2f   y %.2f   zoom %.0f%%", editor_tool_name(s.tool),
                  fixed_to_double(s.pointer.x), fixed_to_double(s.pointer.y), s.camera.scale / 24.0 * 100);
    // The rules' box begins 2 pads left of its text, so 5 pads leave 3 between the box and this
    // text, whose right edge this is.
    const int where_x = right - rules_w - pad * 5;
    const int where_w = text_width(where, *font);
    canvas_text(c, where_x, y + pad + (bold->line_height - font->line_height), where, *font, TEXT_ALIGN_RIGHT, col.grey);
    // Between them, what the editor said last, cut to the room there is.
    const int room = where_x - where_w - pad * 3 - x;
    // With no room left, the message isn't drawn at all.
    if (s.message[0] && room > 0) {
        char text[sizeof s.message];
        copy_bounded(text, s.message);
        // Shortens a copy from its end, measuring again after each byte, because the letters
        // differ in width. s.message stays whole and shows in full again once there is room.
        size_t n = std::strlen(text);
        while (n > 0 && text_width(text, *font) > room) text[--n] = '\0';
        canvas_text(c, x, y + pad + (bold->line_height - font->line_height), text, *font, 0, col.fg);
    }
}

// The pack's entries of other kinds are left out of the palette.
bool is_palette_kind(int32_t kind) {
    return kind == PICTURE_KIND_PICTURE || kind == PICTURE_KIND_TEXTURE || kind == PICTURE_KIND_MASK;
}

void draw_palette(EditorCanvas* c, EditorScreen& scr, const Colours& col) {
    // Emptied before the early returns, so that with another tool, or with no pack, the last
    // palette's rows can't be clicked or scrolled.
    layout.palette_entries.clear();
    // Puts the palette's edge at the right border of the screen, where no pointer inside it
    // reaches, until the real edge is known.
    layout.palette_x = renderer.width;
    if (scr.session.tool != TOOL_PICTURE || !pack_state.active_pack) return;
    const Font* font = bar_font();
    const Font* bold = bold_font();
    if (!font || !bold) return;
    const PictureTable& t = *pack_state.active_pack;
    for (int32_t i = 0; i < t.count; ++i) {
        if (is_palette_kind(t.entries[i].kind)) layout.palette_entries.push_back(i);
    }
    const int pad = ui_px(8);
    const int w = ui_px(230);
    const int x = renderer.width - w;
    // Uses the bar_h and status_y of this frame, so the toolbar and the status line must be drawn
    // first.
    const int top = layout.bar_h + pad;
    const int bottom = layout.status_y - pad;
    layout.palette_x = x - pad;
    canvas_rect(c, float(x - pad), float(top), float(w), float(bottom - top), col.bar);
    canvas_rect(c, float(x - pad), float(top), float(w), float(ui_px(3)), col.accent);
    canvas_text(c, x, top + pad, "Pictures of the pack", *bold, 0, col.fg);
    const int row = font->line_height + ui_px(4);
    const int list_top = top + pad * 2 + bold->line_height;
    // At least one row, even when the window is too low for the list. With 592 pixels free and
    // rows of 20, 29 fit; a part of a row isn't shown.
    const int rows = std::max(1, (bottom - list_top - pad) / row);
    layout.palette_y = list_top;
    layout.palette_row = row;
    layout.palette_rows = rows;
    const int count = int(layout.palette_entries.size());
    // The one place where the scroll is limited. The wheel moves it freely, and a smaller pack or
    // a taller window can leave it too far down. The inner max keeps the upper limit from going
    // below zero when all entries fit, as clamp needs.
    scr.palette_scroll = std::clamp(scr.palette_scroll, 0, std::max(0, count - rows));
    const LevelPicture& chosen = scr.session.picture;
    for (int r = 0; r < rows && scr.palette_scroll + r < count; ++r) {
        const PictureEntry& e = t.entries[layout.palette_entries[size_t(scr.palette_scroll + r)]];
        // A picture's name outranks texture and mask, which light up just while it is empty. Then
        // two rows can be lit at once, the texture's and the mask's.
        const bool on = (e.kind == PICTURE_KIND_PICTURE && std::strcmp(chosen.name, e.name) == 0) ||
                        (e.kind == PICTURE_KIND_TEXTURE && !chosen.name[0] && std::strcmp(chosen.texture, e.name) == 0) ||
                        (e.kind == PICTURE_KIND_MASK && !chosen.name[0] && std::strcmp(chosen.mask, e.name) == 0);
        const int y = list_top + r * row;
        if (on) canvas_rect(c, float(x - pad / 2), float(y), float(w - pad), float(row), col.accent);
        canvas_text(c, x, y + ui_px(2), e.name, *font, 0, col.fg);
        const char* kind = e.kind == PICTURE_KIND_PICTURE ? "picture" : e.kind == PICTURE_KIND_TEXTURE ? "texture" : "mask";
        canvas_text(c, x + w - pad * 3, y + ui_px(2), kind, *font, TEXT_ALIGN_RIGHT, on ? col.fg : col.grey);
    }
}

// Without a console the click does nothing.
void run(EditorScreen* s, const char* command) {
    if (s->console) csys_execute(&s->console->csys, command, true, CSYS_SOURCE_NORMAL);
}

}  // namespace

void editor_draw(EditorScreen* scr, const SceneView&) {
    // Kept between frames, so each frame uses the same canvas; both flushes below work on it.
    static EditorCanvas canvas;
    EditorCanvas* c = &canvas;
    EditorSession& s = scr->session;
    // With no level open nothing is drawn, and layout keeps the positions of the frame before.
    if (!s.doc) return;
    // Set before anything is projected, since the grid takes its extent from the camera's size; a
    // resized window is picked up here.
    s.camera.width = renderer.width;
    s.camera.height = renderer.height;
    const Colours col = colours();
    // The interface scale is a percentage: 150 makes the marks one and a half times as large.
    px = float(ui_styles.scale) / 100.0f;
    if (s.wireframe) canvas_rect(c, 0, 0, float(renderer.width), float(renderer.height), WIRE_BG);
    if (s.grid) draw_grid(c, s);
    draw_polygons(c, *scr, col);
    draw_objects(c, *scr, col);
    draw_drawing(c, *scr, col);
    draw_box(c, *scr, col);
    draw_pointer(c, *scr);
    // Finishes the level's marks before the fault labels and panels, which belong on top of them.
    canvas_flush(c);
    draw_faults(c, *scr);
    draw_toolbar(c, *scr, col);
    draw_status(c, *scr, col);
    draw_palette(c, *scr, col);
    canvas_flush(c);
}

// Returns true when a panel took the click, even where there was nothing to press, so that the
// caller can tell it from a click meant for the level.
bool editor_draw_click(EditorScreen* scr, int x, int y) {
    if (y < layout.bar_h) {
        for (int i = 0; i < BUTTON_COUNT; ++i) {
            // To the left of the first button and past the last one nothing matches; the bar still
            // takes the click.
            if (x >= layout.button_x[i] && x < layout.button_x[i + 1]) {
                run(scr, BUTTONS[i].command);
                break;
            }
        }
        return true;
    }
    // The second test is for the time before the first frame, when status_y is 0 and the first one
    // alone would claim every click.
    if (y >= layout.status_y && layout.status_y > 0) return true;
    if (x >= layout.palette_x && !layout.palette_entries.empty() && pack_state.active_pack) {
        const int r = layout.palette_row > 0 ? (y - layout.palette_y) / layout.palette_row : -1;
        const int i = scr->palette_scroll + r;
        // The test on y is needed besides r, because the division rounds towards zero: with the
        // list at 100 and rows of 20, a click at 90 also gives row 0. It keeps clicks on the
        // heading from picking the first entry.
        if (y >= layout.palette_y && r < layout.palette_rows && i < int(layout.palette_entries.size())) {
            const PictureEntry& e = pack_state.active_pack->entries[layout.palette_entries[size_t(i)]];
            char line[64];
            std::snprintf(line, sizeof line, "editpicture %s", e.name);
            run(scr, line);
        }
        return true;
    }
    // Not on a panel, so the click belongs to the level.
    return false;
}

// The pointer's height isn't looked at: from the palette's left edge on, the wheel scrolls the
// list.
bool editor_draw_wheel(EditorScreen* scr, int steps, int x, int) {
    if (x < layout.palette_x || layout.palette_entries.empty()) return false;
    // Three rows a step, with positive steps going towards the top. The result may lie outside the
    // list until draw_palette clamps it in the next frame.
    scr->palette_scroll -= steps * 3;
    return true;
}
