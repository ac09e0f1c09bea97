// Runs arbitrary console text through an interpreter with the program's
// cvars, the alias and cvar commands, echo and a few hold commands. Each
// input line is one csys_execute; the first byte picks the source and quiet
// flag, so key releases and repeats are covered too. Registering the cvars
// costs far more than running a few lines, so the interpreter is built once
// and put back to its starting state before every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cmd_core.h"
#include "console/csys.h"
#include "console/cvar_table.h"

namespace {

void discard(const char*, ...) {}
void hold(Csys*, int, const char* const*) {}
void plain(Csys*, int, const char* const*) {}

// The interpreter as built, with the cvars' variables at their defaults.
struct Console {
    Csys cs;
    CvarValues values;
    CvarValues defaults;
    Console() {
        if (csys_init_with_core(&cs) > 0) std::abort();
        csys_set_print(&cs, discard);
        csys_set_error(&cs, discard);
        if (csys_add_command(&cs, "echo", cmd_echo, 0) > 0 || csys_add_command(&cs, "left", hold, CMD_HOLD) > 0 ||
            csys_add_command(&cs, "right", hold, CMD_HOLD) > 0 ||
            csys_add_command(&cs, "selectdn", plain, CMD_REPEAT) > 0 ||
            csys_add_command(&cs, "lev", plain, CMD_UI) > 0 || cvar_table_register(&cs, &values, nullptr) > 0)
            std::abort();
        defaults = values;
    }
    ~Console() { csys_free(&cs); }
    // What an input may change: aliases, cvar values, hold counts and the
    // interpreter's flags. The tables themselves stay as registered.
    Csys& reset() {
        csys_remove_all_aliases(&cs);
        values = defaults;
        for (uint64_t i = 0; i < cs.commands.size(); ++i) cs.commands[i].hold_count = 0;
        const Csys blank{};
        cs.echo = blank.echo;
        cs.quiet = blank.quiet;
        cs.pressed = blank.pressed;
        cs.depth = blank.depth;
        cs.print_style = blank.print_style;
        cs.unwinding = blank.unwinding;
        return cs;
    }
};

Console& console() {
    static Console c;
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Csys& cs = console().reset();
    csys_set_disabled_mask(&cs, static_cast<uint16_t>(data[0] >> 4 & 3));

    int source = data[0] & 3;
    bool quiet = data[0] & 4;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        csys_execute(&cs, line.c_str(), quiet, source);
        start = end + 1;
    }
    return 0;
}
