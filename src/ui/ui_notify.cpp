/*
 * Copies a line of text into a heap-allocated notification, queues it for the panel together with
 * the function that frees it, then requests the window and plays a sound.
 */
#include "ui/ui_notify.h"

#include <cstdio>
#include <new>

#include "base/log.h"
#include "base/ui_queue.h"
#include "ui/ui_sounds.h"

void ui_notification_free(void* notification) { delete static_cast<UiNotification*>(notification); }

void ui_notify(const char* text, bool error) {
    UiNotification* notification = new (std::nothrow) UiNotification;
    if (!notification) {
        log_error("memory");
        return;
    }
    notification->error = error;
    // A null text becomes an empty line.
    std::snprintf(notification->text, sizeof notification->text, "%s", text ? text : "");
    ui_post_data(UI_NOTIFY_WINDOW, UI_NOTIFY_PANEL, notification, ui_notification_free);
    ui_post_request(UI_NOTIFY_WINDOW, UI_ANY, UI_REQ_SHOW_WINDOW, 1);
    ui_sound(UI_SOUND_NOTIFY);
}
