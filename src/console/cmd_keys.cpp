// bind, unbind, unbindall and defaultbinds: the console side of the key maps.
#include <cstdio>
#include <cstring>

#include "console/cmd_keys.h"
#include "console/config.h"

namespace {

// Rows are replayed from first to last as bind commands, so each must pass the checks in cmd_bind:
// every letter of ids has to be a map of CONSOLE_KEYMAP_IDS and may stand there once. One row
// fills several maps, as "prf" does three. A command may hold ";" because default_bind_line puts
// it in quotes, but nothing there escapes a quote or backslash, so a row must not contain either.
constexpr DefaultBind kDefaultBinds[] = {
    {"prf", "t", "toggle timer"},
    {"prf", "v", "toggle nav"},
    {"prf", "return", "play"},
    {"prf", "escape", "reset"},
    {"p", "space", "+turn"},
    {"prfue", "grave", "focuscon"},
    {"prf", "shift+f1", "inc hidden 1 3"},
    {"prf", "ctrl+f1", "inc pubrecs 1 3"},
    {"prf", "f1", "toggle showothers"},
    {"prf", "shift+f2", "spyprev"},
    {"prf", "f2", "spynext"},
    {"prf", "f3", "togqueue"},
    {"prf", "shift+f4", "spybattle"},
    {"prf", "f4", "battle"},
    {"prf", "shift+f5", "togbtimes"},
    {"prf", "ctrl+f5", "togptimes"},
    {"prf", "f5", "togplayers"},
    {"prf", "f6", "togbatimes"},
    {"prf", "f7", "togftimes"},
    {"prf", "f8", "focusnet"},
    {"prf", "f9", "focuschat"},
    {"prf", "f11", "dlwinrec"},
    {"prf", "shift+f12", "disconnect"},
    {"prf", "f12", "connect"},
    {"p", "right", "+right"},
    {"p", "left", "+left"},
    {"p", "down", "+brake"},
    {"p", "up", "+throttle"},
    {"r", "space", "+pause"},
    {"r", "right", "+fast16"},
    {"r", "left", "+rewind;+fast8"},
    {"r", "down", "+slow4"},
    {"r", "up", "+fast64"},
    {"f", "right", "+spyright"},
    {"f", "left", "+spyleft"},
    {"f", "down", "+spydown"},
    {"f", "up", "+spyup"},
    {"u", "ctrl+c", "copy"},
    {"u", "ctrl+v", "paste"},
    {"u", "ctrl+x", "cut"},
    {"u", "shift+return", "returnalt"},
    {"u", "return", "return"},
    {"u", "escape", "cancel"},
    {"u", "backspace", "backspace"},
    {"u", "tab", "complete"},
    {"u", "f5", "refresh"},
    {"u", "pageup", "pageup"},
    {"u", "delete", "delete"},
    {"u", "insert", "listghost"},
    {"u", "pagedown", "pagedn"},
    {"u", "right", "tabnext"},
    {"u", "left", "tabprev"},
    {"u", "shift+down", "scrolldn"},
    {"u", "down", "selectdn"},
    {"u", "shift+up", "scrollup"},
    {"u", "up", "selectup"},
    // The level editor.
    {"e", "s", "edittool select"},
    {"e", "p", "edittool polygon"},
    {"e", "a", "edittool apple"},
    {"e", "f", "edittool flower"},
    {"e", "k", "edittool killer"},
    {"e", "b", "edittool start"},
    {"e", "i", "edittool picture"},
    {"e", "return", "editfinish"},
    {"e", "escape", "editback"},
    {"e", "delete", "editdelete"},
    {"e", "ctrl+a", "editselectall"},
    {"e", "ctrl+c", "editcopy"},
    {"e", "ctrl+v", "editpaste"},
    {"e", "h", "editgrass"},
    {"e", "r", "editreverse"},
    {"e", "y", "editgravity"},
    {"e", "n", "editanim"},
    {"e", "ctrl+z", "editundo"},
    {"e", "ctrl+y", "editredo"},
    {"e", "g", "editgrid"},
    {"e", "w", "editplain"},
    {"e", "home", "editframe"},
    {"e", "equals", "editzoom in"},
    {"e", "minus", "editzoom out"},
    {"e", "up", "editpan 0 1"},
    {"e", "down", "editpan 0 -1"},
    {"e", "left", "editpan -1 0"},
    {"e", "right", "editpan 1 0"},
    {"e", "t", "editride"},
    {"e", "shift+t", "editride pointer"},
    {"e", "ctrl+s", "editwrite"},
    {"e", "ctrl+shift+s", "editsaveas"},
    {"e", "f2", "editprops"},
    {"e", "ctrl+q", "editquit"},
    {"e", "backspace", "editdelete"},
    {"e", "ctrl+shift+z", "editredo"},
    {"e", "kp_plus", "editzoom in"},
    {"e", "kp_minus", "editzoom out"},
    // A game controller: the triggers, shoulders and A ride beside the
    // arrows and space; Start ends a run (the play menu), Back restarts.
    {"p", "pad_rt", "+throttle"},
    {"p", "pad_lt", "+brake"},
    {"p", "pad_lb", "+left"},
    {"p", "pad_rb", "+right"},
    {"p", "pad_a", "+turn"},
    {"prf", "pad_start", "reset"},
    {"prf", "pad_back", "play"},
    {"r", "pad_rt", "+fast16"},
    {"r", "pad_lt", "+rewind;+fast8"},
    {"f", "pad_up", "+spyup"},
    {"f", "pad_down", "+spydown"},
    {"f", "pad_left", "+spyleft"},
    {"f", "pad_right", "+spyright"},
    // In the menus the D-pad and the left stick move, A accepts, B goes back.
    {"u", "pad_up", "selectup"},
    {"u", "pad_down", "selectdn"},
    {"u", "pad_lsup", "selectup"},
    {"u", "pad_lsdown", "selectdn"},
    {"u", "pad_left", "tabprev"},
    {"u", "pad_right", "tabnext"},
    {"u", "pad_lb", "pageup"},
    {"u", "pad_rb", "pagedn"},
    {"u", "pad_a", "return"},
    {"u", "pad_x", "returnalt"},
    {"u", "pad_b", "cancel"},
    {"u", "pad_start", "cancel"},
};
constexpr int kDefaultBindCount = int(sizeof kDefaultBinds / sizeof kDefaultBinds[0]);

// The controls list lives in panel 6 of window 2.
constexpr int CONTROLS_WINDOW = 2;
constexpr int CONTROLS_PANEL = 6;

// Checks a map id string before anything changes: every id names a map and
// appears once. Reports the first offending id.
bool check_ids(Csys* cs, const KeyMaps* maps, const char* ids) {
    // An empty string passes this loop untouched, which is why both callers refuse empty ids
    // themselves.
    for (const char* p = ids; *p; ++p) {
        if (!keymaps_has_map(maps, *p)) {
            cs->error("invalid keymap id: '%c'", *p);
            return false;
        }
        // Searches just the characters before p. In "prp" the last p is at offset 2, so "pr" is
        // searched and the repeat is found; the first character searches zero bytes and can't
        // match.
        if (std::memchr(ids, *p, size_t(p - ids))) {
            cs->error("duplicate keymap id: '%c'", *p);
            return false;
        }
    }
    return true;
}

}  // namespace

int default_bind_count() { return kDefaultBindCount; }
// The index isn't checked: it must lie from 0 to default_bind_count() - 1. The reference points
// into the constant table, so it stays valid for the whole run.
const DefaultBind& default_bind(int index) { return kDefaultBinds[index]; }

void default_bind_line(char* buffer, size_t size, int index) {
    const DefaultBind& row = kDefaultBinds[index];
    // The widths are minimums: "p" is padded to four columns, while the five letters of "prfue"
    // are written in full and push the rest one column right. A line too long for the buffer is
    // cut by snprintf, losing its closing quote.
    std::snprintf(buffer, size, "bind %-4s %-19s \"%s\"", row.ids, row.key, row.command);
}

// Goes through the interpreter, so the defaults are bound by the same code as typed lines. An
// error returned midway leaves the old bindings gone and only the earlier rows bound.
ErrorCode console_default_binds(Console* console) {
    TRY(csys_execute(&console->csys, "unbindall", true, CSYS_SOURCE_NORMAL));
    for (int i = 0; i < kDefaultBindCount; ++i) {
        // With ids of up to four letters and a key of up to 19, the fixed part takes 32
        // characters, which leaves 95 for the command before the terminator.
        char line[128];
        default_bind_line(line, sizeof line, i);
        TRY(csys_execute(&console->csys, line, true, CSYS_SOURCE_NORMAL));
    }
    return ERR_OK;
}

// Checks everything that can be refused before touching a map: argument count, command length,
// key, then ids. Only after that does it bind map by map.
void cmd_bind(Csys* cs, int argc, const char* const* argv) {
    if (argc != 3 && argc != 4) {
        cs->error("usage: bind [map ids] key cmd");
        return;
    }
    Console* console = console_of(cs);
    const char* ids = argc == 4 ? argv[1] : "p";
    // Key and command are counted from the end because the ids are optional: "bind x play" has
    // argc 3 and takes map "p", "bind rf x play" has argc 4 and takes its maps from argv[1].
    const char* key = argv[argc - 2];
    const char* text = argv[argc - 1];
    // The size includes the terminator, so the longest accepted text is one character shorter, the
    // figure the message gives.
    if (std::strlen(text) >= size_t(KEY_BINDING_TEXT_SIZE)) {
        cs->error("max command length exceeded (%u)", unsigned(KEY_BINDING_TEXT_SIZE - 1));
        return;
    }
    int scancode = 0, modifiers = 0;
    if (!key_combo_parse(key, &scancode, &modifiers)) {
        cs->error("failed to parse key \"%s\"", key);
        return;
    }
    // Reached by an explicit empty argument, as in bind "" x play.
    if (!*ids) {
        cs->error("usage: bind [map ids] key cmd");
        return;
    }
    // All ids are checked before the first bind, so a wrong letter at the end can't leave the
    // earlier maps changed.
    if (!check_ids(cs, &console->keymaps, ids)) return;
    char bound[KEYMAPS_MAX + 1];
    int bound_count = 0;
    for (const char* p = ids; *p; ++p) {
        // A map that refuses the binding is reported and the loop goes on, so the other maps still
        // get it.
        if (keymaps_bind(&console->keymaps, *p, scancode, modifiers, text) > 0) {
            cs->error("failed to bind key \"%s\" to mode \"%c\"", key, *p);
        } else {
            // Collects the maps that took the binding for the message below. No id repeats after
            // check_ids, so there is at most one entry for each map.
            bound[bound_count++] = *p;
        }
    }
    bound[bound_count] = 0;
    if (!cs->quiet) {
        // Escaping can at worst put a backslash before every character, so twice the text size
        // also has room for the terminator.
        char escaped[2 * KEY_BINDING_TEXT_SIZE];
        csys_escape_quotes(escaped, text, sizeof escaped);
        cs->print("[%-4s] %s = \"%s\"", bound, key, escaped);
    }
}

// Takes its arguments as cmd_bind does: the key is last, and without ids only map "p" is changed.
void cmd_unbind(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2 && argc != 3) {
        cs->error("usage: unbind [map ids] key");
        return;
    }
    Console* console = console_of(cs);
    const char* ids = argc == 3 ? argv[1] : "p";
    const char* key = argv[argc - 1];
    int scancode = 0, modifiers = 0;
    if (!key_combo_parse(key, &scancode, &modifiers)) {
        cs->error("failed to parse key \"%s\"", key);
        return;
    }
    if (!*ids) {
        cs->error("usage: unbind [map ids] key");
        return;
    }
    if (!check_ids(cs, &console->keymaps, ids)) return;
    for (const char* p = ids; *p; ++p) {
        // A failure in one map doesn't stop the removal from the rest.
        if (keymaps_unbind(&console->keymaps, *p, scancode, modifiers) > 0) {
            cs->error("failed to unbind key \"%s\" from mode \"%c\"", key, *p);
        }
    }
}

void cmd_unbindall(Csys* cs, int, const char* const*) { keymaps_unbind_all(&console_of(cs)->keymaps); }

// Works in two passes: without an argument it only asks, and the Yes option runs "defaultbinds y",
// which comes back here with argc 2 and does the reset.
void cmd_defaultbinds(Csys* cs, int argc, const char* const* argv) {
    if (argc != 1 && argc != 2) {
        cs->error("usage: defaultbinds [y]");
        return;
    }
    Console* console = console_of(cs);
    const ConsoleHooks& hooks = console->hooks;
    if (argc == 1) {
        // Static, so the array handed to the hook is still valid after this function returns.
        static const ChoiceOption options[] = {{"Yes", "defaultbinds y"}, {"No", nullptr}};
        // The last two arguments are the option count and the initial option; index 1 is "No", so
        // accepting the dialog unchanged keeps the bindings. With no hook installed nothing is
        // reset.
        if (hooks.ask_choice) hooks.ask_choice(hooks.user, "Reset all keybinds?", options, 2, 1);
        return;
    }
    // Only the first letter counts: "yes" resets as well, while "n" or an empty argument does
    // nothing.
    if (argv[1][0] != 'y') return;
    console_default_binds(console);
    // Has to follow the reset, so that the controls list is refreshed from the new bindings.
    if (hooks.post_refresh) hooks.post_refresh(hooks.user, CONTROLS_WINDOW, CONTROLS_PANEL);
}
