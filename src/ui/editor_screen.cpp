/*
 * Ties the editing session to the scene, the mouse and the game through one static record, which
 * the functions here read and change. The scene calls back through the hooks that show_in_scene
 * installs: prepare_hook copies the session's camera and level into the view, and draw_hook
 * refreshes the faults before drawing. A test ride writes the document to a temporary level file,
 * takes the editor out of the scene and loads that file into the game. The wrapped game hooks then
 * bring the editor back through end_ride. editor_screen_setup has to run first, since showing,
 * riding and the mouse depend on the document and view it stores.
 */
#include "ui/editor_screen.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/app_event.h"
#include "base/log.h"
#include "base/strings.h"
#include "console/config.h"
#include "editor/editor_rules.h"
#include "render/pack.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "sim/game.h"
#include "sim/level_names.h"
#include "sim/level_write.h"
#include "ui/dialogs.h"
#include "ui/editor_draw.h"
#include "ui/panel_ids.h"
#include "ui/ui_core.h"

namespace {

EditorScreen screen;
GameHooks wrapped;  // the game's hooks as they were before the editor's

constexpr size_t FAULTS_SHOWN = 64;
constexpr float UNIT_PIXELS = 48.0f;

bool pack_picture_size(void*, const char* name, double* width, double* height) {
    const Texture* t = pack_state.started ? pack_find(name) : nullptr;
    if (!t) return false;
    *width = double(t->width) / UNIT_PIXELS;
    *height = double(t->height) / UNIT_PIXELS;
    return true;
}

void draw_hook(void*, const SceneView& view) {
    // Called for its effect on screen.faults, which the drawing reads from the record; the
    // returned reference is not needed.
    editor_screen_faults();
    editor_draw(&screen, view);
}

// Changes made by the session (drags among them) and through the document
// (the console's commands too).
uint64_t revision() {
    const EditorSession& s = screen.session;
    return s.revision + (s.doc ? s.doc->changes : 0);
}

void fill_view(SceneEditorView* v) {
    EditorSession& s = screen.session;
    // A renderer without a size yet keeps the camera's last one.
    s.camera.width = renderer.width > 0 ? renderer.width : s.camera.width;
    s.camera.height = renderer.height > 0 ? renderer.height : s.camera.height;
    // This comparison has to come before v->revision is overwritten below, or a change would never
    // be noticed here and the selection could keep items the level has lost.
    if (v->revision != revision()) editor_prune_selection(&s);
    v->level = &s.doc->level;
    v->revision = revision();
    v->center = FixedVec2{fixed_from_double(s.camera.x), fixed_from_double(s.camera.y)};
    // A camera scale of 48 is zoom 1, and 96 is zoom 2.
    v->zoom = float(s.camera.scale / UNIT_PIXELS);
    v->plain = s.wireframe;
}

void prepare_hook(void*, SceneEditorView* view) { fill_view(view); }

// The scene shows the document while the editor is on screen.
void show_in_scene(bool on) {
    if (!screen.view) return;
    SceneEditorView& v = *screen.view;
    if (!on) {
        // Clearing the level and the draw hook is what takes the editor off the scene; a later
        // call with true fills in everything again.
        v.level = nullptr;
        v.draw = nullptr;
        return;
    }
    fill_view(&v);
    v.user = nullptr;
    v.prepare = prepare_hook;
    v.draw = draw_hook;
}

// The menus' window leaves the screen and the keys.
void hide_menus() {
    if (!ui_started()) return;
    ui_post_request(WND_MENU, UI_ANY, UI_REQ_HIDE_WINDOW);
    ui_post_request(WND_NAV, UI_ANY, UI_REQ_SHOW_WINDOW, 0);
    ui_post_request(WND_STATUS, PNL_STATUS, UI_REQ_REFRESH);
}

// Does nothing unless a ride is on, so callers can use it without checking. The scene gets the
// document back only if the editor is still open.
void end_ride() {
    if (!screen.riding) return;
    screen.riding = false;
    screen.practice = false;
    if (screen.ride_path[0]) std::remove(screen.ride_path);
    show_in_scene(screen.open);
}

void hook_show_menu_window(void* user, bool replay_list) {
    // The game asks for its menu when a ride is over. The request is swallowed here and the editor
    // takes the screen instead; outside a ride it goes on to the game's own hook.
    if (screen.riding) {
        end_ride();
        return;
    }
    if (wrapped.show_menu_window) wrapped.show_menu_window(user, replay_list);
}

void hook_set_play_text(void* user, const char* text) {
    // Empty text is not copied, so clearing the play text leaves the status line's last message in
    // place.
    if (screen.riding && text && text[0]) copy_bounded(screen.session.message, text);
    if (wrapped.set_play_text) wrapped.set_play_text(user, text);
}

bool hook_run_finished(void* user, const Replay& run) {
    // Returning before the wrapped hook keeps a practice run from reaching whatever handles
    // finished runs. An ordinary test ride still passes through.
    if (screen.riding && screen.practice) return false;
    return wrapped.run_finished ? wrapped.run_finished(user, run) : false;
}

// Where rides are written: a folder of this process's own under the
// system's temporary folder.
bool ride_file(char (&path)[PATH_SIZE], const char* name) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    dir /= "vurix-ride-" + std::to_string(getpid());
    std::filesystem::create_directories(dir, ec);
    if (ec) return false;
    const std::string full = (dir / (std::string(name) + ".lev")).string();
    // A path that does not fit is refused, not cut, because a cut one would name a different file.
    // The test leaves room for the terminator.
    if (full.size() >= PATH_SIZE) return false;
    copy_bounded(path, full.c_str());
    return true;
}

// The document's level name: its file's, else "untitled".
void level_name(char (&name)[PATH_SIZE]) {
    const EditorDoc& d = *screen.session.doc;
    // A document at "levels/Hill.lev" gives "Hill". A name the level rules do not allow falls back
    // to "untitled", so the ride's file still gets a valid one.
    copy_bounded(name, d.path[0] ? path_file_name(d.path) : "untitled");
    path_cut_extension(name);
    if (!level_name_allowed(name)) copy_bounded(name, "untitled");
}

}  // namespace

void editor_screen_setup(Console* console, EditorDoc* doc, SceneEditorView* view) {
    screen = EditorScreen{};
    screen.console = console;
    screen.view = view;
    screen.session.doc = doc;
    screen.session.picture_size = pack_picture_size;
    screen.session.picture.distance = 600;
    ui_set_editor_hooks({editor_screen_editing, editor_screen_pointer});
}

void editor_screen_teardown() {
    // The ride and the view are ended while the record still holds the ride's path and the view
    // pointer; resetting it first would lose both.
    end_ride();
    show_in_scene(false);
    screen = EditorScreen{};
}

EditorScreen* editor_screen() { return &screen; }

void editor_screen_show(bool frame) {
    if (!screen.session.doc) return;
    end_ride();
    screen.open = true;
    EditorSession& s = screen.session;
    s.camera.width = renderer.width > 0 ? renderer.width : s.camera.width;
    s.camera.height = renderer.height > 0 ? renderer.height : s.camera.height;
    // Without frame the camera, the selection and a half-drawn polygon stay as they were. With it
    // they start afresh, and setting the same tool again lets the session reset what belongs to
    // it.
    if (frame) {
        editor_frame_level(&s);
        s.selection.clear();
        s.drawing.clear();
        editor_set_tool(&s, s.tool);
    }
    // The raised count no longer matches the one the faults were checked at, so they are computed
    // again.
    ++s.revision;
    hide_menus();
    show_in_scene(true);
    log_info("Level editor on screen: %s", s.doc->path[0] ? s.doc->path : "a new level");
}

void editor_screen_hide() {
    end_ride();
    screen.open = false;
    // The navigator comes back when it is on.
    if (ui_started() && screen.console && screen.console->cvars.nav) ui_post_request(WND_NAV, UI_ANY, UI_REQ_SHOW_WINDOW, 1);
    screen.session.drag = DRAG_NONE;
    // Comes after end_ride, which puts the document back in the scene when a ride was on because
    // open was still true then.
    show_in_scene(false);
}

bool editor_screen_editing() { return screen.open && !screen.riding; }

const std::vector<LevelFault>& editor_screen_faults() {
    // faults_revision starts at UINT64_MAX, so the first call with a document computes the list.
    // After that it is reused until the session's or the document's count moves.
    if (screen.session.doc && screen.faults_revision != revision()) {
        screen.faults = level_faults(screen.session.doc->level, FAULTS_SHOWN);
        screen.faults_revision = revision();
    }
    return screen.faults;
}

bool editor_screen_pointer(int kind, int value, int x, int y) {
    if (!editor_screen_editing()) return false;
    EditorSession& s = screen.session;
    s.camera.width = renderer.width;
    s.camera.height = renderer.height;
    const int modifiers = screen.console ? keymaps_modifiers(&screen.console->keymaps) : 0;
    switch (kind) {
    case APP_EVENT_MOUSE_MOVE: editor_pointer_move(&s, x, y); break;
    case APP_EVENT_MOUSE_DOWN:
        // The bars and the palette are buttons.
        if (value == EDITOR_LEFT && editor_draw_click(&screen, x, y)) break;
        editor_pointer_down(&s, value, modifiers, x, y);
        break;
    case APP_EVENT_MOUSE_UP: editor_pointer_up(&s, value, x, y); break;
    case APP_EVENT_MOUSE_WHEEL:
        if (!editor_draw_wheel(&screen, value, x, y)) editor_wheel(&s, value);
        break;
    default: return false;
    }
    // The view is refilled after the event, so the scene has the new camera and level at once.
    show_in_scene(true);
    return true;
}

bool editor_screen_ride(bool from_pointer) {
    EditorSession& s = screen.session;
    if (!screen.open || screen.riding || !s.doc) return false;
    const std::vector<LevelFault>& faults = editor_screen_faults();
    if (!faults.empty()) {
        std::snprintf(s.message, sizeof s.message, "cannot ride: %s", faults[0].message);
        return false;
    }
    char name[PATH_SIZE];
    level_name(name);
    if (!ride_file(screen.ride_path, name)) {
        copy_bounded(s.message, "cannot ride: no temporary folder to write the level to");
        return false;
    }
    LevelFile& level = s.doc->level;
    // A practice rides a copy whose start is at the pointer.
    uint64_t start = level_object_count(level);
    FixedVec2 kept{};
    for (uint64_t i = 0; i < level_object_count(level); ++i) {
        if (level_object(level, i)->type == OBJECT_START) start = i;
    }
    // The start is moved in the document itself for the length of the write. It is put back before
    // the result is looked at, so a failed write leaves it in place too.
    if (from_pointer && start < level_object_count(level)) {
        kept = level_object(level, start)->pos;
        level_object(level, start)->pos = s.pointer;
    }
    if (level_validate(&level) > 0) {}  // the rules hold: this only numbers the start and apples
    const char* reason = nullptr;
    const ErrorCode written = level_write_file(screen.ride_path, level, 14, &reason);
    if (from_pointer && start < level_object_count(level)) level_object(level, start)->pos = kept;
    (void)level_validate(&level);
    if (written > 0) {
        std::snprintf(s.message, sizeof s.message, "cannot ride: %s", reason ? reason : "the level was not written");
        return false;
    }
    // Set before the game loads the level, because end_ride undoes nothing unless riding is set,
    // and a failed load relies on it.
    screen.riding = true;
    screen.practice = from_pointer;
    show_in_scene(false);
    Game* game = screen.console ? screen.console->game : nullptr;
    if (!game || game_load_level_path(game, screen.ride_path, false) > 0) {
        end_ride();
        copy_bounded(s.message, "cannot ride: the game did not load the level");
        return false;
    }
    // Written last, so play text that arrives through hook_set_play_text during the load does not
    // replace it.
    copy_bounded(s.message, from_pointer ? "practice from the pointer: escape comes back" : "test ride: escape comes back");
    return true;
}

void editor_screen_wrap_game_hooks(GameHooks* hooks) {
    // The hooks are saved before they are replaced. Call this once for a set of hooks: a second
    // call would save the editor's own, and they would then call themselves without end.
    wrapped = *hooks;
    hooks->show_menu_window = hook_show_menu_window;
    hooks->set_play_text = hook_set_play_text;
    hooks->run_finished = hook_run_finished;
}

bool editor_screen_hold_quit() {
    const EditorSession& s = screen.session;
    // A ride counts as well, since open stays set during it.
    if (!s.doc || !screen.open || !editor_changed(*s.doc)) return false;
    static const ChoiceOption options[] = {
        {"Save and quit", "editwrite exit"},
        {"Quit without saving", "editquit discard;exit"},
        {"Keep editing", nullptr},
    };
    ask_choice("Save the level before quitting?", options, 3, 0);
    return true;
}
