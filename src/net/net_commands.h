// The online commands (connect, disconnect, login, netstats, say, rcon,
// recpublic) and the reactions to the online
// cvars (hidden, pubrecs, showothers), registered by the online client into
// the program's console.
#pragma once
#include "base/errors.h"

struct OnlineClient;
struct Csys;
struct CvarHooks;
struct GameCommandHooks;
struct GameHooks;
struct ConsoleHooks;

[[nodiscard]] ErrorCode net_register_commands(Csys* cs);
// The change reaction of hidden, pubrecs and showothers.
void net_set_cvar_hooks(CvarHooks* hooks);
// The spy cursor for spynext/spyprev/spynone and the game's questions about
// spying; the console's disconnect (on exit).
void net_fill_command_hooks(GameCommandHooks* hooks);
void net_fill_game_hooks(GameHooks* hooks);
void net_fill_console_hooks(ConsoleHooks* hooks);
// Says text on a channel ("#main", "rcon"); a failed send drops the
// connection.
void net_send_chat(OnlineClient* client, const char* channel, const char* text);

// The characters the user-name and password prompts accept.
extern const char NET_USER_CHARACTERS[];
extern const char NET_PASSWORD_CHARACTERS[];
