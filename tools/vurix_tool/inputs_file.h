// The INPUTS files of `sim` and `record`: raw InputFrames, 2 bytes per step
// (keys, then seed), nothing else.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/bike.h"

// 2 bytes a step: an hour of steps at 500 a second is 3.6 MB; this is ten hours.
constexpr uint64_t INPUTS_FILE_LIMIT = 2ull * 500 * 3600 * 10;

// Reads every step of the file at path. False after a message on the console
// error channel when the file cannot be read or ends inside a step.
bool read_inputs(const char* path, std::vector<InputFrame>* inputs);
// The same from bytes already read (path only names them in messages).
bool inputs_from_bytes(const std::vector<uint8_t>& bytes, const char* path, std::vector<InputFrame>* inputs);
