// Queue<T>: the typed face of RingQueue, a first-in first-out queue. The
// storage is a RingQueue (same allocator table, same doubling of power-of-two
// slots, same codes), so a Queue and the untyped functions can share it
// (`raw`). Elements are moved with memcpy and never constructed or
// destroyed, which is why T must be trivially copyable.
//
//   Queue<UserEvent> events;
//   TRY(events.init(4));
//   TRY(events.push(event));
//   for (int64_t i = 0; i < events.size(); ++i) look_at(events[i]);  // oldest first
//   UserEvent e;
//   while (events.pop(&e)) handle(e);
//   events.free();
#pragma once
#include <cstdint>
#include <type_traits>

#include "base/allocator.h"
#include "base/errors.h"
#include "base/ringqueue.h"

template <class T>
struct Queue {
    static_assert(std::is_trivially_copyable_v<T>, "Queue moves its elements with memcpy");

    // element_size is set from the start, so a queue that was never made (or
    // was freed) still grows from one slot on its first push.
    RingQueue raw{nullptr, sizeof(T)};

    // Room for capacity_hint elements rounded up to a power of two (at least
    // one); ERR_MEMORY when that cannot be had. A null allocator is the heap's.
    [[nodiscard]] ErrorCode init(uint64_t capacity_hint, Allocator* allocator = nullptr) {
        return ringqueue_init(&raw, sizeof(T), capacity_hint, allocator);
    }
    // The storage goes back; the queue is empty and may be pushed to again.
    void free() { ringqueue_free(&raw); }
    // Made by init and not freed since.
    bool ready() const { return raw.data != nullptr; }

    bool empty() const { return raw.tail == -1; }
    int64_t size() const { return ringqueue_count(raw); }
    // The i-th element from the oldest; unchecked, as a built-in array is:
    // 0 <= i < size().
    T& operator[](int64_t i) const { return *slot((raw.head + i) & (raw.capacity - 1)); }
    T& front() const { return *slot(raw.head); }  // the oldest; not empty()
    T& back() const { return *slot(raw.tail); }   // the newest; not empty()

    // ERR_MEMORY when the storage cannot grow (the queue is unchanged). The
    // value may be an element of this queue.
    [[nodiscard]] ErrorCode push(const T& value) { return ringqueue_push(&raw, &value); }
    // Takes the oldest element out into *out; false (and *out untouched)
    // when the queue is empty.
    bool pop(T* out) {
        if (empty()) return false;
        ringqueue_pop_copy(&raw, out);
        return true;
    }
    // Takes the oldest element out without copying it: it stays where it
    // lies until the next push. Null when the queue is empty.
    T* take() { return static_cast<T*>(ringqueue_pop(&raw)); }
    // Drops the oldest element; nothing when empty.
    void drop() { (void)ringqueue_pop(&raw); }
    // Empties the queue and keeps its storage.
    void clear() {
        raw.head = 0;
        raw.tail = -1;
    }

private:
    T* slot(int64_t s) const { return static_cast<T*>(ringqueue_slot(raw, s)); }
};
