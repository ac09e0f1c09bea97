// Console start-up and shut-down, configuration files and autosave.cfg.
#include "console/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/app_state.h"
#include "base/atomic_file.h"
#include "base/console_out.h"
#include "base/files.h"
#include "base/resources.h"
#include "base/stream.h"
#include "base/strings.h"
#include "console/cmd_core.h"
#include "console/cvar.h"
#include "times/personal_best.h"

namespace {

// A binding fires through the interpreter: quietly, with the key event's
// state as the source, so a release turns "+cmd" into "-cmd".
void run_binding(void* user, const char* text, int state) {
    // The pointer is the console that console_create passed to keymaps_init along with this
    // function.
    Console* console = static_cast<Console*>(user);
    csys_execute(&console->csys, text, true, state);
}

// One quoted value and the end of its line.
ErrorCode write_quoted(Stream* stream, const char* text) {
    TRY(csys_write_quoted(stream, text));
    return stream_write(stream, "\n", 1);
}

// Writes one "name value" line for each cvar flagged CVAR_SAVED, in table order. The name is
// padded to 29 columns, so values start in the same column as the alias texts of write_aliases.
ErrorCode write_cvars(const Csys* cs, Stream* stream) {
    for (uint64_t i = 0; i < cs->cvars.size(); ++i) {
        const Cvar* cvar = &cs->cvars[i];
        if (!(cvar->flags & CVAR_SAVED)) continue;
        // A string goes out in quotes so that blanks or ";" in it are read back as one value; the
        // other types are written bare, as cvar_format spells them.
        if (cvar->type == CVAR_STRING) {
            TRY(stream_printf(stream, nullptr, "%-29s ", cvar->name));
            TRY(write_quoted(stream, static_cast<const char*>(cvar->value)));
        } else {
            char value[64];
            cvar_format(cvar, value, sizeof value);
            TRY(stream_printf(stream, nullptr, "%-29s %s\n", cvar->name, value));
        }
    }
    return ERR_OK;
}

ErrorCode write_aliases(const Csys* cs, Stream* stream) {
    for (uint64_t i = 0; i < cs->aliases.size(); ++i) {
        const CsysAlias* alias = &cs->aliases[i];
        // A hold alias has a press text and a release text and becomes up to two lines, "+name"
        // and "-name". An empty half is left out, so with both empty nothing is written. The sign
        // takes one column, hence the padding of 18 where the other kinds use 19.
        if (alias->flags & ALIAS_HOLD) {
            if (alias->text[0]) {
                TRY(stream_printf(stream, nullptr, "alias     +%-18s ", alias->name));
                TRY(write_quoted(stream, alias->text));
            }
            if (alias->minus_text[0]) {
                TRY(stream_printf(stream, nullptr, "alias     -%-18s ", alias->name));
                TRY(write_quoted(stream, alias->minus_text));
            }
        } else if (alias->flags & ALIAS_REPEAT) {
            // Needs its own command word: written as a plain alias, it would lose its repeat flag
            // when the file is run.
            TRY(stream_printf(stream, nullptr, "aliasrep  %-19s ", alias->name));
            TRY(write_quoted(stream, alias->text));
        } else {
            TRY(stream_printf(stream, nullptr, "alias     %-19s ", alias->name));
            TRY(write_quoted(stream, alias->text));
        }
    }
    return ERR_OK;
}

void create_directory(const char* path) {
    if (path && *path) make_directory(path);  // an existing one is fine, failures are ignored
}

}  // namespace

void console_ask_text(Csys* cs, const char* prompt, const char* default_text, const char* command_template,
                      int max_length, const char* accepted, bool secret) {
    const ConsoleHooks& hooks = console_of(cs)->hooks;
    if (hooks.ask_text) hooks.ask_text(hooks.user, prompt, default_text, command_template, max_length, accepted, secret);
}

// Returns the cvar's own storage and not a copy, so the text can change when the cvar is set. A
// cvar that isn't a string gives "" too.
const char* console_cvar_text(const Csys* cs, const char* name) {
    const Cvar* cvar = csys_find_cvar(cs, name);
    if (!cvar || cvar->type != CVAR_STRING) return "";
    return static_cast<const char*>(cvar->value);
}

bool console_test_mode(const Console* console) { return console->app && app_test_mode(console->app->start); }

void console_stop_running(Console* console) {
    if (console->app) console->app->run.running = false;
}

// Resets the whole record, then builds it up in a fixed order. The fields set by the caller are
// saved first and put back after the reset; a new field of that kind must be added to both lists
// or it is wiped here.
ErrorCode console_create(Console* console, ConsoleRegisterFn register_commands) {
    ConsoleHooks hooks = console->hooks;  // set by the caller beforehand, kept
    void* online = console->online;       // likewise
    Game* game = console->game;
    GameSettings* game_settings = console->game_settings;
    AppState* app = console->app;
    FrameClock* clock = console->clock;
    const GameCommandHooks command_hooks = console->command_hooks;
    *console = Console{};
    console->hooks = hooks;
    console->online = online;
    console->game = game;
    console->game_settings = game_settings;
    console->app = app;
    console->clock = clock;
    console->command_hooks = command_hooks;
    // Without an app the default start settings apply.
    const StartSettings start = app ? app->start : StartSettings{};
    console->startup_config = start.startup_config;
    Csys* cs = &console->csys;
    TRY(csys_init_with_core(cs));
    csys_set_print(cs, console_info);
    csys_set_error(cs, console_error);
    // console_of casts this pointer back, so it must be set before any command handler runs.
    csys_set_user(cs, console);
    csys_set_print_style(cs, 0);
    csys_set_disabled_mask(cs, uint16_t(app_disabled_command_mask(start)));
    ErrorCode result = keymaps_init(&console->keymaps, CONSOLE_KEYMAP_IDS, run_binding, console);
    // Only the interpreter exists at this point, and created is still false, so console_destroy
    // would return at once; the interpreter is therefore freed by hand.
    if (result > 0) {
        csys_free(cs);
        return result;
    }
    result = console->app_events.init(8);
    // Codes up to 0 count as success. Each step runs only if the one before it succeeded, so the
    // first error is the one that reaches the check below.
    if (result <= 0) result = cvar_table_register(cs, &console->cvars, console->hooks.cvar_hooks);
    if (result <= 0 && register_commands) result = register_commands(cs);
    // Set before the result is checked, because console_destroy does nothing while it is false and
    // the failure path below relies on it to release everything.
    console->created = true;
    if (result > 0) {
        console_destroy(console);
        return result;
    }
    return ERR_OK;
}

void console_destroy(Console* console) {
    // Makes a second call, or a call after a failed console_create, harmless.
    if (!console->created) return;
    console->app_events.free();
    keymaps_free(&console->keymaps);
    csys_free(&console->csys);
    console->created = false;
}

namespace {

// Earlier versions saved autosave.cfg through "autosave.cfg.XXXXXX".
ErrorCode remove_old_autosave_temporary(void* user, const char* name) {
    const char* directory = static_cast<const char*>(user);
    char path[PATH_SIZE];
    // Removes the file only when the joined path fits the buffer, so a shortened path can't name
    // some other file.
    if (path_join(path, directory, name, nullptr) < PATH_SIZE - 1) (void)remove_file(path);
    return ERR_OK;
}

// A save killed midway leaves its temporary behind; the folders the game
// saves into are cleared of them at every start.
void sweep_temporaries(const Csys* cs) {
    // These folders come from cvars, so the sweep must run after the startup configuration has set
    // them.
    for (const char* name : {"cfgdir", "extdir", "offlinedir", "recdir", "lgrdir"}) {
        atomic_file_sweep(console_cvar_text(cs, name));
    }
    for (const char* directory : {".", CONSOLE_CFG_DIRECTORY, "cache", "res"}) atomic_file_sweep(directory);
    char pb[PATH_SIZE];
    if (path_join(pb, console_cvar_text(cs, "recdir"), PB_REPLAY_FOLDER, nullptr) < PATH_SIZE - 1) atomic_file_sweep(pb);
    char pattern[64];
    // The six question marks match exactly six characters after "autosave.cfg.", so autosave.cfg
    // itself is never matched.
    std::snprintf(pattern, sizeof pattern, "%s.cfg.??????", AUTOSAVE_NAME);
    for (const char* directory : {console_cvar_text(cs, "cfgdir"), CONSOLE_CFG_DIRECTORY}) {
        // The callback gets the folder through its user pointer and only reads it, so casting the
        // const away changes nothing.
        list_directory(directory, pattern, remove_old_autosave_temporary, const_cast<char*>(directory));
    }
}

}  // namespace

// The order matters: default files, default keys, startup configuration, then the folders, whose
// names that configuration may change. Only a failure of console_create is returned; later steps
// that fail don't stop the start.
ErrorCode console_start(Console* console, ConsoleRegisterFn register_commands) {
    TRY(console_create(console, register_commands));
    Csys* cs = &console->csys;
    // The defaults always go to the literal "cfg", whatever cfgdir will say.
    make_directory(CONSOLE_CFG_DIRECTORY);
    // A copy that fails leaves the built-in defaults below in force; the
    // start-up file that is missing then is reported when it is executed.
    if (!file_exists("cfg/autoexec.cfg")) (void)resource_copy_to_file("autoexec.cfg", "cfg/autoexec.cfg");
    // Copied only when absent, so the settings saved by an earlier run are kept.
    if (!file_exists("cfg/autosave.cfg")) (void)resource_copy_to_file("autosave.cfg", "cfg/autosave.cfg");
    // The default keys hold before any configuration runs, so a startup
    // file that does not run autosave.cfg (-a other.cfg) still leaves the
    // game playable; autosave.cfg replaces them with its own.
    console_default_binds(console);
    console_autoexec(console, true);
    // An unset or empty folder name is skipped by create_directory.
    for (const char* name : {"cfgdir", "extdir", "offlinedir", "recdir", "lgrdir"}) {
        create_directory(console_cvar_text(cs, name));
    }
    create_directory("cache");
    sweep_temporaries(cs);
    console->ui_focus = true;
    if (console->hooks.clear_key_capture) console->hooks.clear_key_capture(console->hooks.user);
    if (console->app) console->app->run.window_focused = true;
    return ERR_OK;
}

void console_stop(Console* console) {
    if (!console->created) return;
    // A run with another configuration file or a special start mode must not replace the player's
    // saved settings with its own. A null path also skips the save.
    if (console->startup_config && std::strcmp(console->startup_config, DEFAULT_STARTUP_CONFIG) == 0 &&
        (!console->app || console->app->start.start_mode == START_MODE_NONE)) {
        // Must come before console_destroy, which frees the cvars, aliases and key maps that are
        // written here.
        console_autosave(console);
    }
    console_destroy(console);
}

ErrorCode console_autoexec(Console* console, bool quiet) {
    Csys* cs = &console->csys;
    const char* path = console->startup_config ? console->startup_config : DEFAULT_STARTUP_CONFIG;
    cs->print("executing config file: \"%s\"", path);
    // Whatever went wrong, the caller gets ERR_GENERAL; console_exec instead hands on the code it
    // received.
    if (csys_exec_file(cs, path, quiet) > 0) {
        cs->error("failed to execute \"%s\"", path);
        return ERR_GENERAL;
    }
    return ERR_OK;
}

ErrorCode console_exec(Console* console, const char* name, bool quiet) {
    Csys* cs = &console->csys;
    char path[PATH_SIZE];
    // With cfgdir "cfg" and the name "race" this gives cfg/race.cfg, so the name is passed without
    // its extension.
    path_join(path, console_cvar_text(cs, "cfgdir"), name, ".cfg");
    ErrorCode result = csys_exec_file(cs, path, quiet);
    if (result == ERR_NOT_FOUND)
        cs->error("%s: no such file", path);
    else if (result > 0)
        cs->error("failed to execute %s", path);
    return result;
}

// The output is itself a list of console commands, so running the file restores the state. The
// first write that fails ends it and its code is returned.
ErrorCode console_write_config(Console* console, Stream* stream) {
    const Csys* cs = &console->csys;
    TRY(write_cvars(cs, stream));
    TRY(stream_write(stream, "\n", 1));
    TRY(write_aliases(cs, stream));
    // Clears the keys set at start-up before the saved ones are bound; without it, a default key
    // the player had unbound would return at the next start. The length 11 is the nine letters and
    // two line ends, and must change with the text.
    TRY(stream_write(stream, "\nunbindall\n", 11));
    TRY(keymaps_write(&console->keymaps, stream));
    return stream_write(stream, "\n", 1);
}

ErrorCode console_autosave(Console* console) {
    Csys* cs = &console->csys;
    char path[PATH_SIZE];
    path_join(path, console_cvar_text(cs, "cfgdir"), AUTOSAVE_NAME, ".cfg");
    // Private (0600): the settings may hold the login password.
    AtomicFile file;
    // Any failure to open is reported with its reason but returned as ERR_NOT_FOUND.
    if (atomic_file_open(&file, path, 0600) > 0) {
        cs->error("failed to open file for writing: \"%s\": %s", path, atomic_file_reason(file));
        return ERR_NOT_FOUND;
    }
    // The argument is evaluated first, so the whole text has been written to the stream before
    // atomic_file_finish gets the outcome and ends the save.
    ErrorCode result = atomic_file_finish(&file, console_write_config(console, &file.stream));
    if (result > 0) {
        cs->error("failed to write to file: \"%s\": %s", path, atomic_file_reason(file));
        return result;
    }
    cs->print("written config file: \"%s\"", path);
    return ERR_OK;
}
