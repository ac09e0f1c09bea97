// The command line: vurix [options] [lev/rec path]. Parsing fills the start
// settings and reports every problem on the console error channel (which
// also writes it to standard error). -h/--help ends the program with the
// usage on standard output; an option the program does not have, or one
// without its value, ends it with the usage on standard error (exit 2); a
// start path that is missing or of another type ends it with the reason
// (exit 1). A bad value of a known option lets start-up carry on.
#pragma once
#include <cstdio>

#include "base/app_state.h"

enum CmdlineResult : int {
    CMDLINE_CONTINUE = 0,  // go on starting up
    CMDLINE_EXIT = 1,      // end the program with exit code 0 (-h)
    CMDLINE_BAD_USAGE = 2,     // end with exit code 2: the usage went to usage_error
    CMDLINE_FAILED = 3,    // end with exit code 1: the start path was reported
};

// The process exit code of a result that ends the program.
int cmdline_exit_code(CmdlineResult result);

// The usage text printed by -h and --help, 13 lines each ended by "\n".
extern const char CMDLINE_USAGE[];

using FileExistsFn = bool (*)(const char* path);

// Parses argv[1..argc-1] into *settings (which the caller has set to its
// defaults). The usage text goes to usage_out for -h and to usage_error
// after a wrong option; existence of the start path is asked of
// file_exists, so tests can drive the parser without files.
CmdlineResult cmdline_parse(int argc, char* const* argv, StartSettings* settings,
                            FileExistsFn file_exists, FILE* usage_out, FILE* usage_error);
