#include "audio/frame_queue.h"

// The counters only grow (wrapping at 2^32); head - tail is the fill level.
// Release on publishing and acquire on reading make the slot's bytes visible
// before the counter that hands the slot over.

bool frame_queue_push(FrameQueue* queue, const AudioFrame& frame) {
    const uint32_t head = queue->head.load(std::memory_order_relaxed);
    const uint32_t tail = queue->tail.load(std::memory_order_acquire);
    if (head - tail >= FRAME_QUEUE_SLOTS) return false;
    queue->slots[head & (FRAME_QUEUE_SLOTS - 1)] = frame;
    queue->head.store(head + 1, std::memory_order_release);
    return true;
}

const AudioFrame* frame_queue_peek(FrameQueue* queue) {
    const uint32_t tail = queue->tail.load(std::memory_order_relaxed);
    const uint32_t head = queue->head.load(std::memory_order_acquire);
    if (head == tail) return nullptr;
    return &queue->slots[tail & (FRAME_QUEUE_SLOTS - 1)];
}

void frame_queue_pop(FrameQueue* queue) {
    const uint32_t tail = queue->tail.load(std::memory_order_relaxed);
    queue->tail.store(tail + 1, std::memory_order_release);
}

uint32_t frame_queue_size(const FrameQueue* queue) {
    return queue->head.load(std::memory_order_acquire) - queue->tail.load(std::memory_order_acquire);
}
