// The commands of the console module itself: exec, exit, tm_exit,
// resimport, resextract, autoexec, autosave.
#pragma once
#include "console/csys.h"

void cmd_exec(Csys* cs, int argc, const char* const* argv);
void cmd_exit(Csys* cs, int argc, const char* const* argv);
void cmd_tm_exit(Csys* cs, int argc, const char* const* argv);
void cmd_resimport(Csys* cs, int argc, const char* const* argv);
void cmd_resextract(Csys* cs, int argc, const char* const* argv);
void cmd_autoexec(Csys* cs, int argc, const char* const* argv);
void cmd_autosave(Csys* cs, int argc, const char* const* argv);

// Registers echo, then exec through autosave (with bind, unbind, unbindall
// and defaultbinds between them), in the command table's order: the commands
// of the command set that work without a window.
[[nodiscard]] ErrorCode console_register_headless_commands(Csys* cs);
