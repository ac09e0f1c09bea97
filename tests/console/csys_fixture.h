// An interpreter whose output is captured line by line: information lines as
// they are, error lines prefixed "error: ".
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "console/cmd_core.h"
#include "console/csys.h"

namespace csys_test {

inline std::vector<std::string>& captured() {
    static std::vector<std::string> lines;
    return lines;
}

__attribute__((format(printf, 2, 0))) inline void capture(const char* prefix, const char* format,
                                                          va_list args) {
    char text[4096];
    vsnprintf(text, sizeof text, format, args);
    captured().push_back(std::string(prefix) + text);
}

inline void capture_print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    capture("", format, args);
    va_end(args);
}

inline void capture_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    capture("error: ", format, args);
    va_end(args);
}

// All captured lines joined with '\n', then cleared.
inline std::string take_output() {
    std::string joined;
    for (const std::string& line : captured()) {
        if (!joined.empty()) joined += '\n';
        joined += line;
    }
    captured().clear();
    return joined;
}

class CsysFixture : public ::testing::Test {
protected:
    Csys cs;
    void SetUp() override {
        ASSERT_EQ(csys_init_with_core(&cs), 0);
        csys_set_print(&cs, capture_print);
        csys_set_error(&cs, capture_error);
        csys_set_print_style(&cs, 0);
        captured().clear();
    }
    void TearDown() override { csys_free(&cs); }
    // Runs a line and returns what it printed.
    std::string run(const std::string& line, int source = CSYS_SOURCE_NORMAL, bool quiet = false) {
        csys_execute(&cs, line.c_str(), quiet, source);
        return take_output();
    }
};

}  // namespace csys_test
