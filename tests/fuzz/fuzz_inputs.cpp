// vurix-tool's inputs files (`sim`, `record`): arbitrary bytes read as
// steps, then packed into input blocks the way a recorded run is and
// unpacked again. Every block must decode whole to as many steps as went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/console_out.h"
#include "inputs_file.h"
#include "sim/input_block.h"

namespace {
void discard_line(void*, const char*, bool) {}
const ConsoleOutput kQuiet = {nullptr, discard_line, discard_line};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    console_output_set(&kQuiet);
    std::vector<InputFrame> inputs;
    if (!inputs_from_bytes(std::vector<uint8_t>(data, data + size), "fuzz.in", &inputs)) return 0;
    if (inputs.size() * 2 != size) std::abort();
    InputFrame prev{};
    uint8_t block[INPUT_BLOCK_MAX_BYTES];
    InputFrame back[INPUT_BLOCK_FRAMES];
    for (size_t at = 0; at < inputs.size(); at += INPUT_BLOCK_FRAMES) {
        const size_t n = inputs.size() - at < INPUT_BLOCK_FRAMES ? inputs.size() - at : INPUT_BLOCK_FRAMES;
        const size_t bytes = input_block_encode(prev, inputs.data() + at, n, block);
        if (bytes == 0 || bytes > sizeof block) std::abort();
        size_t decoded = 0;
        if (input_block_decode(prev, block, bytes, back, &decoded) != bytes || decoded != n) std::abort();
        prev = back[n - 1];
    }
    return 0;
}
