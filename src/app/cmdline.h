// The command line: vurix [options] [lev/rec path]. Parsing fills the start
// settings and reports every problem on the console error channel (which
// also writes it to standard error); only -h/--help and a bad start path end
// the program, everything else lets start-up carry on.
#pragma once
#include <cstdio>

#include "base/app_state.h"

enum CmdlineResult : int {
    CMDLINE_CONTINUE = 0,  // go on starting up
    CMDLINE_EXIT = 1,      // end the program with exit code 0
};

// The usage text printed by -h and --help, 13 lines each ended by "\n".
extern const char CMDLINE_USAGE[];

using FileExistsFn = bool (*)(const char* path);

// Parses argv[1..argc-1] into *settings (which the caller has set to its
// defaults). The usage text goes to usage_out; existence of the start path
// is asked of file_exists, so tests can drive the parser without files.
CmdlineResult cmdline_parse(int argc, char* const* argv, StartSettings* settings,
                            FileExistsFn file_exists, FILE* usage_out);
