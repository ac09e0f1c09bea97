// The memory-operations table every container carries, so storage can come
// from different sources. One instance, the heap allocator, serves the program.
#pragma once
#include <cstddef>

struct Allocator {
    void* user;
    void* (*allocate)(void* user, size_t size);
    void* (*allocate_zeroed)(void* user, size_t size);
    void* (*reallocate)(void* user, void* ptr, size_t size);
    void (*release)(void* user, void* ptr);
    void* (*aligned_allocate)(void* user, size_t size, size_t alignment);
    void* (*aligned_allocate_zeroed)(void* user, size_t size, size_t alignment);
    void* (*aligned_reallocate)(void* user, void* ptr, size_t size, size_t alignment);
    void (*aligned_release)(void* user, void* ptr);
};

// The default heap allocator (plain heap functions, user null).
Allocator* heap_allocator();

// Smallest power of two that is at least n (1 for n = 0); a power of two stays.
// 0 when n is above 2^63 (no such u64 power exists).
unsigned long long next_pow2(unsigned long long n);
