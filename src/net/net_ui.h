// The online client's side of the user interface's hooks: whether a
// connection is up, saying a line typed in the chat panel, and the rows of
// the online tables (ui/online_list.h) from the session's lists and tables
// and the battle queue. Installed while the client runs; the user interface
// has one online client.
#pragma once

struct OnlineClient;

void net_install_ui_hooks(OnlineClient* client, bool on);
