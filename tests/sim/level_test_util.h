// Helpers for the level and collision tests: console capture, byte patching
// and a scratch directory (TempDirTest).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "base/console_out.h"

// Collects console messages while alive.
struct ConsoleCapture {
    std::vector<std::string> errors;
    std::vector<std::string> infos;
    ConsoleOutput table{this, on_info, on_error};
    ConsoleCapture() { console_output_set(&table); }
    ~ConsoleCapture() { console_output_set(nullptr); }
    std::string last_error() const { return errors.empty() ? "" : errors.back(); }
    static void on_info(void* user, const char* text, bool) { static_cast<ConsoleCapture*>(user)->infos.push_back(text); }
    static void on_error(void* user, const char* text, bool) { static_cast<ConsoleCapture*>(user)->errors.push_back(text); }
};

inline void put_f64(std::vector<uint8_t>& b, size_t at, double v) {
    ASSERT_LE(at + 8, b.size());
    std::memcpy(b.data() + at, &v, 8);  // the tests run on little-endian hosts
}
inline void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    ASSERT_LE(at + 4, b.size());
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
