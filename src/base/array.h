// Array<T>: the typed face of DynArray for the client's code. The storage is
// a DynArray (same allocator table, same doubling of a power-of-two byte
// capacity, same codes), so an Array and the untyped functions can share
// it (`raw`). The elements are moved with memcpy and realloc and never
// constructed or destroyed, which is why T must be trivially copyable; an
// Array of pointers owns nothing they point to.
//
//   Array<NetUser*> players;
//   TRY(players.init(16));
//   TRY(players.push(user));
//   for (NetUser* u : players) ...
//   players.free();
#pragma once
#include <cstdint>
#include <type_traits>

#include "base/allocator.h"
#include "base/dynarray.h"
#include "base/errors.h"

template <class T>
struct Array {
    static_assert(std::is_trivially_copyable_v<T>, "Array moves its elements with memcpy and realloc");

    DynArray raw;  // element_size is sizeof(T) once init has run

    // Room for initial_count elements (at least one byte); ERR_MEMORY when
    // that cannot be had. A null allocator is the heap's.
    [[nodiscard]] ErrorCode init(uint64_t initial_count, Allocator* allocator = nullptr) {
        return dynarray_init(&raw, sizeof(T), initial_count, allocator);
    }
    void free() { dynarray_free(&raw); }
    // Made by init and not freed since.
    bool ready() const { return raw.data != nullptr; }

    uint64_t size() const { return raw.count; }
    bool empty() const { return raw.count == 0; }
    T* data() const { return static_cast<T*>(raw.data); }
    T* begin() const { return data(); }
    T* end() const { return data() + raw.count; }
    // Unchecked, as a built-in array is: i < size().
    T& operator[](uint64_t i) const { return data()[i]; }
    T& back() const { return data()[raw.count - 1]; }

    // ERR_MEMORY when the storage cannot grow (the array is unchanged).
    [[nodiscard]] ErrorCode push(const T& value) { return dynarray_push(&raw, &value); }
    // Appends one element left as the storage holds it (unset), for a large
    // record filled in place; ERR_MEMORY as push.
    [[nodiscard]] ErrorCode push_empty() { return dynarray_push_empty(&raw); }
    // ERR_CAPACITY for an index above size(); ERR_MEMORY as push.
    [[nodiscard]] ErrorCode insert(uint64_t index, const T& value) { return dynarray_insert(&raw, index, &value); }
    // ERR_CAPACITY for an index not below size().
    ErrorCode remove(uint64_t index) { return dynarray_remove(&raw, index); }
    // Drops the last element; nothing when empty.
    void pop() { (void)dynarray_pop(&raw); }
    // New elements are left as the storage holds them (unset); ERR_MEMORY
    // when it cannot grow.
    [[nodiscard]] ErrorCode resize(uint64_t count) { return dynarray_resize(&raw, count); }
    // Keeps the first count elements: count <= size(), so it cannot fail.
    void truncate(uint64_t count) {
        if (count < raw.count) raw.count = count;
    }
    void clear() { raw.count = 0; }
};
