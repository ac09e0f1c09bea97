/*
 * Gives the console the level editor's commands, which work on the one session held by the editor
 * screen. Commands get it through session, or through open_session when they apply only while the
 * editor is on screen. Dialogs give no answer back to the calling function: they are handed a
 * command line that runs one of these commands again with the answer. The `then` argument of
 * editwrite and editsaveas carries a follow-up command through such a round, and save_to runs it
 * after a successful save. Where the document's functions return an ErrorCode, a value above 0
 * means failure.
 */
#include "ui/editor_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/files.h"
#include "base/ui_queue.h"
#include "base/strings.h"
#include "console/config.h"
#include "console/csys.h"
#include "editor/editor_rules.h"
#include "render/pack.h"
#include "sim/game.h"
#include "sim/level_names.h"
#include "ui/dialogs.h"
#include "ui/editor_screen.h"
#include "ui/panel_ids.h"

namespace {

// Title characters a prompt accepts: printable ones but the quote, which
// would end the command's argument.
constexpr char TITLE_CHARACTERS[] =
    " !#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Without a document the session cannot be used: the error is reported here, so callers just
// return on null. The pointer leads into the editor screen and is not the caller's to free.
EditorSession* session(Csys* cs) {
    EditorScreen* s = editor_screen();
    if (!s->session.doc) {
        cs->error("the editor is not available");
        return nullptr;
    }
    return &s->session;
}

// The session while the editor is on screen; commands of the view and the
// selection do nothing otherwise.
EditorSession* open_session(Csys* cs) {
    EditorSession* s = session(cs);
    if (s && !editor_screen()->open) {
        cs->error("the editor is not open (edit opens it)");
        return nullptr;
    }
    return s;
}

void tell(Csys* cs, const EditorSession& s) {
    if (s.message[0]) cs->print("%s", s.message);
}

void say(EditorSession* s, const char* text) { copy_bounded(s->message, text); }

// A level name or path to the file it means: a name goes into the external
// levels' folder, with ".lev".
bool level_path(Csys* cs, const char* arg, char (&path)[PATH_SIZE]) {
    // A slash or the ending makes arg a path, used as typed; "first" alone becomes lev/first.lev
    // when no settings give another folder. "sub/first" is refused, because a path has to bring
    // its own ending.
    if (std::strchr(arg, '/') || has_suffix_nocase(arg, ".lev")) {
        copy_bounded(path, arg);
        // Tested on the copy, so a path too long for the buffer, which loses its ending there, is
        // refused too.
        if (!has_suffix_nocase(path, ".lev")) {
            cs->error("not a level file: \"%s\"", arg);
            return false;
        }
        return true;
    }
    if (!level_name_allowed(arg)) {
        cs->error("Invalid level name: \"%s\"", arg);
        return false;
    }
    const Game* game = console_of(cs)->game;
    const char* dir = game && game->settings ? game->settings->level_dirs.extdir : "lev";
    const int n = std::snprintf(path, sizeof path, "%s/%s.lev", dir, arg);
    // snprintf returns the length it needed; a length that reaches the buffer's size means the
    // path was cut and is not used.
    return n > 0 && n < int(sizeof path);
}

bool exists(const char* path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

void refresh_level_list() { ui_post_request(WND_MENU, PNL_EXTERNAL, UI_REQ_REFRESH); }

void cmd_edit(Csys* cs, int argc, const char* const* argv) {
    EditorSession* s = session(cs);
    if (!s) return;
    EditorDoc* doc = s->doc;
    if (argc > 2) {
        cs->error("usage: edit [level]");
        return;
    }
    // Tells whether the document holds a level at all. Until it does, neither its path nor its
    // changes are looked at.
    const bool have_level = doc->level.polygons.ready();
    if (argc == 1) {
        if (!have_level && editor_new(doc) > 0) {
            cs->error("edit: memory");
            return;
        }
        editor_screen_show(!have_level || !editor_screen()->open);
        return;
    }
    char path[PATH_SIZE];
    if (!level_path(cs, argv[1], path)) return;
    // The same path again only shows the level: reading the file anew would drop changes made
    // since. Paths are compared as text, so two spellings of one file count as different.
    if (have_level && std::strcmp(doc->path, path) == 0) {
        editor_screen_show(false);
        return;
    }
    // Opening or making another level replaces the document, so changes have to be saved or
    // dropped first.
    if (have_level && editor_changed(*doc)) {
        cs->error("the edited level has changes: save it (editwrite) or drop them (editquit discard) first");
        editor_screen_show(false);
        return;
    }
    if (exists(path)) {
        if (editor_open(doc, path) > 0) return;  // the document said why
        say(s, "opened");
    } else {
        // The path is filled in after editor_new, and editwrite then saves there without asking
        // for a name.
        if (editor_new(doc) > 0) return;
        // A new level that will be saved under the name given.
        copy_bounded(doc->path, path);
        say(s, "a new level: ctrl+s saves it");
    }
    editor_screen_show(true);
}

void cmd_editquit(Csys* cs, int argc, const char* const* argv) {
    EditorSession* s = session(cs);
    if (!s || !editor_screen()->open) return;
    const bool discard = argc > 1 && std::strcmp(argv[1], "discard") == 0;
    // Save runs editwrite with editquit as its follow-up: after a good save this command runs
    // again, finds no changes and leaves. A failed save runs no follow-up, so the editor stays
    // open with the changes.
    if (!discard && editor_changed(*s->doc)) {
        static const ChoiceOption options[] = {
            {"Save", "editwrite editquit"},
            {"Don't save", "editquit discard"},
            {"Keep editing", nullptr},
        };
        ask_choice("Save the level first?", options, 3, 0);
        return;
    }
    editor_screen_hide();
    // Without discard there are no changes here and the document stays loaded, so a later edit
    // returns to it.
    if (discard) editor_close(s->doc);
    csys_execute(cs, "focus main", true, CSYS_SOURCE_NORMAL);
}

void cmd_edittool(Csys* cs, int argc, const char* const* argv) {
    EditorSession* s = open_session(cs);
    if (!s) return;
    const EditorTool tool = argc == 2 ? editor_tool_from_name(argv[1]) : TOOL_COUNT;
    if (tool == TOOL_COUNT) {
        cs->error("usage: edittool select|polygon|apple|flower|killer|start|picture");
        return;
    }
    editor_set_tool(s, tool);
}

void cmd_editgrid(Csys* cs, int argc, const char* const* argv) {
    EditorSession* s = open_session(cs);
    if (!s) return;
    if (argc == 2) {
        const double step = std::atof(argv[1]);
        // Written as a negation so that NaN is refused too. atof gives 0 for text that is no
        // number, which falls below the range.
        if (!(step >= 0.05 && step <= 100)) {
            cs->error("the grid step goes from 0.05 to 100 units");
            return;
        }
        s->grid_step = step;
        s->grid = true;
    } else {
        s->grid = !s->grid;
    }
    std::snprintf(s->message, sizeof s->message, s->grid ? "grid of %.2f units: positions snap to it" : "grid off",
                  s->grid_step);
}

void cmd_editplain(Csys* cs, int, const char* const*) {
    EditorSession* s = open_session(cs);
    if (!s) return;
    s->wireframe = !s->wireframe;
    say(s, s->wireframe ? "plain view: outlines only" : "the level as in play");
}

void cmd_editzoom(Csys* cs, int argc, const char* const* argv) {
    EditorSession* s = open_session(cs);
    if (!s) return;
    const bool in = argc == 2 && std::strcmp(argv[1], "in") == 0;
    if (argc != 2 || (!in && std::strcmp(argv[1], "out") != 0)) {
        cs->error("usage: editzoom in|out");
        return;
    }
    // At the pointer when it is over the level, else at the centre.
    const double x = s->pointer_in ? s->pointer_sx : s->camera.width / 2.0;
    const double y = s->pointer_in ? s->pointer_sy : s->camera.height / 2.0;
    // The factors cancel out: 1.25 times 0.8 is 1, so a step out undoes a step in.
    editor_zoom_at(&s->camera, in ? 1.25 : 0.8, x, y);
}

void cmd_editpan(Csys* cs, int argc, const char* const* argv) {
    EditorSession* s = open_session(cs);
    if (!s) return;
    if (argc != 3) {
        cs->error("usage: editpan dx dy (in tenths of the screen)");
        return;
    }
    editor_pan_pixels(&s->camera, -std::atof(argv[1]) * s->camera.width / 10, std::atof(argv[2]) * s->camera.height / 10);
    // The pointer stays where it is on the screen but now lies over another point of the level, so
    // its level position is worked out and snapped again.
    s->pointer = editor_snap(*s, editor_to_world(s->camera, s->pointer_sx, s->pointer_sy));
}

void cmd_editframe(Csys* cs, int, const char* const*) {
    if (EditorSession* s = open_session(cs)) editor_frame_level(s);
}

// The actions of the selection and the drawing.
void cmd_action(Csys* cs, int, const char* const* argv) {
    // Every command that kCommands gives to cmd_action needs its name here; argv[0] picks the
    // function, and a name not found does nothing.
    static const struct {
        const char* name;
        void (*action)(EditorSession*);
    } actions[] = {
        {"editfinish", editor_finish_polygon}, {"editcancel", editor_cancel}, {"editdelete", editor_delete_selection},
        {"editselectall", editor_select_all},   {"editgrass", editor_toggle_grass}, {"editreverse", editor_reverse},
        {"editcopy", editor_copy},               {"editpaste", editor_paste},
    };
    EditorSession* s = open_session(cs);
    if (!s) return;
    for (const auto& a : actions) {
        if (std::strcmp(a.name, argv[0]) == 0) a.action(s);
    }
}

// Escape: the drawing, then the selection, then the editor itself.
void cmd_editback(Csys* cs, int, const char* const*) {
    EditorSession* s = open_session(cs);
    if (!s) return;
    // One step for each press: editor_cancel handles the drawing or the selection, and only with
    // both empty does editquit run, which may still ask about changes.
    if (!s->drawing.empty() || !s->selection.empty()) {
        editor_cancel(s);
        return;
    }
    csys_execute(cs, "editquit", true, CSYS_SOURCE_NORMAL);
}

void cmd_editgravity(Csys* cs, int argc, const char* const* argv) {
    static constexpr const char* NAMES[] = {"none", "up", "down", "left", "right"};
    EditorSession* s = open_session(cs);
    if (!s) return;
    int gravity = -1;
    for (int i = 0; argc == 2 && i < 5; ++i) {
        if (std::strcmp(argv[1], NAMES[i]) == 0) gravity = i;
    }
    // From right, number 4, the next is 5 % 5 = 0, none.
    if (argc == 1) gravity = (s->apple_gravity + 1) % 5;  // the key steps through them
    if (gravity < 0) {
        cs->error("usage: editgravity [none|up|down|left|right]");
        return;
    }
    editor_set_apple(s, uint8_t(gravity), s->apple_animation);
}

void cmd_editanim(Csys* cs, int argc, const char* const* argv) {
    EditorSession* s = open_session(cs);
    if (!s) return;
    // Animations are stored from 0 to 8 and typed as 1 to 9. Stored 8 steps to (8 + 1) % 9 + 1 =
    // 1, which is stored as 0.
    int n = argc == 2 ? std::atoi(argv[1]) : (s->apple_animation + 1) % 9 + 1;
    if (n < 1 || n > 9) {
        cs->error("usage: editanim [1-9]");
        return;
    }
    editor_set_apple(s, s->apple_gravity, uint8_t(n - 1));
}

void cmd_editpicture(Csys* cs, int argc, const char* const* argv) {
    EditorSession* s = session(cs);
    if (!s) return;
    if (argc < 2 || argc > 4) {
        cs->error("usage: editpicture name [distance [none|ground|sky]]");
        return;
    }
    const PictureEntry* entry = nullptr;
    // The loop does not stop at a match, so the last entry of that name counts. Without an active
    // pack, entry stays null and the error below answers.
    for (int32_t i = 0; pack_state.active_pack && i < pack_state.active_pack->count; ++i) {
        if (std::strcmp(pack_state.active_pack->entries[i].name, argv[1]) == 0) entry = &pack_state.active_pack->entries[i];
    }
    if (!entry || entry->kind == PICTURE_KIND_NONE) {
        cs->error("no picture, texture or mask \"%s\" in the pack", argv[1]);
        return;
    }
    LevelPicture& p = s->picture;
    // A picture replaces the whole choice. A texture or mask fills only its own half and keeps the
    // other, so the pair is chosen with two commands, in either order.
    if (entry->kind == PICTURE_KIND_PICTURE) {
        p = LevelPicture{};
        copy_bounded(p.name, entry->name);
    } else {
        p.name[0] = '\0';
        copy_bounded(entry->kind == PICTURE_KIND_TEXTURE ? p.texture : p.mask, entry->name);
    }
    // The pack's own distance and clipping hold unless given; a pack distance of 0 or less becomes
    // 500.
    int32_t distance = entry->distance > 0 ? entry->distance : 500;
    int32_t clipping = entry->clipping;
    if (argc >= 3) distance = std::atoi(argv[2]);
    if (argc == 4) {
        clipping = std::strcmp(argv[3], "ground") == 0 ? CLIP_GROUND : std::strcmp(argv[3], "sky") == 0 ? CLIP_SKY : CLIP_NONE;
    }
    if (distance < 1 || distance > 999) {
        cs->error("a picture's distance goes from 1 to 999");
        return;
    }
    p.distance = distance;
    p.clipping = clipping;
    editor_set_tool(s, TOOL_PICTURE);
    if (p.name[0]) {
        std::snprintf(s->message, sizeof s->message, "picture %s, distance %d: click to place it", p.name, int(distance));
    } else if (p.texture[0] && p.mask[0]) {
        std::snprintf(s->message, sizeof s->message, "texture %s through mask %s: click to place it", p.texture, p.mask);
    } else {
        std::snprintf(s->message, sizeof s->message, "a texture needs a mask too: choose %s", p.texture[0] ? "a mask" : "a texture");
    }
}

void cmd_editride(Csys* cs, int argc, const char* const* argv) {
    if (!open_session(cs)) return;
    const bool pointer = argc > 1 && std::strcmp(argv[1], "pointer") == 0;
    if (!editor_screen_ride(pointer)) tell(cs, editor_screen()->session);
}

// Saves to path; after it, `then` runs (a command, or "").
void save_to(Csys* cs, EditorSession* s, const char* path, const char* then) {
    // The levels' folder of a fresh install may not be there yet.
    char folder[PATH_SIZE];
    copy_bounded(folder, path);
    // "lev/first.lev" leaves "lev". A bare file name has no folder to make, and for "/first.lev"
    // the slash is the root itself.
    if (char* slash = std::strrchr(folder, '/'); slash && slash != folder) {
        *slash = '\0';
        (void)make_directory(folder);  // there already, or the save below says why
    }
    const ErrorCode e = editor_save(s->doc, path);
    ++s->revision;
    // A level that breaks the rules gets its own message with the number of faults, and returns
    // before the follow-up command, as does a failed write.
    if (e == ERR_INVALID) {
        const size_t n = level_faults(s->doc->level, 64).size();
        std::snprintf(s->message, sizeof s->message, "not saved: the level breaks %zu rule%s, it stays a draft here", n,
                      n == 1 ? "" : "s");
        return;
    }
    if (e > 0) {
        say(s, "not saved: see the console");
        return;
    }
    std::snprintf(s->message, sizeof s->message, "saved %s", path);
    cs->print("saved \"%s\"", path);
    refresh_level_list();
    // Comes last, since it may be editquit, which needs the save done to find no changes.
    if (then[0]) csys_execute(cs, then, true, CSYS_SOURCE_NORMAL);
}

void ask_name(const char* then) {
    char command[96];
    // The doubled percent sign leaves a "%s" for the prompt to fill in. With editquit as then, the
    // template is editsaveas "%s" editquit, so the follow-up survives the question.
    std::snprintf(command, sizeof command, "editsaveas \"%%s\"%s%s", then[0] ? " " : "", then);
    ask_text("Save the level as:", "", command, LEVEL_NAME_SIZE - 1,
             LEVEL_NAME_CHARACTERS);
}

// editwrite [then]: saves to the level's file, asking a name for a new one.
void cmd_editwrite(Csys* cs, int argc, const char* const* argv) {
    EditorSession* s = session(cs);
    if (!s) return;
    const char* then = argc > 1 ? argv[1] : "";
    if (!s->doc->path[0]) {
        ask_name(then);
        return;
    }
    save_to(cs, s, s->doc->path, then);
}

// editsaveas [name [force] [then]]: a file there already is replaced only
// after asking.
void cmd_editsaveas(Csys* cs, int argc, const char* const* argv) {
    EditorSession* s = session(cs);
    if (!s) return;
    if (argc == 1) {
        ask_name("");
        return;
    }
    char path[PATH_SIZE];
    if (!level_path(cs, argv[1], path)) return;
    int next = 2;
    // force and then are both optional: next moves past force only when it is there, so argv[2]
    // can also be the follow-up.
    const bool force = argc > next && std::strcmp(argv[next], "force") == 0;
    if (force) ++next;
    const char* then = argc > next ? argv[next] : "";
    // Saving over the level's own file asks nothing.
    if (!force && exists(path) && std::strcmp(path, s->doc->path) != 0) {
        char question[PATH_SIZE + 64];
        std::snprintf(question, sizeof question, "%s exists already. Replace it?", path_file_name(path));
        char replace[256];
        // Repeats this command with force, so the second run skips the question and still has its
        // follow-up. For the name first it is editsaveas "first" force.
        std::snprintf(replace, sizeof replace, "editsaveas \"%s\" force%s%s", argv[1], then[0] ? " " : "", then);
        const ChoiceOption options[] = {{"Replace it", replace}, {"Cancel", nullptr}};
        // Option 1, Cancel, is selected, so a plain Return replaces nothing.
        ask_choice(question, options, 2, 1);
        return;
    }
    save_to(cs, s, path, then);
}

void cmd_editprop(Csys* cs, int argc, const char* const* argv) {
    EditorSession* s = session(cs);
    if (!s) return;
    if (argc != 2) {
        cs->error("usage: %s text", argv[0]);
        return;
    }
    LevelProperties p = level_properties(s->doc->level);
    // Serves four commands. edittitle is the default; the other names point field and both sizes
    // elsewhere. size is that of the array, longest the number of characters accepted.
    char* field = p.title;
    size_t size = sizeof p.title, longest = EDIT_TITLE_MAX;
    if (std::strcmp(argv[0], "editlgr") == 0) field = p.lgr_name, size = sizeof p.lgr_name, longest = EDIT_LGR_NAME_MAX;
    if (std::strcmp(argv[0], "editground") == 0) field = p.ground_name, size = sizeof p.ground_name, longest = EDIT_TEXTURE_NAME_MAX;
    if (std::strcmp(argv[0], "editsky") == 0) field = p.sky_name, size = sizeof p.sky_name, longest = EDIT_TEXTURE_NAME_MAX;
    if (std::strlen(argv[1]) > longest) {
        cs->error("at most %zu characters", longest);
        return;
    }
    // Clears the rest of the array too, so no bytes of a longer old name stay behind a shorter
    // one.
    std::memset(field, 0, size);
    copy_bounded(field, argv[1], size);
    if (editor_apply(s->doc, edit_set_properties(p)) > 0) {
        cs->error("%s: not allowed here", argv[0]);
        return;
    }
    // Skips the letters "edit", so edittitle is reported as title.
    std::snprintf(s->message, sizeof s->message, "%s set to \"%s\"", argv[0] + 4, argv[1]);
}

// The level's properties, one prompt after the other.
void cmd_editprops(Csys* cs, int, const char* const*) {
    EditorSession* s = session(cs);
    if (!s) return;
    ask_text("Level title:", s->doc->level.title, "edittitle \"%s\"", int(EDIT_TITLE_MAX), TITLE_CHARACTERS);
}

// The names matter beyond the console: cmd_action and cmd_editprop choose what to do from argv[0],
// so a renamed row needs the same change there.
constexpr CsysCommandRow kCommands[] = {
    {"edit", cmd_edit, 0, "[level]", "opens the level editor: on the level being edited, a level file or name, or a new level"},
    {"editquit", cmd_editquit, 0, "[discard]", "leaves the level editor (asks first when there are changes)"},
    {"edittool", cmd_edittool, 0, "tool", "picks the editor's tool: select, polygon, apple, flower, killer, start or picture"},
    {"editgrid", cmd_editgrid, 0, "[step]", "switches the editor's grid and snapping, or sets its step in units"},
    {"editplain", cmd_editplain, 0, "", "switches the editor between the level as in play and outlines only"},
    {"editzoom", cmd_editzoom, CMD_REPEAT, "in|out", "zooms the editor's view at the pointer"},
    {"editpan", cmd_editpan, CMD_REPEAT, "dx dy", "moves the editor's view by tenths of the screen"},
    {"editframe", cmd_editframe, 0, "", "fits the whole level in the editor's view"},
    {"editfinish", cmd_action, 0, "", "closes the polygon being drawn"},
    {"editcancel", cmd_action, 0, "", "drops the polygon being drawn, else the selection"},
    {"editback", cmd_editback, 0, "", "drops the drawing or the selection, else leaves the editor"},
    {"editdelete", cmd_action, CMD_REPEAT, "", "deletes the selection (or the last vertex drawn)"},
    {"editselectall", cmd_action, 0, "", "selects everything in the level"},
    {"editgrass", cmd_action, 0, "", "makes the selected polygons grass, or ground again"},
    {"editreverse", cmd_action, 0, "", "reverses the order of the selected polygons' vertices"},
    {"editcopy", cmd_action, 0, "", "copies the selected polygons, objects and pictures"},
    {"editpaste", cmd_action, 0, "", "pastes what was copied at the pointer"},
    {"editgravity", cmd_editgravity, 0, "[none|up|down|left|right]", "sets the gravity of new and selected apples"},
    {"editanim", cmd_editanim, 0, "[1-9]", "sets the animation of new and selected apples"},
    {"editpicture", cmd_editpicture, 0, "name [distance [clipping]]", "chooses the picture, texture or mask the picture tool places"},
    {"editride", cmd_editride, 0, "[pointer]", "rides the edited level from its start, or from the pointer as practice"},
    {"editwrite", cmd_editwrite, 0, "[then]", "saves the edited level to its file (asks a name for a new one)"},
    {"editsaveas", cmd_editsaveas, 0, "[name [force] [then]]", "saves the edited level under another name"},
    {"edittitle", cmd_editprop, 0, "text", "sets the edited level's title"},
    {"editlgr", cmd_editprop, 0, "name", "sets the edited level's graphics pack"},
    {"editground", cmd_editprop, 0, "name", "sets the edited level's ground texture"},
    {"editsky", cmd_editprop, 0, "name", "sets the edited level's sky texture"},
    {"editprops", cmd_editprops, 0, "", "asks the edited level's title"},
};

}  // namespace

ErrorCode editor_register_screen_commands(Csys* cs) { return csys_add_commands(cs, kCommands); }
