// The interpreter's own commands (alias and cvar commands, registered by
// csys_init_with_core) and `echo`, which the command table registers first.
#pragma once
#include "console/csys.h"

// Registers alias, aliasrep, unalias, unaliasall, default, toggle, inc, dec,
// incs, decs, help and find, in that order.
[[nodiscard]] ErrorCode cmd_core_register(Csys* cs);

// An interpreter with its own commands: csys_init, then cmd_core_register;
// on a failure nothing is left to free.
[[nodiscard]] ErrorCode csys_init_with_core(Csys* cs);

void cmd_echo(Csys* cs, int argc, const char* const* argv);
