/*
 * Keeps one copy of the client's hooks and calls each when it is set, passing its user pointer
 * along.
 */
#include "ui/ui_net.h"

namespace {
UiNetHooks g_hooks;
}

void ui_set_net_hooks(const UiNetHooks* hooks) { g_hooks = hooks ? *hooks : UiNetHooks{}; }
bool ui_net_connected() { return g_hooks.connected && g_hooks.connected(g_hooks.user); }
void ui_net_say(const char* text, const char* channel) {
    if (g_hooks.say) g_hooks.say(g_hooks.user, text, channel);
}
