// A whole console (interpreter, every cvar, key maps, the window-free
// commands) whose output channels are captured line by line, plus a few hold
// and plain commands that record how often they ran.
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

namespace console_test {

using test_output::capture_error;
using test_output::capture_info;
using test_output::kCapture;
using test_output::lines;

// The items joined by separator; the list is emptied.
inline std::string take(std::vector<std::string>& list, char separator) {
    std::string joined;
    for (const std::string& item : list) {
        if (!joined.empty()) joined += separator;
        joined += item;
    }
    list.clear();
    return joined;
}

inline std::string take_output() { return take(lines(), '\n'); }

// What the recording commands saw: "+name" on press, "-name" on release,
// "name" for a plain run.
inline std::vector<std::string>& events() {
    static std::vector<std::string> seen;
    return seen;
}

inline void record(Csys* cs, int, const char* const* argv) {
    std::string name = argv[0];
    if (name[0] == '+' || name[0] == '-') name = name.substr(1);
    CsysCommand* command = csys_find_command(cs, name.c_str());
    if (command && (command->flags & CMD_HOLD)) {
        events().push_back((cs->pressed ? "+" : "-") + name);
    } else {
        events().push_back(name);
    }
}

inline std::string take_events() { return take(events(), ' '); }

inline ErrorCode register_test_commands(Csys* cs) {
    TRY(console_register_headless_commands(cs));
    for (const char* name : {"throttle", "brake", "left", "right", "turn", "rewind", "fast8"}) {
        TRY(csys_add_command(cs, name, record, CMD_HOLD));
    }
    TRY(csys_add_command(cs, "spynext", record, 0));
    TRY(csys_add_command(cs, "selectdn", record, CMD_REPEAT));
    return ERR_OK;
}

class ConsoleFixture : public ::testing::Test {
protected:
    std::unique_ptr<Console> console = std::make_unique<Console>();
    Csys* cs = nullptr;
    KeyMaps* maps = nullptr;
    AppState app;  // the start settings and run flags the console reads and sets

    void SetUp() override {
        console_output_set(&kCapture);
        console->app = &app;
        ASSERT_EQ(console_create(console.get(), register_test_commands), 0);
        cs = &console->csys;
        maps = &console->keymaps;
        lines().clear();
        events().clear();
    }
    void TearDown() override {
        console_destroy(console.get());
        console_output_set(nullptr);
    }
    std::string run(const std::string& line, bool quiet = false) {
        csys_execute(cs, line.c_str(), quiet, CSYS_SOURCE_NORMAL);
        return take_output();
    }
    void key(int scancode, int state) { keymaps_key_event(maps, scancode, state); }
};

}  // namespace console_test
