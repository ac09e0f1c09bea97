// exec, exit, tm_exit, resimport, resextract, autoexec and autosave.
#include <cstdlib>

#include "base/app_state.h"
#include "base/resources.h"
#include "console/cmd_config.h"
#include "console/cmd_core.h"
#include "console/cmd_keys.h"
#include "console/config.h"

namespace {

// Shared by exit and tm_exit. The hold_quit hook is asked first; when it returns true the quit is
// dropped whole, so the console keeps running, exit_requested stays as it was and disconnect is
// not called. Both hooks are optional and tested for null before use.
void quit_program(Console* console) {
    const ConsoleHooks& hooks = console->hooks;
    if (hooks.hold_quit && hooks.hold_quit(hooks.user)) return;
    console_stop_running(console);
    // An `exit` in the start-up config runs before the main loop is set
    // going; start-up reads this to end the program after the config.
    if (console->app) console->app->run.exit_requested = true;
    // Comes after the running state is cleared and the exit is recorded, so a disconnect hook that
    // looks at either already sees the program ending.
    if (hooks.disconnect) hooks.disconnect(console->online);
}

}  // namespace

void cmd_exec(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2) {
        cs->error("usage: exec file");
        return;
    }
    // The caller's quiet state is handed on, so an exec met during a quiet run asks for a quiet
    // run too.
    console_exec(console_of(cs), argv[1], cs->quiet);
}

void cmd_exit(Csys* cs, int, const char* const*) { quit_program(console_of(cs)); }

void cmd_tm_exit(Csys* cs, int, const char* const*) {
    // Outside test mode the command does nothing and prints no message.
    if (console_test_mode(console_of(cs))) quit_program(console_of(cs));
}

// Both report their own outcome on the console channels.
void cmd_resimport(Csys*, int, const char* const*) { resimport(); }
void cmd_resextract(Csys*, int, const char* const*) { resextract(); }

void cmd_autoexec(Csys* cs, int argc, const char* const* argv) {
    // Quiet is the default when no argument is given. strtol yields 0 for text that does not start
    // with a number, so "autoexec 0" and "autoexec no" both run with messages, while "autoexec 1"
    // is quiet.
    bool quiet = argc < 2 || std::strtol(argv[1], nullptr, 10) != 0;
    console_autoexec(console_of(cs), quiet);
}

void cmd_autosave(Csys* cs, int, const char* const*) { console_autosave(console_of(cs)); }

ErrorCode console_register_headless_commands(Csys* cs) {
    static constexpr CsysCommandRow rows[] = {
        {"echo", cmd_echo, 0, "string", "prints the string in the console"},
        {"exec", cmd_exec, 0, "file", "runs the commands of cfg/FILE.cfg", CSYS_ARG_CONFIG},
        {"bind", cmd_bind, 0, "[maps] key cmd", "binds a key to a command in key maps (p play, r replay, f free camera, u menus; p when left out)"},
        {"unbind", cmd_unbind, 0, "[maps] key", "removes a key's binding from key maps (p when left out)"},
        {"unbindall", cmd_unbindall, 0, "", "removes every key binding"},
        {"defaultbinds", cmd_defaultbinds, 0, "[y]", "puts back the default key bindings (asks first)"},
        {"exit", cmd_exit, 0, "", "quits the game"},
        {"tm_exit", cmd_tm_exit, 0, "", "quits, in test mode only"},
        {"resimport", cmd_resimport, 0, "", "builds vurix.res from the files in res/"},
        {"resextract", cmd_resextract, 0, "", "writes every file of vurix.res to res/"},
        {"autoexec", cmd_autoexec, 0, "[quiet]", "runs the startup configuration cfg/autoexec.cfg again"},
        {"autosave", cmd_autosave, 0, "", "writes the settings and bindings to autosave.cfg now"},
    };
    return csys_add_commands(cs, rows);
}
