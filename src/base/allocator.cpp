// The heap allocator: plain malloc/calloc/realloc/free, plus aligned variants
// built on posix_memalign for the few callers that may want them.
#include "base/allocator.h"

#include <malloc.h>
#include <cstdlib>
#include <cstring>

namespace {

void* heap_allocate(void*, size_t size) { return std::malloc(size); }
void* heap_allocate_zeroed(void*, size_t size) { return std::calloc(1, size); }
void* heap_reallocate(void*, void* ptr, size_t size) { return std::realloc(ptr, size); }
void heap_release(void*, void* ptr) { std::free(ptr); }

void* heap_aligned_allocate(void*, size_t size, size_t alignment) {
    // posix_memalign rejects alignments smaller than a pointer, so with 8-byte pointers a request
    // for 4 becomes 8. One that is not a power of two, such as 24, still fails and gives null.
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size) != 0) return nullptr;
    return p;
}

void* heap_aligned_allocate_zeroed(void* user, size_t size, size_t alignment) {
    void* p = heap_aligned_allocate(user, size, alignment);
    if (p) std::memset(p, 0, size);
    return p;
}

void* heap_aligned_reallocate(void* user, void* ptr, size_t size, size_t alignment) {
    if (!ptr) return heap_aligned_allocate(user, size, alignment);
    // realloc gives no alignment promise, so move into a fresh aligned block.
    void* p = heap_aligned_allocate(user, size, alignment);
    // As with realloc, the old block stays valid and owned by the caller on failure.
    if (!p) return nullptr;
    // The old size is not passed in, so the heap is asked. The answer may exceed what was
    // requested, and the copy is capped at the new size: 112 usable bytes moved into 64 copy 64.
    size_t old_size = malloc_usable_size(ptr);
    std::memcpy(p, ptr, old_size < size ? old_size : size);
    std::free(ptr);
    return p;
}

void heap_aligned_release(void*, void* ptr) { std::free(ptr); }

constinit Allocator g_heap = {
    nullptr,
    heap_allocate,
    heap_allocate_zeroed,
    heap_reallocate,
    heap_release,
    heap_aligned_allocate,
    heap_aligned_allocate_zeroed,
    heap_aligned_reallocate,
    heap_aligned_release,
};

}  // namespace

Allocator* heap_allocator() { return &g_heap; }

// Rounds up to a power of two: 0 and 1 give 1, 5 gives 8, and 8 stays 8.
unsigned long long next_pow2(unsigned long long n) {
    if (n <= 1) return 1;
    // Without this exit the shift would take p from 2^63 to 0 and the loop would never end.
    if (n > (1ull << 63)) return 0;  // not representable
    unsigned long long p = 1;
    while (p < n) p <<= 1;
    return p;
}
