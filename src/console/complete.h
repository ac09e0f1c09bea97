// Tab in the console: completes the word at the end of a typed line. The
// first word of a command is a command, cvar or alias name (a "+" or "-" in
// front stays); a later word is completed only when the command's row says
// what its leading arguments name (csys.h, CsysArgKind): a level, replay,
// pack or config file, or a cvar or other name. Names matching with the
// letter case as typed win; when none does, the case is ignored. One
// candidate replaces the word and a space follows; several extend it to
// their longest common beginning. A name that the tokeniser would split (a
// space, ";", a quote or a backslash in it) is written in double quotes,
// with a backslash before each quote and backslash, and a word begun with a
// quote stays quoted; the closing quote is added only once the name is
// complete.
#pragma once
#include <string>
#include <vector>

#include "console/csys.h"

// Where the candidates come from.
struct CompleteSource {
    void* user = nullptr;
    // Appends every name of a kind (CSYS_ARG_LEVEL ... CSYS_ARG_NAME), files
    // without their extension; the order does not matter.
    void (*names)(void* user, int kind, std::vector<std::string>* out) = nullptr;
    // The kind of argument `index` (1: the first after the name) of the
    // command `command`, CSYS_ARG_NONE when it is not completed.
    int (*arg_kind)(void* user, const char* command, int index) = nullptr;
};

struct Completion {
    std::string line;                     // the line after the Tab (unchanged when nothing fits)
    std::vector<std::string> candidates;  // every name that fits, in case-insensitive order
};

Completion console_complete(const char* line, const CompleteSource& source);

// The candidates as console lines of at most `width` characters, names two
// spaces apart; at most `max_lines` lines, the last then saying how many
// more there are.
std::vector<std::string> completion_lines(const std::vector<std::string>& candidates, size_t width,
                                          size_t max_lines);

// The interpreter's side: its argument kinds from the command table, and
// its command, cvar and alias names (CSYS_ARG_NAME) or cvar names
// (CSYS_ARG_CVAR). Other kinds add nothing.
int csys_arg_kind(const Csys* cs, const char* command, int index);
void csys_list_names(const Csys* cs, int kind, std::vector<std::string>* out);
