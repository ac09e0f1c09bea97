// Routing of chat lines and server notices by channel.
#include <cstring>

#include "base/console_out.h"
#include "base/message_log.h"
#include "console/cvar_table.h"
#include "net/net.h"
#include "net/online_client.h"
#include "net/session.h"

// Each case returns, so the order of the tests decides. #main goes to the chat log and not to the
// console; the sender "out" marks plain output on the server and rcon channels, and whatever else
// arrives on those two is shown as an error.
void session_route_chat(OnlineClient* client, const MsgSChat& chat) {
    const bool server = std::strcmp(chat.channel, "server") == 0;
    const bool rcon = std::strcmp(chat.channel, "rcon") == 0;
    if (std::strcmp(chat.channel, "#main") == 0) {
        message_log_add(&client->session.chat, log_record_make(LOG_LEVEL_INFO, chat.sender, chat.text),
                        MESSAGE_LOG_WINDOW);
        return;
    }
    if ((server || rcon) && std::strcmp(chat.sender, "out") == 0) {
        if (server)
            console_info_notify("[%s] %s", chat.channel, chat.text);
        else
            console_info("[%s] %s", chat.channel, chat.text);
        return;
    }
    if (server) {
        console_error_notify("[%s] %s", chat.channel, chat.text);
        // A failed login forgets what was wrong, so the next connect asks again.
        if (CvarValues* cv = net_cvars(client)) {
            // strcmp needs the server's exact wording, so a notice phrased otherwise leaves both
            // settings as they are.
            if (std::strcmp(chat.text, "Login failed: user doesn't exist") == 0) cv->name[0] = 0;
            if (std::strcmp(chat.text, "Login failed: incorrect password") == 0) cv->pwdhash[0] = 0;
        }
        return;
    }
    if (rcon) {
        console_error("[%s] %s", chat.channel, chat.text);
        return;
    }
    console_info("[%s] <%s> %s", chat.channel, chat.sender, chat.text);
}
