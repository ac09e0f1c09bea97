// vurix-tool console [--exec FILE]: the game's console without a window. The
// interpreter with every cvar, the key maps and the commands that need no
// window (with the game's: levels, replays and held inputs act on a game
// controller that takes its requests after every line but never steps) run
// each input line (standard input, or FILE) as if typed. Unlike
// the other subcommands its standard output is the console itself: every
// line the console shows, one per line, error lines prefixed "error: ".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/app_state.h"
#include "base/console_out.h"
#include "base/files.h"
#include "console/cmd_config.h"
#include "console/cmd_game.h"
#include "console/config.h"
#include "console/settings_bind.h"
#include "sim/game.h"
#include "tool_commands.h"

namespace {

void show_info(void*, const char* text, bool) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
}

void show_error(void*, const char* text, bool) {
    std::fputs("error: ", stdout);
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
}

const ConsoleOutput kStdoutOutput = {nullptr, show_info, show_error};

ErrorCode register_tool_commands(Csys* cs) {
    TRY(settings_bind(cs, console_of(cs)->game_settings));
    TRY(console_register_headless_commands(cs));
    return game_register_commands(cs);
}

// Executes every line of input until its end or until `exit` clears the
// running flag.
void run_lines(Console* console, FILE* input) {
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while (console->app->run.running && (length = getline(&line, &capacity, input)) >= 0) {
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = 0;
        csys_execute(&console->csys, line, false, CSYS_SOURCE_NORMAL);
        // A frame of no time: resets and run starts happen, no step does.
        game_update(console->game, 0.0f);
        std::fflush(stdout);
    }
    std::free(line);
}

}  // namespace

int tool_console(int argc, char** argv) {
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--exec") == 0 && i + 1 < argc && !path) {
            path = argv[++i];
        } else {
            return tool_usage_error("console");
        }
    }
    FILE* input = stdin;
    if (path) {
        // A FIFO would block the open; only regular files are executed.
        if (file_is_special(path)) return tool_fail("console", "cannot open \"%s\": not a regular file", path);
        input = std::fopen(path, "rb");
        if (!input) return tool_fail("console", "cannot open \"%s\"", path);
    }
    console_output_set(&kStdoutOutput);
    // Heap-allocated: the record holds every cvar's variable and the maps.
    Console* console = new Console{};
    static CvarHooks hooks = *cvar_hooks_pending();
    settings_set_cvar_hooks(&hooks);
    console->hooks.cvar_hooks = &hooks;
    GameSettings settings;
    AppState app;  // `exit` clears its running flag
    console->app = &app;
    Game* game = nullptr;
    ErrorCode result = game_init(&game, &settings);
    console->game = game;
    console->game_settings = &settings;
    if (result <= 0) result = console_create(console, register_tool_commands);
    if (result > 0) {
        game_destroy(game);
        delete console;
        if (input != stdin) std::fclose(input);
        return tool_fail("console", "console start-up failed (%d)", result);
    }
    app.run.running = true;
    run_lines(console, input);
    app.run.running = false;
    console_destroy(console);
    game_destroy(game);
    delete console;
    if (input != stdin) std::fclose(input);
    std::fflush(stdout);
    return TOOL_OK;
}
