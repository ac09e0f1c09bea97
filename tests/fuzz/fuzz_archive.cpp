// Feeds arbitrary bytes to the archive reader. An accepted archive must have
// every entry inside its block, and must survive being written and read again
// with the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lz4.h>

#include "base/archive.h"

namespace {

struct Loaded {
    ResArchive archive{};
    void* block = nullptr;
    ErrorCode result = ERR_OK;

    Loaded(const uint8_t* data, size_t size) {
        if (resarchive_init(&archive) > 0) std::abort();
        Stream s;
        stream_open_memory(&s, const_cast<uint8_t*>(data), size, size, STREAM_READ);
        result = resarchive_read(&archive, &s, &block);
    }
    ~Loaded() {
        resarchive_free(&archive);
        resarchive_free_block(block);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Loaded first(data, size);
    if (first.result > 0) return 0;

    // Touch every byte of every entry, so ASan sees any range outside the block.
    volatile uint32_t sum = 0;
    uint64_t total = 0;
    const uint64_t n = resarchive_count(&first.archive);
    for (uint64_t i = 0; i < n; ++i) {
        const char* name;
        const void* bytes;
        uint32_t length;
        if (resarchive_get(&first.archive, i, &name, &bytes, &length) > 0) std::abort();
        if (strnlen(name, RES_NAME_SIZE) >= RES_NAME_SIZE) std::abort();
        for (uint32_t k = 0; k < length; ++k) sum = sum + static_cast<const uint8_t*>(bytes)[k];
        total += length;
    }
    // Overlapping entries can add up to far more than the block; keep the
    // round trip to sizes worth the time.
    if (total > (64u << 20)) return 0;

    std::vector<uint8_t> image(16 + n * RES_ENTRY_BYTES + LZ4_compressBound(int(total)));
    Stream out;
    stream_open_memory(&out, image.data(), image.size(), 0, STREAM_WRITE);
    if (resarchive_write(&first.archive, &out, 0) > 0) std::abort();
    Loaded second(image.data(), out.end);
    if (second.result > 0 || resarchive_count(&second.archive) != n) std::abort();
    for (uint64_t i = 0; i < n; ++i) {
        const char *a_name, *b_name;
        const void *a, *b;
        uint32_t a_len, b_len;
        if (resarchive_get(&first.archive, i, &a_name, &a, &a_len) > 0) std::abort();
        if (resarchive_get(&second.archive, i, &b_name, &b, &b_len) > 0) std::abort();
        if (std::strcmp(a_name, b_name) != 0 || a_len != b_len || std::memcmp(a, b, a_len) != 0) std::abort();
    }
    return 0;
}
