// Configuration files as the console runs them: the input is up to three
// files (a.cfg, b.cfg, c.cfg, split at the first two zero bytes) in the
// console's cfgdir, and `exec a` runs the first through the line splitter and
// the interpreter with the program's headless and game commands, so files
// can exec each other, define aliases that fan out and set every cvar; the
// nesting and per-line limits must end all of it. The three files are served
// from the input itself after the first (a.cfg, read from the disk through
// the file reader as the program reads it): exec chains nest up to 63 deep
// and run hundreds of times a line, and opening, sizing and reading a real
// file each time was most of the work. Other names (files commands wrote)
// come from the disk as in the program. Everything runs in a scratch folder (commands may write
// files); every input starts from the console as built.
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/app_state.h"
#include "base/console_out.h"
#include "base/files.h"
#include "console/cmd_config.h"
#include "console/cmd_game.h"
#include "console/config.h"
#include "console/cvar_table.h"
#include "console/settings_bind.h"
#include "sim/game.h"

namespace {

void discard_line(void*, const char*, bool) {}
void discard_print(const char*, ...) {}
void no_command(Csys*, int, const char* const*) {}
const ConsoleOutput kQuiet = {nullptr, discard_line, discard_line};

ErrorCode register_commands(Csys* cs) {
    TRY(console_register_headless_commands(cs));
    return game_register_commands(cs);
}

struct Setup {
    Console* console = new Console{};
    AppState app;
    CvarValues defaults;
    char scratch[64] = {};
    int home = -1;
    Setup() {
        // In memory where there is such a folder: saves sync to disk, which
        // would make every input that writes a file take milliseconds.
        std::snprintf(scratch, sizeof scratch, "%s/vurix_fuzz_config_XXXXXX",
                      access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        if (!mkdtemp(scratch)) std::abort();
        home = open(".", O_RDONLY | O_DIRECTORY);
        if (home < 0 || chdir(scratch) != 0) std::abort();
        console_output_set(&kQuiet);
        static CvarHooks hooks = *cvar_hooks_pending();
        settings_set_cvar_hooks(&hooks);
        console->hooks.cvar_hooks = &hooks;
        static GameSettings settings;
        if (game_init(&console->game, &settings) > 0) std::abort();
        console->game_settings = &settings;
        console->app = &app;
        if (console_create(console, register_commands) > 0) std::abort();
        defaults = console->cvars;
        // Nothing is shown: formatting lines nobody reads would be most of the work.
        csys_set_print(&console->csys, discard_print);
        csys_set_error(&console->csys, discard_print);
        // The searches of help and find read no input of ours and cost more
        // than the rest of a file together; they do nothing here.
        for (const char* name : {"find", "help"}) {
            if (CsysCommand* c = csys_find_command(&console->csys, name)) c->handler = no_command;
        }
        // The limit's code is the same at any size; a small one keeps runs quick.
        console->csys.line_budget = 500;
        if (fchdir(home) != 0) std::abort();
    }
    ~Setup() { std::filesystem::remove_all(scratch); }
    // What an input may change: aliases, cvars, the interpreter's flags.
    void reset() {
        Csys& cs = console->csys;
        csys_remove_all_aliases(&cs);
        console->cvars = defaults;
        cs.echo = false;
        cs.quiet = false;
        cs.depth = 0;
        cs.unwinding = false;
        app.run.running = true;
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void write_file(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// The input's three files, by the path exec builds from cfgdir "cfg".
struct InputFiles {
    const char* paths[3] = {"cfg/a.cfg", "cfg/b.cfg", "cfg/c.cfg"};
    const uint8_t* bytes[3] = {};
    size_t sizes[3] = {};
    bool from_disk = true;  // the first read: the file reader as the program runs it
};

ErrorCode read_lines(void* user, const char* path, TextLines* lines) {
    InputFiles& files = *static_cast<InputFiles*>(user);
    if (files.from_disk) {
        files.from_disk = false;
        return csys_read_file_lines(path, lines);
    }
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(path, files.paths[i]) == 0) return textlines_parse(lines, files.bytes[i], files.sizes[i]);
    return csys_read_file_lines(path, lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& s = setup();
    if (chdir(s.scratch) != 0) std::abort();
    s.reset();
    // cfgdir is "cfg" by default: files commands write go there, relative to
    // the scratch folder.
    mkdir("cfg", 0700);
    InputFiles files;
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        size_t end = at;
        while (end < size && (i == 2 || data[end] != 0)) ++end;
        files.bytes[i] = data + at;
        files.sizes[i] = end - at;
        at = end < size ? end + 1 : size;
    }
    // a.cfg, which `exec a` reads first, is on the disk too.
    write_file(files.paths[0], files.bytes[0], files.sizes[0]);
    s.console->csys.files = {read_lines, &files};
    (void)console_exec(s.console, "a", true);
    s.console->csys.files = {};
    if (fchdir(s.home) != 0) std::abort();
    return 0;
}
