// RingQueue: circular FIFO that doubles when full. Growth copies the
// wrapped-around front (slots 0..head-1) to just past the old end, so the
// elements stay in order from head without moving head.
#include "base/ringqueue.h"

#include <cstring>

namespace {

// Fills in the heap allocator for a queue that was only default-constructed, and remembers it so
// that later growth and release use the same one.
Allocator* allocator_of(RingQueue* q) {
    if (!q->allocator) q->allocator = heap_allocator();
    return q->allocator;
}

char* slot(const RingQueue* q, int64_t i) {
    return static_cast<char*>(q->data) + static_cast<uint64_t>(i) * q->element_size;
}

// Byte size of `slots` slots, at least 1 so a zero-size element still gets storage.
bool storage_bytes(const RingQueue* q, uint64_t slots, size_t* bytes) {
    uint64_t b;
    // Refuses a product that wraps in 64 bits or does not fit size_t; otherwise a too small block
    // would be allocated.
    if (__builtin_mul_overflow(slots, q->element_size, &b) || b > SIZE_MAX) return false;
    *bytes = static_cast<size_t>(b ? b : 1);
    return true;
}

// Full means the slot after tail is head: with capacity 4, head 1 and tail 0, (0 + 1) & 3 is 1.
// The tail test is needed because an empty queue (tail -1, head 0) would match as well.
bool full(const RingQueue* q) {
    return q->tail >= 0 && ((q->tail + 1) & (q->capacity - 1)) == q->head;
}

// For an existing buffer the queue must be full, since the new tail is computed from head as if
// every slot were used. Capacity 4 with head 2 and tail 1: slots 0..1 are copied to 4..5, tail
// becomes 4 + 2 - 1 = 5 and capacity 8. A failed allocation leaves the queue unchanged.
ErrorCode grow(RingQueue* q) {
    Allocator* al = allocator_of(q);
    if (q->capacity <= 0 || !q->data) {
        // A freed or never initialised queue starts over with one slot.
        size_t bytes;
        if (!storage_bytes(q, 1, &bytes)) return ERR_MEMORY;
        void* p = al->reallocate(al->user, q->data, bytes);
        if (!p) return ERR_MEMORY;
        q->data = p;
        q->capacity = 1;
        q->head = 0;
        q->tail = -1;
        return ERR_OK;
    }
    // Keeps the doubled capacity within int64_t.
    if (q->capacity > (INT64_MAX >> 1)) return ERR_MEMORY;
    const int64_t old_capacity = q->capacity;
    size_t bytes;
    if (!storage_bytes(q, static_cast<uint64_t>(old_capacity) * 2, &bytes)) return ERR_MEMORY;
    void* p = al->reallocate(al->user, q->data, bytes);
    if (!p) return ERR_MEMORY;
    q->data = p;
    std::memcpy(slot(q, old_capacity), slot(q, 0),
                static_cast<uint64_t>(q->head) * q->element_size);
    q->tail = old_capacity + q->head - 1;
    q->capacity = old_capacity * 2;
    return ERR_OK;
}

}  // namespace

// Any previous storage is not released. The fields are set before anything can fail, so after an
// error the queue is a valid empty one whose first push allocates a slot.
ErrorCode ringqueue_init(RingQueue* queue, uint64_t element_size, uint64_t capacity_hint,
                         Allocator* allocator) {
    queue->data = nullptr;
    queue->element_size = element_size;
    queue->capacity = 0;
    queue->head = 0;
    queue->tail = -1;
    queue->allocator = allocator ? allocator : heap_allocator();
    uint64_t capacity = next_pow2(capacity_hint);
    if (capacity == 0 || capacity > static_cast<uint64_t>(INT64_MAX)) return ERR_MEMORY;
    size_t bytes;
    if (!storage_bytes(queue, capacity, &bytes)) return ERR_MEMORY;
    void* p = queue->allocator->allocate(queue->allocator->user, bytes);
    if (!p) return ERR_MEMORY;
    queue->data = p;
    queue->capacity = static_cast<int64_t>(capacity);
    return ERR_OK;
}

// Element size and allocator are kept, so the queue can be pushed to again; it then restarts at
// one slot.
void ringqueue_free(RingQueue* queue) {
    if (queue->data) {
        Allocator* al = allocator_of(queue);
        al->release(al->user, queue->data);
    }
    queue->data = nullptr;
    queue->capacity = 0;
    queue->head = 0;
    queue->tail = -1;
}

// Reserves the next slot without initialising it. The mask wraps the index: with capacity 4, tail
// 3 moves to 0.
ErrorCode ringqueue_push_slot(RingQueue* queue) {
    if (queue->capacity <= 0 || !queue->data || full(queue)) TRY(grow(queue));
    if (queue->tail < 0) {
        queue->head = 0;
        queue->tail = 0;
    } else {
        queue->tail = (queue->tail + 1) & (queue->capacity - 1);
    }
    return ERR_OK;
}

ErrorCode ringqueue_push(RingQueue* queue, const void* element) {
    // The element may be a popped or queued slot of this very queue (re-queueing);
    // keep its offset so it is still found after the storage moves.
    const char* base = static_cast<const char*>(queue->data);
    const char* e = static_cast<const char*>(element);
    const uint64_t span = static_cast<uint64_t>(queue->capacity > 0 ? queue->capacity : 0) *
                          queue->element_size;
    // The offset stays valid after growth, because slots below the old capacity keep their
    // contents and the wrapped part is copied only past them.
    const bool inside = base && e >= base && e < base + span;
    const uint64_t offset = inside ? static_cast<uint64_t>(e - base) : 0;
    TRY(ringqueue_push_slot(queue));
    const void* src = inside ? static_cast<const char*>(queue->data) + offset : element;
    // Source and destination can be the same slot: popping from a full queue and pushing that
    // element again reuses the slot just vacated. Hence memmove.
    std::memmove(slot(queue, queue->tail), src, queue->element_size);
    return ERR_OK;
}

// Returns a pointer into the queue's storage, not a copy; a later push may overwrite or move it.
// Taking the last element resets to the empty state that full() and the push rely on.
void* ringqueue_pop(RingQueue* queue) {
    if (queue->tail < 0) return nullptr;
    void* element = slot(queue, queue->head);
    if (queue->head == queue->tail) {
        queue->head = 0;
        queue->tail = -1;
    } else {
        queue->head = (queue->head + 1) & (queue->capacity - 1);
    }
    return element;
}

// On an empty queue the destination is left untouched.
void ringqueue_pop_copy(RingQueue* queue, void* destination) {
    void* element = ringqueue_pop(queue);
    if (element) std::memcpy(destination, element, queue->element_size);
}

// The mask handles wrap-around: capacity 8, head 6, tail 1 gives (1 - 6) & 7 = 3, plus 1 is 4, for
// slots 6, 7, 0 and 1.
int64_t ringqueue_count(const RingQueue& q) {
    if (q.tail < 0) return 0;
    return ((q.tail - q.head) & (q.capacity - 1)) + 1;
}
