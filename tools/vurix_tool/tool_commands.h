// vurix-tool subcommands. Each one lives in its own file cmd_<name>.cpp and
// defines `int tool_<name>(int argc, char** argv)`; adding a subcommand is
// that file plus one line in VURIX_TOOL_COMMANDS below.
//
// Every subcommand follows the same contract, so scripts can rely on it:
//   - success: exactly one JSON object on standard output (json.h), exit 0;
//   - failure: the program's own message on standard error, exit 1;
//   - bad usage: a message and the usage line on standard error, exit 2.
// argv[0] is the subcommand's name; argv[1..argc-1] are its own arguments.
// Console messages of the modules a subcommand calls go to standard error.
#pragma once

// X(name, usage): usage is one line, "name arguments  what it does".
#define VURIX_TOOL_COMMANDS(X) \
    X(version, "version  the program's name and version") \
    X(console, "console [--exec FILE]  run console lines from standard input or FILE; prints the console's lines") \
    X(level, "level FILE.lev  load a level file as the game does; prints its content and collision data") \
    X(sim, "sim FILE.lev INPUTS [--options N] [--every N]  drive a bike over a level from raw inputs (keys, seed per step); prints the end state and dstates every N steps") \
    X(record, "record FILE.lev INPUTS OUT.rec [--kuski N]  record a run from raw inputs (keys, seed per step) as play mode does; prints frames, end state, result, bytes") \
    X(replay, "replay [FILE.lev] FILE.rec  play a replay until it stops; prints its header and the final state") \
    X(times, "times [LEVEL] [--store FILE] [--add FILE.rec [--rider NAME]]  the local store of finished runs: every level's kept times, or one level's; --add stores a finished replay as the game does")

#define VURIX_TOOL_DECLARE(name, usage) int tool_##name(int argc, char** argv);
VURIX_TOOL_COMMANDS(VURIX_TOOL_DECLARE)
#undef VURIX_TOOL_DECLARE

enum : int { TOOL_OK = 0, TOOL_FAILED = 1, TOOL_USAGE = 2 };

struct ToolCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

// The table of every subcommand, in the order of VURIX_TOOL_COMMANDS.
const ToolCommand* tool_commands(int* count_out);
const ToolCommand* tool_find_command(const char* name);

// Prints "usage: vurix-tool <usage line of name>" on standard error and
// returns TOOL_USAGE, so a subcommand can `return tool_usage_error("level");`.
int tool_usage_error(const char* name);
// Prints "vurix-tool <command>: <message>" on standard error and returns
// TOOL_FAILED, for failures the modules did not already report.
int tool_fail(const char* command, const char* format, ...) __attribute__((format(printf, 2, 3)));
