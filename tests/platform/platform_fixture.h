// A whole console (every cvar, the key maps, the window-free commands and
// `reso`) with its output captured, and a few commands that record how they
// ran, for the dispatch and window tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/output_capture.h"
#include "base/app_state.h"
#include "base/console_out.h"
#include "console/cmd_config.h"
#include "console/config.h"
#include "platform/window_program.h"

namespace platform_test {

using test_output::capture_error;
using test_output::capture_info;
using test_output::kCapture;
using test_output::lines;

// A function-local static, so the list outlives any one test; SetUp empties it before each test
// body.
inline std::vector<std::string>& ran() {
    static std::vector<std::string> seen;
    return seen;
}

// Joins the items and empties the list, so each call returns just what arrived since the last.
// With a space, {"+a", "-a"} gives "+a -a"; an empty first item adds no separator.
template <typename List>
std::string take(List& list, const char* separator) {
    std::string joined;
    for (const std::string& item : list) {
        if (!joined.empty()) joined += separator;
        joined += item;
    }
    list.clear();
    return joined;
}

// "+name"/"-name" for hold commands, "name" for plain ones.
inline void record(Csys* cs, int, const char* const* argv) {
    std::string name = argv[0];
    if (name[0] == '+' || name[0] == '-') {
        // The sign comes from the console's pressed state, not from the name as it was called;
        // substr(1) drops the original sign.
        ran().push_back((cs->pressed ? "+" : "-") + name.substr(1));
    } else {
        ran().push_back(name);
    }
}

inline ErrorCode register_commands(Csys* cs) {
    TRY(console_register_headless_commands(cs));
    TRY(window_register_commands(cs));
    for (const char* name : {"throttle", "fast16", "spyup", "cancel"}) TRY(csys_add_command(cs, name, record, CMD_HOLD));
    return csys_add_command(cs, "spynext", record, 0);
}

class ConsoleFixture : public ::testing::Test {
protected:
    std::unique_ptr<Console> console = std::make_unique<Console>();
    CvarValues* cvars = nullptr;
    AppState app;  // the start settings and run flags the console reads and sets

    void SetUp() override {
        console_output_set(&kCapture);
        static CvarHooks hooks = *cvar_hooks_pending();
        window_set_cvar_hooks(&hooks);
        console->hooks.cvar_hooks = &hooks;
        console->app = &app;
        ASSERT_EQ(console_create(console.get(), register_commands), 0);
        cvars = &console->cvars;
        lines().clear();
        ran().clear();
    }
    void TearDown() override {
        console_destroy(console.get());
        console_output_set(nullptr);
    }
    std::string run(const std::string& line) {
        csys_execute(&console->csys, line.c_str(), true, CSYS_SOURCE_NORMAL);
        return take(lines(), "\n");
    }
    std::string take_ran() { return take(ran(), " "); }
};

}  // namespace platform_test
