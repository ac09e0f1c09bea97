// Notifications: short messages over the game (a saved replay, a refused
// setting). They wait in a first-in first-out queue and are shown one at a
// time: the shown one is replaced by the next waiting one once it has been
// up `ui_notifytime` seconds (an error) or `ui_notifyqtime` seconds, and the
// window hides when nothing waits and the shown one has been up
// `ui_notifytime` seconds. A text already waiting, or the one on show, is
// not queued again, so a repeated message is shown once.
#pragma once
#include "base/queue.h"

constexpr int NOTIFY_TEXT_SIZE = 256;

struct Notification {
    char text[NOTIFY_TEXT_SIZE];
    bool error;
};

struct NotifyQueue {
    Queue<Notification> waiting;
    Notification shown = {};
    bool visible = false;
    double shown_since = 0;  // seconds, the caller's clock
};

[[nodiscard]] ErrorCode notify_queue_init(NotifyQueue& queue);
void notify_queue_free(NotifyQueue& queue);
// False when the text was not queued: a repeat of the one shown or waiting,
// or no memory to queue it (nothing logs that; the notification is lost).
bool notify_queue_push(NotifyQueue& queue, const char* text, bool error);

// What a frame changed.
enum : int { NOTIFY_UNCHANGED = 0, NOTIFY_SHOW = 1, NOTIFY_HIDE = 2 };
// One frame at time `now` with the two cvars: shows the next waiting text
// when the window is hidden or the shown text has been up long enough, or
// hides the window.
int notify_queue_frame(NotifyQueue& queue, double now, float notify_time, float queue_time);
