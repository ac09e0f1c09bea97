// help and find read the one-line descriptions that every command and cvar
// row carries.
#pragma once
#include "console/csys.h"

// help: every command, one line each. help NAME: a command's usage and what
// it does; a setting's type, range, default, current value and description;
// an alias's text.
void cmd_help(Csys* cs, int argc, const char* const* argv);
// find TEXT: the commands, settings and aliases whose name or description
// holds TEXT (case ignored).
void cmd_find(Csys* cs, int argc, const char* const* argv);
