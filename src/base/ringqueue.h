// RingQueue: a first-in first-out queue of fixed-size elements in a circular
// buffer of power-of-two slots that doubles when full and never shrinks.
// Empty exactly when tail is -1 (head is then 0).
#pragma once
#include <cstdint>
#include "base/allocator.h"
#include "base/errors.h"

struct RingQueue {
    void* data = nullptr;
    uint64_t element_size = 0;
    int64_t capacity = 0;  // slots, a power of two
    int64_t head = 0;      // slot of the oldest element
    int64_t tail = -1;     // slot of the newest element; -1 when empty
    Allocator* allocator = nullptr;
};

[[nodiscard]] ErrorCode ringqueue_init(RingQueue* queue, uint64_t element_size, uint64_t capacity_hint,
                         Allocator* allocator);
void ringqueue_free(RingQueue* queue);
[[nodiscard]] ErrorCode ringqueue_push(RingQueue* queue, const void* element);
[[nodiscard]] ErrorCode ringqueue_push_slot(RingQueue* queue);  // caller fills slot `tail`
void* ringqueue_pop(RingQueue* queue);           // callers test tail != -1 first
void ringqueue_pop_copy(RingQueue* queue, void* destination);
inline bool ringqueue_empty(const RingQueue& q) { return q.tail == -1; }
int64_t ringqueue_count(const RingQueue& q);
inline void* ringqueue_slot(const RingQueue& q, int64_t slot) {
    return static_cast<char*>(q.data) + slot * static_cast<int64_t>(q.element_size);
}
