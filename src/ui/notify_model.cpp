/*
 * Queues short messages and decides, one frame at a time, which of them is on show.
 * notify_queue_push adds a text at the end, and notify_queue_frame moves the oldest into shown and
 * tells the caller what to do with the window.
 */
#include "ui/notify_model.h"

#include <cstring>

#include "base/strings.h"

namespace {

bool is_waiting(const NotifyQueue& queue, const char* text) {
    if (ringqueue_empty(queue.waiting)) return false;
    int64_t count = ringqueue_count(queue.waiting);
    for (int64_t i = 0; i < count; ++i) {
        // The mask wraps the index and needs a power-of-two capacity: with capacity 8 and head 6,
        // i = 3 gives 9 & 7 = slot 1.
        int64_t slot = (queue.waiting.head + i) & (queue.waiting.capacity - 1);
        auto* n = static_cast<const Notification*>(ringqueue_slot(queue.waiting, slot));
        if (std::strcmp(n->text, text) == 0) return true;
    }
    return false;
}

}  // namespace

ErrorCode notify_queue_init(NotifyQueue& queue) {
    queue = NotifyQueue{};
    return ringqueue_init(&queue.waiting, sizeof(Notification), 8, heap_allocator());
}

void notify_queue_free(NotifyQueue& queue) { ringqueue_free(&queue.waiting); }

bool notify_queue_push(NotifyQueue& queue, const char* text, bool error) {
    // shown keeps its text after the window hides, so it counts as a repeat only while visible.
    if ((queue.visible && std::strcmp(queue.shown.text, text) == 0) || is_waiting(queue, text)) return false;
    Notification n{};
    copy_bounded(n.text, text);
    n.error = error;
    return ringqueue_push(&queue.waiting, &n) <= 0;
}

int notify_queue_frame(NotifyQueue& queue, double now, float notify_time, float queue_time) {
    double up = now - queue.shown_since;
    if (ringqueue_empty(queue.waiting)) {
        if (queue.visible && up >= notify_time) {
            queue.visible = false;
            return NOTIFY_HIDE;
        }
        return NOTIFY_UNCHANGED;
    }
    // With times of 4 and 1 seconds, a waiting text replaces an ordinary one after 1 second but an
    // error only after 4.
    float limit = queue.shown.error ? notify_time : queue_time;
    if (queue.visible && up < limit) return NOTIFY_UNCHANGED;
    ringqueue_pop_copy(&queue.waiting, &queue.shown);
    queue.visible = true;
    queue.shown_since = now;
    return NOTIFY_SHOW;
}
