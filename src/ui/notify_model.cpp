/*
 * Keeps one notification on show and the rest in a queue that notify_queue_frame advances by at
 * most one message a call, using the caller's clock. notify_queue_init must succeed before
 * anything is pushed.
 */
#include "ui/notify_model.h"

#include <cstring>

#include "base/strings.h"

namespace {

bool is_waiting(const NotifyQueue& queue, const char* text) {
    for (int64_t i = 0; i < queue.waiting.size(); ++i)
        if (std::strcmp(queue.waiting[i].text, text) == 0) return true;
    return false;
}

}  // namespace

ErrorCode notify_queue_init(NotifyQueue& queue) {
    queue = NotifyQueue{};
    return queue.waiting.init(8);
}

void notify_queue_free(NotifyQueue& queue) { queue.waiting.free(); }

bool notify_queue_push(NotifyQueue& queue, const char* text, bool error) {
    if ((queue.visible && std::strcmp(queue.shown.text, text) == 0) || is_waiting(queue, text)) return false;
    Notification n{};
    copy_bounded(n.text, text);
    n.error = error;
    // Error codes above zero are failures, so this is true once the text is queued.
    return queue.waiting.push(n) <= 0;
}

int notify_queue_frame(NotifyQueue& queue, double now, float notify_time, float queue_time) {
    double up = now - queue.shown_since;
    if (queue.waiting.empty()) {
        if (queue.visible && up >= notify_time) {
            queue.visible = false;
            return NOTIFY_HIDE;
        }
        return NOTIFY_UNCHANGED;
    }
    // The limit depends on the message being replaced, not on the one waiting: a shown error keeps
    // its full notify_time.
    float limit = queue.shown.error ? notify_time : queue_time;
    if (queue.visible && up < limit) return NOTIFY_UNCHANGED;
    (void)queue.waiting.pop(&queue.shown);
    queue.visible = true;
    queue.shown_since = now;
    return NOTIFY_SHOW;
}
