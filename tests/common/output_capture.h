// The console's output channels captured line by line, for the suites that
// check what a command said: information lines as they are, errors after
// "error: ". Point the channels here with console_output_set(&kCapture).
#pragma once
#include <string>
#include <vector>

#include "base/console_out.h"

namespace test_output {

inline std::vector<std::string>& lines() {
    static std::vector<std::string> captured;
    return captured;
}

inline void capture_info(void*, const char* text, bool) { lines().push_back(text); }
inline void capture_error(void*, const char* text, bool) { lines().push_back(std::string("error: ") + text); }
inline const ConsoleOutput kCapture = {nullptr, capture_info, capture_error};

}  // namespace test_output
