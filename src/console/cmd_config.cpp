// exec, exit, tm_exit, resimport, resextract, autoexec and autosave.
#include <cstdlib>

#include "base/app_state.h"
#include "base/resources.h"
#include "console/cmd_config.h"
#include "console/cmd_core.h"
#include "console/cmd_keys.h"
#include "console/config.h"

namespace {

// Clears the running flag and returns, so the command and its caller still finish normally. The
// disconnect hook may be unset.
void quit_program(Console* console) {
    app_run.running = false;
    const ConsoleHooks& hooks = console->hooks;
    if (hooks.disconnect) hooks.disconnect(hooks.user);
}

}  // namespace

void cmd_exec(Csys* cs, int argc, const char* const* argv) {
    if (argc != 2) {
        cs->error("usage: exec file");
        return;
    }
    // Hands the current quiet state on to the commands in the file.
    console_exec(console_of(cs), argv[1], cs->quiet);
}

void cmd_exit(Csys* cs, int, const char* const*) { quit_program(console_of(cs)); }

// Does nothing, and says nothing, outside test mode.
void cmd_tm_exit(Csys* cs, int, const char* const*) {
    if (app_test_mode()) quit_program(console_of(cs));
}

// Both report their own outcome on the console channels.
void cmd_resimport(Csys*, int, const char* const*) { resimport(); }
void cmd_resextract(Csys*, int, const char* const*) { resextract(); }

void cmd_autoexec(Csys* cs, int argc, const char* const* argv) {
    // Quiet unless told otherwise: no argument or "1" is quiet, "0" is not. Text that is no number
    // also parses as 0 and so is not quiet.
    bool quiet = argc < 2 || std::strtol(argv[1], nullptr, 10) != 0;
    console_autoexec(console_of(cs), quiet);
}

void cmd_autosave(Csys* cs, int, const char* const*) { console_autosave(console_of(cs)); }

ErrorCode console_register_headless_commands(Csys* cs) {
    // Pairs a name with its handler; there is no flags column because every row is added with
    // flags 0.
    struct Row {
        const char* name;
        CsysHandler handler;
    };
    static const Row rows[] = {
        {"echo", cmd_echo},
        {"exec", cmd_exec},
        {"bind", cmd_bind},
        {"unbind", cmd_unbind},
        {"unbindall", cmd_unbindall},
        {"defaultbinds", cmd_defaultbinds},
        {"exit", cmd_exit},
        {"tm_exit", cmd_tm_exit},
        {"resimport", cmd_resimport},
        {"resextract", cmd_resextract},
        {"autoexec", cmd_autoexec},
        {"autosave", cmd_autosave},
    };
    // Rows are added from top to bottom, so moving one changes the registration order.
    for (const Row& row : rows) TRY(csys_add_command(cs, row.name, row.handler, 0));
    return ERR_OK;
}
