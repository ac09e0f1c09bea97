// Runs arbitrary console text through a fresh interpreter with the program's
// cvars, the alias and cvar commands, echo and a few hold commands. Each
// input line is one csys_execute; the first byte picks the source and quiet
// flag, so key releases and repeats are covered too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/cmd_core.h"
#include "console/csys.h"
#include "console/cvar_table.h"

namespace {

void discard(const char*, ...) {}
void hold(Csys*, int, const char* const*) {}
void plain(Csys*, int, const char* const*) {}

CvarValues values;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Csys cs;
    if (csys_init(&cs) > 0) return 0;
    csys_set_print(&cs, discard);
    csys_set_error(&cs, discard);
    csys_add_command(&cs, "echo", cmd_echo, 0);
    csys_add_command(&cs, "left", hold, CMD_HOLD);
    csys_add_command(&cs, "right", hold, CMD_HOLD);
    csys_add_command(&cs, "selectdn", plain, CMD_REPEAT);
    csys_add_command(&cs, "lev", plain, CMD_UI);
    csys_set_disabled_mask(&cs, static_cast<uint16_t>(data[0] >> 4 & 3));
    cvar_table_register(&cs, &values, nullptr);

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
    csys_free(&cs);
    return 0;
}
