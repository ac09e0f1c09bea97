// Notifications: a line shown for a few seconds in the notification window
// (WND_NOTIFY, PNL_NOTIFY). The notification panel receives each one as data
// and owns it; the console's notify channels and the `notify` and `error`
// commands come here.
#pragma once

constexpr int UI_NOTIFY_WINDOW = 5;
constexpr int UI_NOTIFY_PANEL = 26;
constexpr int UI_NOTIFY_TEXT_SIZE = 256;

struct UiNotification {
    bool error;
    char text[UI_NOTIFY_TEXT_SIZE];
};

// Hands the text (cut at 255 characters) to the notification panel and shows
// its window. "memory" is logged when the notification cannot be allocated.
void ui_notify(const char* text, bool error);
// Frees a notification the panel received.
void ui_notification_free(void* notification);
