// The key-binding commands: bind, unbind, unbindall, defaultbinds.
#pragma once
#include <cstddef>
#include "console/csys.h"

void cmd_bind(Csys* cs, int argc, const char* const* argv);
void cmd_unbind(Csys* cs, int argc, const char* const* argv);
void cmd_unbindall(Csys* cs, int argc, const char* const* argv);
void cmd_defaultbinds(Csys* cs, int argc, const char* const* argv);

// The default key set, in the order "defaultbinds y" binds it after
// "unbindall".
struct DefaultBind {
    const char* ids;
    const char* key;
    const char* command;
};
int default_bind_count();
const DefaultBind& default_bind(int index);
// The row as the console line that makes it, in the layout of autosave.cfg:
// bind, the ids padded to 4, the key padded to 19, the command in quotes.
void default_bind_line(char* buffer, size_t size, int index);
