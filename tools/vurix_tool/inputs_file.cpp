/*
 * Loads a raw input file in two stages: read_inputs gathers all its bytes in memory, then
 * inputs_from_bytes checks their count and pairs them into frames. The caller's vector changes
 * only in the second stage, after the last check, so a reported failure leaves it as it was.
 */
#include "inputs_file.h"

#include <cstdint>
#include <cstdio>

#include "base/console_out.h"
#include "base/files.h"
#include "base/stream.h"

bool read_inputs(const char* path, std::vector<InputFrame>* inputs) {
    Stream f;
    if (stream_open(&f, path, STREAM_READ) > 0) {
        console_error("Failed to open file: \"%s\"%s", path, file_open_note(path));
        return false;
    }
    // A file of more steps than any run may have is refused before it is
    // read, not read into memory whole.
    uint64_t file_size = 0;
    if (stream_size(&f, &file_size) <= 0 && file_size > INPUTS_FILE_LIMIT) {
        stream_close(&f);
        console_error("Input file too big: %llu bytes (at most %llu): \"%s\"",
                      static_cast<unsigned long long>(file_size), static_cast<unsigned long long>(INPUTS_FILE_LIMIT), path);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    ErrorCode r = ERR_OK;
    for (;;) {
        uint64_t n = 0;
        r = stream_read(&f, chunk, sizeof chunk, &n);
        // Appended before the code is tested, so bytes that arrive together with a stop code are
        // kept.
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (r != ERR_OK) break;
    }
    stream_close(&f);
    // Only a positive code is a failure; a negative one just ends the loop.
    if (r > 0) {
        console_error("Failed to read file: \"%s\"", path);
        return false;
    }
    return inputs_from_bytes(bytes, path, inputs);
}

bool inputs_from_bytes(const std::vector<uint8_t>& bytes, const char* path, std::vector<InputFrame>* inputs) {
    if (bytes.size() % 2 != 0) {
        console_error("Input file has an odd number of bytes (%zu): \"%s\"", bytes.size(), path);
        return false;
    }
    // Old contents are replaced: six bytes give three frames, the last from bytes 4 and 5, and no
    // bytes give an empty vector and true.
    inputs->resize(bytes.size() / 2);
    for (size_t i = 0; i < inputs->size(); ++i) (*inputs)[i] = InputFrame{bytes[2 * i], bytes[2 * i + 1]};
    return true;
}
