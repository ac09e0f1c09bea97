// DynArray: a growable array of fixed-size plain elements stored contiguously.
// Capacity is in bytes and always a power of two; push doubles it when full.
// The array never constructs, destroys or frees what elements point to.
#pragma once
#include <cstdint>
#include "base/allocator.h"
#include "base/errors.h"

struct DynArray {
    void* data = nullptr;
    uint64_t capacity = 0;      // bytes, a power of two
    uint64_t element_size = 0;  // bytes per element
    uint64_t count = 0;         // elements in use
    Allocator* allocator = nullptr;
};

[[nodiscard]] ErrorCode dynarray_init(DynArray* array, uint64_t element_size, uint64_t initial_count,
                        Allocator* allocator);
void dynarray_free(DynArray* array);
[[nodiscard]] ErrorCode dynarray_push(DynArray* array, const void* element);
[[nodiscard]] ErrorCode dynarray_push_empty(DynArray* array);
[[nodiscard]] ErrorCode dynarray_insert(DynArray* array, uint64_t index, const void* element);
[[nodiscard]] ErrorCode dynarray_remove(DynArray* array, uint64_t index);
void* dynarray_pop(DynArray* array);
[[nodiscard]] ErrorCode dynarray_resize(DynArray* array, uint64_t count);

// Typed views; the caller knows the element type the array was made with.
template <class T>
inline T* dynarray_at(const DynArray& a, uint64_t i) { return static_cast<T*>(a.data) + i; }
template <class T>
inline T* dynarray_begin(const DynArray& a) { return static_cast<T*>(a.data); }
template <class T>
inline T* dynarray_end(const DynArray& a) { return static_cast<T*>(a.data) + a.count; }
template <class T>
inline T* dynarray_last(const DynArray& a) { return static_cast<T*>(a.data) + (a.count - 1); }
template <class T>
[[nodiscard]] inline ErrorCode dynarray_init_for(DynArray* a, uint64_t initial_count) {
    return dynarray_init(a, sizeof(T), initial_count, heap_allocator());
}
