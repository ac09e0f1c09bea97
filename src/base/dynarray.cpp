// DynArray: byte-capacity doubling storage of plain elements.
#include "base/dynarray.h"

#include <cstring>

namespace {

Allocator* allocator_of(DynArray* a) {
    if (!a->allocator) a->allocator = heap_allocator();
    return a->allocator;
}

// Bytes for n elements, or false when the product does not fit in u64.
bool bytes_for(const DynArray* a, uint64_t n, uint64_t* bytes) {
    return !__builtin_mul_overflow(n, a->element_size, bytes);
}

char* at(const DynArray* a, uint64_t i) { return static_cast<char*>(a->data) + i * a->element_size; }

// Makes room for one more element by doubling the byte capacity. One doubling
// always suffices once the array holds an element; the loop covers arrays made
// with an initial count of 0 (capacity 1) and large elements.
ErrorCode grow_for_one(DynArray* a) {
    uint64_t needed;
    if (!bytes_for(a, a->count + 1, &needed)) return ERR_MEMORY;
    if (needed <= a->capacity && a->data) return ERR_OK;
    uint64_t capacity = a->capacity ? a->capacity : 1;
    while (capacity < needed) {
        if (capacity > (UINT64_MAX >> 1)) return ERR_MEMORY;
        capacity <<= 1;
    }
    if (capacity == a->capacity && a->data) return ERR_OK;
    if (capacity > SIZE_MAX) return ERR_MEMORY;
    Allocator* al = allocator_of(a);
    void* p = al->reallocate(al->user, a->data, static_cast<size_t>(capacity));
    if (!p) return ERR_MEMORY;
    a->data = p;
    a->capacity = capacity;
    return ERR_OK;
}

// An element passed in may live inside the array itself; remember where so
// the copy still reads the right bytes after the storage moves.
struct SourceRef {
    bool inside = false;
    uint64_t offset = 0;
    const void* ptr = nullptr;
};

SourceRef locate(const DynArray* a, const void* element) {
    SourceRef r;
    r.ptr = element;
    const char* base = static_cast<const char*>(a->data);
    const char* e = static_cast<const char*>(element);
    if (base && e >= base && e < base + a->count * a->element_size) {
        r.inside = true;
        r.offset = static_cast<uint64_t>(e - base);
    }
    return r;
}

const void* resolve(const DynArray* a, const SourceRef& r) {
    return r.inside ? static_cast<const char*>(a->data) + r.offset : r.ptr;
}

}  // namespace

ErrorCode dynarray_init(DynArray* array, uint64_t element_size, uint64_t initial_count,
                        Allocator* allocator) {
    array->data = nullptr;
    array->capacity = 0;
    array->count = 0;
    array->element_size = element_size;
    array->allocator = allocator ? allocator : heap_allocator();
    uint64_t bytes;
    if (!bytes_for(array, initial_count, &bytes)) return ERR_MEMORY;
    uint64_t capacity = next_pow2(bytes);
    if (capacity == 0 || capacity > SIZE_MAX) return ERR_MEMORY;
    void* p = array->allocator->allocate(array->allocator->user, static_cast<size_t>(capacity));
    if (!p) return ERR_MEMORY;
    array->data = p;
    array->capacity = capacity;
    return ERR_OK;
}

void dynarray_free(DynArray* array) {
    if (array->data) {
        Allocator* al = allocator_of(array);
        al->release(al->user, array->data);
    }
    array->data = nullptr;
    array->capacity = 0;
    array->count = 0;
}

ErrorCode dynarray_push(DynArray* array, const void* element) {
    SourceRef src = locate(array, element);
    TRY(grow_for_one(array));
    std::memcpy(at(array, array->count), resolve(array, src), array->element_size);
    array->count++;
    return ERR_OK;
}

ErrorCode dynarray_push_empty(DynArray* array) {
    TRY(grow_for_one(array));
    array->count++;
    return ERR_OK;
}

ErrorCode dynarray_insert(DynArray* array, uint64_t index, const void* element) {
    if (index > array->count) return ERR_CAPACITY;
    SourceRef src = locate(array, element);
    TRY(grow_for_one(array));
    const uint64_t es = array->element_size;
    std::memmove(at(array, index + 1), at(array, index), (array->count - index) * es);
    // A source inside the moved tail has shifted up by one element.
    if (src.inside && src.offset >= index * es) src.offset += es;
    std::memcpy(at(array, index), resolve(array, src), es);
    array->count++;
    return ERR_OK;
}

ErrorCode dynarray_remove(DynArray* array, uint64_t index) {
    if (index >= array->count) return ERR_CAPACITY;
    std::memmove(at(array, index), at(array, index + 1),
                 (array->count - index - 1) * array->element_size);
    array->count--;
    return ERR_OK;
}

void* dynarray_pop(DynArray* array) {
    if (array->count == 0) return nullptr;
    array->count--;
    return at(array, array->count);
}

ErrorCode dynarray_resize(DynArray* array, uint64_t count) {
    uint64_t needed;
    if (!bytes_for(array, count, &needed)) return ERR_MEMORY;
    if (needed > array->capacity || !array->data) {
        uint64_t capacity = next_pow2(needed);
        if (capacity == 0 || capacity > SIZE_MAX) return ERR_MEMORY;
        if (capacity < array->capacity) capacity = array->capacity;
        Allocator* al = allocator_of(array);
        void* p = al->reallocate(al->user, array->data, static_cast<size_t>(capacity));
        if (!p) return ERR_MEMORY;
        array->data = p;
        array->capacity = capacity;
    }
    array->count = count;
    return ERR_OK;
}
