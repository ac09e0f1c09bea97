/*
 * Lets console commands work on a level held by the editor: starting, opening and saving it,
 * stepping through its history, adding objects and polygons, and listing broken rules. The
 * handlers share one document pointer, which editor_commands_set_document sets and which is looked
 * up each time a command runs. Typed coordinates are all parsed before an edit is built, and edits
 * go through editor_apply, whose error code is turned into a console message.
 */
#include "console/cmd_editor.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/editor_doc.h"
#include "editor/editor_rules.h"

namespace {

// The document is borrowed: nothing here frees it, so it must outlive its use by the commands or
// be replaced with null first. Null means that no level is being edited.
struct EditorCommandState {
    EditorDoc* doc = nullptr;
};
EditorCommandState state;

// Faults listed by editcheck; the rest are counted.
constexpr size_t LISTED_FAULTS = 20;

// Prints the message itself when there is no document, so a caller that gets null only has to
// stop.
EditorDoc* document(Csys* cs) {
    if (!state.doc) cs->error("no level is being edited");
    return state.doc;
}

// A coordinate in units; false (after a message) for anything else.
bool parse_unit(Csys* cs, const char* text, Fixed* out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // Refuses text with no number at its start, anything left over after it ("1.5x"), and values
    // on or beyond the limits. The range test is written as a negation so that NaN, which fails
    // every comparison, is refused as well.
    if (end == text || *end || !(v > -2097152.0 && v < 2097152.0)) {
        cs->error("not a coordinate: \"%s\"", text);
        return false;
    }
    *out = fixed_from_double(v);
    return true;
}

// Codes of zero or below print nothing, so a successful edit is silent.
void report(Csys* cs, ErrorCode e, const char* what) {
    if (e == ERR_NOT_FOUND) cs->error("%s: no such item", what);
    else if (e == ERR_INVALID) cs->error("%s: not allowed here", what);
    else if (e > 0) cs->error("%s failed", what);
}

void cmd_editnew(Csys* cs, int, const char* const*) {
    if (EditorDoc* doc = document(cs)) report(cs, editor_new(doc), "editnew");
}

void cmd_editopen(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2) {
        cs->error("usage: editopen file");
        return;
    }
    if (EditorDoc* doc = document(cs)) (void)editor_open(doc, argv[1]);  // the document says why
}

void cmd_editsave(Csys* cs, int argc, const char* const* argv) {
    EditorDoc* doc = document(cs);
    if (!doc) return;
    // Without an argument the level goes back to the path the document holds. If that path is
    // empty there is nowhere to save, and the usage line asks for a file.
    const char* path = argc > 1 ? argv[1] : doc->path;
    if (!path[0]) {
        cs->error("usage: editsave file");
        return;
    }
    if (editor_save(doc, path) <= 0) cs->print("saved \"%s\"", path);
}

void cmd_editundo(Csys* cs, int, const char* const*) {
    // The doc test keeps a missing document from being reported twice: document() has already
    // printed its error, and "nothing to undo" must not follow it.
    if (EditorDoc* doc = document(cs); doc && editor_undo(doc) > 0) cs->error("nothing to undo");
}

void cmd_editredo(Csys* cs, int, const char* const*) {
    if (EditorDoc* doc = document(cs); doc && editor_redo(doc) > 0) cs->error("nothing to redo");
}

void cmd_editobject(Csys* cs, int argc, const char* const* argv) {
    static const struct {
        const char* name;
        uint8_t type;
    } kinds[] = {{"flower", OBJECT_FLOWER}, {"apple", OBJECT_APPLE}, {"killer", OBJECT_KILLER}, {"start", OBJECT_START}};
    if (argc != 4) {
        cs->error("usage: editobject flower|apple|killer|start x y");
        return;
    }
    // Zero stands for "no match", which works only while no object type in the table is zero.
    // Names are compared exactly, so "Apple" is unknown.
    uint8_t type = 0;
    for (const auto& k : kinds) {
        if (std::strcmp(argv[1], k.name) == 0) type = k.type;
    }
    if (!type) {
        cs->error("unknown object: \"%s\"", argv[1]);
        return;
    }
    FixedVec2 pos;
    // Stops at the first bad coordinate, so one message appears and the level is left untouched.
    if (!parse_unit(cs, argv[2], &pos.x) || !parse_unit(cs, argv[3], &pos.y)) return;
    if (EditorDoc* doc = document(cs)) report(cs, editor_apply(doc, edit_add_object(type, pos)), "editobject");
}

void cmd_editpolygon(Csys* cs, int argc, const char* const* argv) {
    // The command name counts too, so whole x y pairs make argc odd. The smallest polygon, a
    // triangle, gives 1 + 6 = 7; with 8 a coordinate lacks its partner.
    if (argc < 7 || argc % 2 != 1) {
        cs->error("usage: editpolygon x y x y x y [x y...]");
        return;
    }
    std::vector<FixedVec2> vertices(static_cast<size_t>(argc - 1) / 2);
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Vertex i takes arguments 1 + 2i and 2 + 2i. With argc 7 there are three vertices, and
        // the last (i = 2) reads 5 and 6, the end of the list.
        if (!parse_unit(cs, argv[1 + 2 * i], &vertices[i].x) || !parse_unit(cs, argv[2 + 2 * i], &vertices[i].y))
            return;
    }
    if (EditorDoc* doc = document(cs)) report(cs, editor_apply(doc, edit_add_polygon(0, vertices)), "editpolygon");
}

void cmd_editcheck(Csys* cs, int, const char* const*) {
    EditorDoc* doc = document(cs);
    if (!doc) return;
    // Asks for one fault more than is listed, 21 for a list of 20, so that the extra one shows
    // there are more without being printed itself.
    const std::vector<LevelFault> faults = level_faults(doc->level, LISTED_FAULTS + 1);
    if (faults.empty()) cs->print("the level keeps every rule");
    for (size_t i = 0; i < faults.size() && i < LISTED_FAULTS; ++i) {
        cs->print("%s (at %.2f, %.2f)", faults[i].message, fixed_to_double(faults[i].pos.x),
                  fixed_to_double(faults[i].pos.y));
    }
    if (faults.size() > LISTED_FAULTS) cs->print("...and more");
}

const CsysCommandRow kCommands[] = {
    {"editnew", cmd_editnew, 0, "", "starts a new level in the editor: a frame of ground, a start and a flower"},
    {"editopen", cmd_editopen, 0, "file", "opens a level file in the editor"},
    {"editsave", cmd_editsave, 0, "[file]", "saves the edited level (to its own file when none is given)"},
    {"editundo", cmd_editundo, 0, "", "undoes the editor's last change"},
    {"editredo", cmd_editredo, 0, "", "redoes the editor's last undone change"},
    {"editobject", cmd_editobject, 0, "kind x y", "places a flower, apple, killer or start in the edited level"},
    {"editpolygon", cmd_editpolygon, 0, "x y x y x y...", "adds a ground polygon to the edited level"},
    {"editcheck", cmd_editcheck, 0, "", "lists what keeps the edited level from being saved, and where"},
};

}  // namespace

// Stores the pointer without copying the document. Passing null detaches the commands, which then
// report that no level is being edited.
void editor_commands_set_document(EditorDoc* doc) { state.doc = doc; }

// Needs no document yet, since the handlers fetch it only when they run.
ErrorCode editor_register_commands(Csys* cs) { return csys_add_commands(cs, kCommands); }
