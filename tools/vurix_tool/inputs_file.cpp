/*
 * Reads a whole binary file into memory and turns each pair of bytes into one input step.
 */
#include "inputs_file.h"

#include <cstdint>
#include <cstdio>

#include "base/console_out.h"

bool read_inputs(const char* path, std::vector<InputFrame>* inputs) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        console_error("Failed to open file: \"%s\"", path);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    // The stream's error flag has to be read before fclose, which ends the stream's life.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        console_error("Failed to read file: \"%s\"", path);
        return false;
    }
    if (bytes.size() % 2 != 0) {
        console_error("Input file has an odd number of bytes (%zu): \"%s\"", bytes.size(), path);
        return false;
    }
    // Replaces the earlier contents; six bytes give three steps, an empty file none.
    inputs->resize(bytes.size() / 2);
    for (size_t i = 0; i < inputs->size(); ++i) (*inputs)[i] = InputFrame{bytes[2 * i], bytes[2 * i + 1]};
    return true;
}
