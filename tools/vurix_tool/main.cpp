// vurix-tool: the headless companion program. It runs the game's own modules
// (levels, replays, simulation, console) without a window, so scripts and
// tests can inspect files and runs. Subcommands are listed in tool_commands.h.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/console_out.h"
#include "sim/internal_levels.h"
#include "tool_commands.h"

namespace {

#define VURIX_TOOL_ROW(name, usage) {#name, usage, tool_##name},
const ToolCommand kCommands[] = {VURIX_TOOL_COMMANDS(VURIX_TOOL_ROW)};
#undef VURIX_TOOL_ROW
constexpr int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);

void print_usage(FILE* out) {
    std::fprintf(out, "usage: vurix-tool <command> [arguments]\n\ncommands\n");
    for (const ToolCommand& c : kCommands) std::fprintf(out, "  %s\n", c.usage);
}

// Standard output carries only the JSON result, so every console message of
// the modules goes to standard error.
void to_stderr(void*, const char* text, bool) {
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
}
const ConsoleOutput kStderrOutput = {nullptr, to_stderr, to_stderr};

}  // namespace

const ToolCommand* tool_commands(int* count_out) {
    *count_out = kCommandCount;
    return kCommands;
}

const ToolCommand* tool_find_command(const char* name) {
    for (const ToolCommand& c : kCommands) {
        if (std::strcmp(c.name, name) == 0) return &c;
    }
    return nullptr;
}

int tool_usage_error(const char* name) {
    const ToolCommand* c = tool_find_command(name);
    std::fprintf(stderr, "usage: vurix-tool %s\n", c ? c->usage : name);
    return TOOL_USAGE;
}

int tool_fail(const char* command, const char* format, ...) {
    std::fprintf(stderr, "vurix-tool %s: ", command);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return TOOL_FAILED;
}

int main(int argc, char** argv) {
    // The identities of the levels this build ships, generated from their files.
    internal_level_identities_set(internal_level_table_builtin());
    if (argc < 2) {
        print_usage(stderr);
        return TOOL_USAGE;
    }
    if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        print_usage(stdout);
        return TOOL_OK;
    }
    const ToolCommand* command = tool_find_command(argv[1]);
    if (!command) {
        std::fprintf(stderr, "vurix-tool: unknown command \"%s\" (vurix-tool --help lists them)\n",
                     argv[1]);
        return TOOL_USAGE;
    }
    console_output_set(&kStderrOutput);
    int result = command->run(argc - 1, argv + 1);
    console_output_set(nullptr);
    std::fflush(stderr);
    return result;
}
