// What the user interface asks of the online client, which sits above it:
// whether a connection is up (the online panels' commands act only then)
// and saying a chat line. The client installs these when it starts.
#pragma once

struct UiNetHooks {
    void* user = nullptr;
    bool (*connected)(void* user) = nullptr;
    // Says a line typed in the chat panel on a channel ("#main").
    void (*say)(void* user, const char* text, const char* channel) = nullptr;
};

// Null removes them: not connected, chat lines go nowhere.
void ui_set_net_hooks(const UiNetHooks* hooks);
bool ui_net_connected();
void ui_net_say(const char* text, const char* channel);
