// Feeds arbitrary bytes to the kuski cache reader: the first four bytes give
// how many of the rest are the name list (cache/kuski), the remainder is the
// shirt archive (cache/shirt). The same input is also tried as a shirt packet
// from the server. An accepted cache must hold unique ids, terminated names
// and shirts that lie wholly in memory the cache owns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/allocator.h"
#include "base/stream.h"
#include "net/kuski_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t split = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    const uint8_t* rest = data + 4;
    const size_t rest_size = size - 4;
    if (split > rest_size) split = uint32_t(rest_size);

    KuskiCache cache;
    if (kuski_cache_init(&cache) > 0) std::abort();
    Stream shirts;
    stream_open_memory(&shirts, const_cast<uint8_t*>(rest + split), rest_size - split, rest_size - split,
                       STREAM_READ);
    // A hostile cache may be refused; what it kept must still be sound.
    (void)kuski_cache_read(&cache, rest, split, &shirts);

    volatile uint32_t sum = 0;
    const uint64_t n = kuski_cache_count(cache);
    for (uint64_t i = 0; i < n; ++i) {
        const KuskiEntry* e = kuski_cache_at(cache, i);
        if (strnlen(e->name, KUSKI_NAME_SIZE) >= KUSKI_NAME_SIZE) std::abort();
        if (kuski_cache_find(cache, e->kuski_id) != e) std::abort();
        for (uint32_t k = 0; k < e->shirt_size; ++k) sum = sum + e->shirt[k];
    }
    kuski_cache_free(&cache);

    uint8_t* shirt = nullptr;
    uint32_t shirt_size = 0;
    if (shirt_unpack(data, size, &shirt, &shirt_size) <= 0) {
        for (uint32_t k = 0; k < shirt_size; ++k) sum = sum + shirt[k];
        heap_allocator()->release(nullptr, shirt);
    }
    return 0;
}
