/*
 * Routes one line of chat to the admin commands, to everyone or to a single player. Commands leave
 * before the mute and rate checks, so these hold back chat lines alone. The sender's name comes
 * from the account, not from the message.
 */
#include "server/chat.h"

#include <cstring>

#include "base/strings.h"
#include "server/cluster_news.h"
#include "server/rcon.h"

void chat_line(World* w, Client* c, const MsgCChat& m) {
    if (std::strcmp(m.channel, "rcon") == 0) {
        rcon_command(w, c, m.text);
        return;
    }
    if (w->now_ms < c->muted_until_ms) {
        world_notice(w, c, "server", true, "You are muted");
        return;
    }
    if (!rate_take(&c->chat, w->now_ms)) {
        world_notice(w, c, "server", true, "Slow down: chat is limited to one line a second");
        return;
    }
    MsgSChat out{};
    copy_bounded(out.sender, c->account.name);
    copy_bounded(out.text, m.text);
    if (std::strcmp(m.channel, "#main") == 0) {
        copy_bounded(out.channel, "#main");
        // Framed once and shared by the receivers. If framing fails, neither the players here nor
        // the cluster get the line.
        WorldFrame f;
        if (!world_frame(MSG_SCHAT, &out, &f)) return;
        world_send_frame(w, c, f);
        world_news(w, f, [&](const Client& o) { return &o != c; });
        if (w->cluster) cluster_tell_chat(w->cluster, c->account.name, out.text);
        return;
    }
    // Any other channel names a player: a private line to them, echoed.
    Client* to = world_find_user(w, m.channel);
    // A hidden player gets the same answer as a missing one, so the reply does not reveal them.
    if (!to || !world_can_see(*c, *to)) {
        world_notice(w, c, "server", true, "No player or channel \"%s\"", m.channel);
        return;
    }
    copy_bounded(out.channel, to->account.name);
    world_send(w, to, MSG_SCHAT, &out);
    if (to != c) world_send(w, c, MSG_SCHAT, &out);
}
