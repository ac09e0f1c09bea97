/*
 * Turns console lines, prompts and changed settings into actions of the online client. Connecting
 * is a chain of commands that run each other: online and login ask for one missing piece at a time
 * through a prompt whose answer runs the same command with one more argument, and a complete login
 * stores name and password hash and runs connect. Chat, rcon and replay settings are sent straight
 * away, but only while connected. A change of the online cvars is compared with the values seen
 * last, so that only what differs is announced. The functions at the end hand these actions to the
 * console and the game as hooks.
 */
#include "net/net_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/console_out.h"
#include "console/cmd_game.h"
#include "console/config.h"
#include "console/csys.h"
#include "console/cvar.h"
#include "console/cvar_table.h"
#include "net/net.h"
#include "net/proto/login_hash.h"
#include "net/online_client.h"
#include "net/session.h"
#include "sim/game.h"

#define HIGH_NAME_BYTES                                                                                           \
    "\x82\x84\x85\x86\x87\x89\x91\x92\x96\x9C\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF\xB1" \
    "\xB2\xB3\xB4\xB6\xB9\xBA\xBB\xBC\xBF\xC2\xC3\xC6\xE2"
#define PRINTABLE_NO_SPACE                                                                              \
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"

const char NET_USER_CHARACTERS[] = PRINTABLE_NO_SPACE HIGH_NAME_BYTES;
const char NET_PASSWORD_CHARACTERS[] = " " PRINTABLE_NO_SPACE HIGH_NAME_BYTES;
// 94 printable ASCII characters without the space, plus 40 bytes above the ASCII range; the
// subtracted 1 is the terminator. Adding or removing a character in either list means changing
// this sum.
static_assert(sizeof NET_USER_CHARACTERS - 1 == 94 + 40);

// The cvar table holds the salt as its own literal (the console sits below
// the protocol); it must be the one the server expects.
static_assert(std::string_view(CVAR_DEFAULT_PWDSALT) == LOGIN_SALT);

namespace {

constexpr int USER_PROMPT_LENGTH = 20;
constexpr int PASSWORD_PROMPT_LENGTH = 65;

// The values last seen of the online cvars, so the one change reaction they
// share knows which of them changed.
struct Seen {
    // False until the first values are recorded; on_online_cvar then only takes a baseline and
    // announces nothing.
    bool valid = false;
    int hidden = 0;
    int pubrecs = 2;
    int showothers = 1;
};
Seen seen;

CvarValues& cvars(Csys* cs) { return console_of(cs)->cvars; }

// Text as one argument of a console line: in double quotes, with a backslash
// before every quote and backslash (the tokeniser takes the next character
// literally). With for_template, every % is doubled as well, so the text can
// stand inside a prompt's command template.
void quote_argument(char* out, size_t size, const char* text, bool for_template) {
    size_t n = 0;
    // Drops what does not fit, always keeping two bytes back for the closing quote and the
    // terminator, so size must be at least 2. A character grows to two at most, so a buffer of
    // twice the text plus 4 holds everything.
    auto put = [&](char c) {
        if (n + 2 < size) out[n++] = c;
    };
    put('"');
    for (const char* p = text; *p; ++p) {
        if (*p == '"' || *p == '\\') put('\\');
        // The prompt's template is formatted once more when the answer is put in, which turns the
        // pair back into one: a%b is written as a%%b here and arrives as a%b.
        if (*p == '%' && for_template) put('%');
        put(*p);
    }
    out[n++] = '"';
    out[n] = 0;
}

// Connects only when both name and password hash are set. Without a name it runs login bare, which
// asks for both; without a hash it runs login with the name, which asks for the password. A
// completed login runs connect again, and this time it gets through.
void cmd_connect(Csys* cs, int, const char* const*) {
    OnlineClient* client = online_client_of(cs);
    CvarValues& cv = cvars(cs);
    if (!cv.name[0]) {
        csys_execute(cs, "login", true, CSYS_SOURCE_NORMAL);
        return;
    }
    if (!cv.pwdhash[0]) {
        char line[2 * sizeof cv.name + 16];
        char quoted[2 * sizeof cv.name + 4];
        // Not for a template: the line is executed directly and never formatted again, so a
        // doubled percent sign would stay in the name.
        quote_argument(quoted, sizeof quoted, cv.name, false);
        std::snprintf(line, sizeof line, "login %s", quoted);
        csys_execute(cs, line, true, CSYS_SOURCE_NORMAL);
        return;
    }
    net_connect(client);
}

void cmd_disconnect(Csys* cs, int, const char* const*) {
    OnlineClient* client = online_client_of(cs);
    net_disconnect(client);
}

// The change reaction is called by hand after a successful parse. A refused value is reported
// through cs->error and causes no reaction; an unknown cvar name is passed over.
void set_text_cvar(Csys* cs, const char* name, const char* value) {
    if (Cvar* cvar = csys_find_cvar(cs, name)) {
        if (cvar_parse(cvar, value, cs->error) && cvar->on_change) cvar->on_change(cs);
    }
}

// argc counts the command's own name, so 1, 2 and 3 mean nothing given, a user given, and both
// given. The first two only open a prompt.
void cmd_login(Csys* cs, int argc, const char* const* argv) {
    if (argc == 1) {
        console_ask_text(cs, "Enter username:", "", "login \"%s\"", USER_PROMPT_LENGTH, NET_USER_CHARACTERS);
        return;
    }
    if (argc == 2) {
        char quoted[2 * CSYS_ARG_SIZE + 4];
        quote_argument(quoted, sizeof quoted, argv[1], true);
        char command[sizeof quoted + 16];
        // The doubled percent sign survives this formatting as the %s that the answer will fill:
        // for the user Bob the template becomes login "Bob" "%s".
        std::snprintf(command, sizeof command, "login %s \"%%s\"", quoted);
        console_ask_text(cs, "Enter password:", "", command, PASSWORD_PROMPT_LENGTH, NET_PASSWORD_CHARACTERS, true);
        return;
    }
    if (argc != 3) {
        cs->error("login (<user>) (<pwd>)");
        return;
    }
    char user[NET_USER_NAME];
    std::snprintf(user, sizeof user, "%s", argv[1]);
    // Only this hash goes into a cvar, never the password. Both cvars must be set before connect
    // runs, because cmd_connect reads them to decide whether to ask again.
    char hash[LOGIN_HASH_TEXT];
    login_prehash(hash, argv[2], cvars(cs).pwdsalt);
    set_text_cvar(cs, "name", user);
    set_text_cvar(cs, "pwdhash", hash);
    csys_execute(cs, "connect", true, CSYS_SOURCE_NORMAL);
}

void cmd_netstats(Csys* cs, int, const char* const*) {
    OnlineClient* client = online_client_of(cs);
    net_print_stats(client);
}

constexpr int SERVER_PROMPT_LENGTH = 127 + 6;  // host's longest and ":49151"

// "host", "host:port" or "[v6 address]:port" into the host and port
// settings; false after an error notification naming what was wrong.
bool set_server(Csys* cs, const char* server) {
    char host[256];
    std::snprintf(host, sizeof host, "%s", server);
    const char* port = nullptr;
    // With a leading bracket the search for the port's colon starts at the closing one, so the
    // colons inside a v6 address are not taken for it.
    char* close = host[0] == '[' ? std::strchr(host, ']') : nullptr;
    char* colon = close ? std::strchr(close, ':') : std::strchr(host, ':');
    // A bare IPv6 address has several colons and no port.
    if (colon && !close && std::strchr(colon + 1, ':')) colon = nullptr;
    if (colon) {
        *colon = 0;
        port = colon + 1;
    }
    if (close) {
        *close = 0;
        // Drops the opening bracket. For [x]:49151 the host is by now "[x", and moving 2 bytes
        // takes the x and the terminator along. The ranges overlap, hence memmove.
        std::memmove(host, host + 1, std::strlen(host));
    }
    Cvar* host_cvar = csys_find_cvar(cs, "host");
    Cvar* port_cvar = csys_find_cvar(cs, "port");
    if (!host_cvar || !port_cvar) return false;
    if (!host[0]) {
        console_error_notify("host: no server named");
        return false;
    }
    if (!cvar_parse(host_cvar, host, console_error_notify)) return false;
    // Without a port in the text, the port setting keeps its value.
    if (port && !cvar_parse(port_cvar, port, console_error_notify)) return false;
    return true;
}

// The Online entry of the main menu: the user interface's connect form, which
// runs this command again with everything typed; without an interface, three
// prompts (server, name, password), each starting from what was typed last
// (the host, port and name settings), ending in login. A name whose password
// hash is kept connects without asking for the password again. Connected, it
// shows the online window instead.
void cmd_online(Csys* cs, int argc, const char* const* argv) {
    OnlineClient* client = online_client_of(cs);
    CvarValues& cv = cvars(cs);
    if (net_is_connected(client)) {
        csys_execute(cs, "focusnet", true, CSYS_SOURCE_NORMAL);
        return;
    }
    if (argc > 4) {
        cs->error("usage: online [host[:port] [user [password]]]");
        return;
    }
    // The form takes over only when nothing was typed; a line with arguments goes through the
    // steps below even with an interface.
    if (argc == 1 && console_of(cs)->hooks.ask_connect) {
        console_of(cs)->hooks.ask_connect(console_of(cs)->hooks.user);
        return;
    }
    if (argc == 1) {
        char server[sizeof cv.host + 8];
        std::snprintf(server, sizeof server, "%s:%d", cv.host, cv.port);
        console_ask_text(cs, "Server (host:port):", server, "online \"%s\"", SERVER_PROMPT_LENGTH,
                         PRINTABLE_NO_SPACE);
        return;
    }
    // Runs on every round that has a server argument, so host and port are stored before the name
    // is asked for, and a bad server ends the chain at once.
    if (!set_server(cs, argv[1])) return;
    char server[2 * CSYS_ARG_SIZE + 4];
    // Quoted for a template, because the server is carried along inside the command of the next
    // prompt.
    quote_argument(server, sizeof server, argv[1], true);
    if (argc == 2) {
        char command[sizeof server + 16];
        std::snprintf(command, sizeof command, "online %s \"%%s\"", server);
        console_ask_text(cs, "Your name on the server:", cv.name, command, USER_PROMPT_LENGTH - 1,
                         NET_USER_CHARACTERS);
        return;
    }
    if (argc == 3) {
        // The kept hash belongs to the name in the settings, so it may stand in for the password
        // only if the typed name is exactly that one.
        if (std::strcmp(argv[2], cv.name) == 0 && cv.pwdhash[0]) {
            net_connect(client);
            return;
        }
        char user[2 * CSYS_ARG_SIZE + 4];
        quote_argument(user, sizeof user, argv[2], true);
        char command[sizeof server + sizeof user + 16];
        std::snprintf(command, sizeof command, "online %s %s \"%%s\"", server, user);
        console_ask_text(cs, "Password:", "", command, PASSWORD_PROMPT_LENGTH, NET_PASSWORD_CHARACTERS, true);
        return;
    }
    // Calls the login handler directly with the three arguments it expects for a complete login,
    // so the password need not be quoted and parsed again.
    const char* login[] = {"login", argv[2], argv[3]};
    cmd_login(cs, 3, login);
}

}  // namespace

// Channel and text are cut to the sizes of their message fields. The result of net_send is not
// looked at, since it reports a failure and drops the connection itself; callers check beforehand
// that there is a connection.
void net_send_chat(OnlineClient* client, const char* channel, const char* text) {
    MsgCChat m{};
    std::snprintf(m.channel, sizeof m.channel, "%s", channel);
    std::snprintf(m.text, sizeof m.text, "%s", text);
    net_send(client, MSG_CCHAT, &m);
}

namespace {

void cmd_say(Csys* cs, int argc, const char* const* argv) {
    OnlineClient* client = online_client_of(cs);
    if (argc != 2 && argc != 3) {
        cs->error("usage: say msg [chan]");
        return;
    }
    if (!net_is_connected(client)) {
        console_error("Need to be connected to use chat");
        return;
    }
    // The message is a single argument, so a text with spaces has to be quoted on the console
    // line.
    net_send_chat(client, argc == 3 ? argv[2] : "#main", argv[1]);
}

// Travels as an ordinary chat message; the channel name "rcon" is what sets it apart.
void cmd_rcon(Csys* cs, int argc, const char* const* argv) {
    OnlineClient* client = online_client_of(cs);
    if (argc != 2) {
        cs->error("usage: rcon cmd");
        return;
    }
    if (!net_is_connected(client)) {
        console_error("Need to be connected to send rcon commands");
        return;
    }
    net_send_chat(client, "rcon", argv[1]);
}

void cmd_recpublic(Csys* cs, int argc, const char* const* argv) {
    OnlineClient* client = online_client_of(cs);
    if (argc != 3) {
        cs->error("usage: recpublic id public");
        return;
    }
    const long long id = std::strtoll(argv[1], nullptr, 10);
    // The remainder keeps the state within three values: 4 becomes 1. It also keeps the sign, so
    // -1 stays negative and is refused below.
    const long long state = std::strtoll(argv[2], nullptr, 10) % 3;
    if (state < 0 || !net_is_connected(client)) return;
    // Relies on the codes for private, public and the third state being consecutive from
    // CSET_REPLAY_PRIVATE.
    session_send_setting(client, static_cast<uint8_t>(CSET_REPLAY_PRIVATE + state), id);
}

// The rows marked CMD_SECRET are the two commands that take a password as an argument; a new
// command that does so needs the mark too.
const CsysCommandRow kCommands[] = {
    {"connect", cmd_connect, CMD_ONLINE, "", "connects to host:port and logs in as name"},
    {"disconnect", cmd_disconnect, CMD_ONLINE, "", "closes the connection to the server"},
    {"login", cmd_login, CMD_ONLINE | CMD_SECRET, "[user [password]]", "logs in with a name and password (asks for what is missing)"},
    {"netstats", cmd_netstats, CMD_ONLINE, "", "prints the network counters"},
    {"online", cmd_online, CMD_ONLINE | CMD_SECRET, "[host[:port] [user [password]]]",
     "connects to a server, asking for what is missing (the main menu's Online entry)"},
    {"say", cmd_say, CMD_ONLINE, "msg [chan]", "sends a chat line (channel #main when left out)"},
    {"rcon", cmd_rcon, CMD_ONLINE, "cmd", "sends a command to the server's operator console"},
    {"recpublic", cmd_recpublic, CMD_ONLINE, "id public", "makes your replay private (0), public (1) or public to those who see you (2)"},
};

// Shared by hidden, pubrecs and showothers, and not told which one changed, so it compares all
// three with the values seen before.
void on_online_cvar(Csys* cs) {
    OnlineClient* client = online_client_of(cs);
    const CvarValues& cv = cvars(cs);
    const Seen before = seen;
    // Recorded before the connection is checked, so a change made offline becomes the new baseline
    // and is not announced by a later reaction.
    seen = Seen{true, cv.hidden, cv.pubrecs, cv.showothers};
    if (!before.valid || !net_is_connected(client)) return;
    if (cv.hidden != before.hidden) {
        static const char* const texts[] = {"You are VISIBLE to everyone", "You are visible only to your team",
                                            "You are HIDDEN from everyone"};
        // The setting's code is also the index into the three texts, so cset_kind_hidden must
        // return 0 to 2 in the order they are listed.
        const uint8_t kind = cset_kind_hidden(cv.hidden);
        console_info_notify("%s", texts[kind]);
        session_send_setting(client, kind, 0);
    }
    if (cv.pubrecs != before.pubrecs) {
        static const char* const texts[] = {"New replays are NOT PUBLIC", "New replays are PUBLIC",
                                            "New replays are public to kuskis that can see you"};
        // The text index is kept in range: a pubrecs of 5 shows the text for 1.
        const int shown = cv.pubrecs >= 0 && cv.pubrecs <= 2 ? cv.pubrecs : 1;
        console_info_notify("%s", texts[shown]);
        session_send_setting(client, cset_kind_pubrecs(cv.pubrecs), 0);
    }
    // Announced only; unlike the other two, this setting sends nothing to the server.
    if (cv.showothers != before.showothers) {
        console_info_notify("%s", cv.showothers ? "Other players are VISIBLE" : "Other players are HIDDEN");
    }
}

void move_spy(void* user, int step) {
    OnlineClient* client = online_client_at(user);
    session_move_spy_cursor(client, step);
}
bool spying(void* user) {
    OnlineClient* client = online_client_at(user);
    return session_spied_user(client) != nullptr;
}
// Spying is ended through the cursor function as well, with a step of 0.
void stop_spying(void* user) {
    OnlineClient* client = online_client_at(user);
    session_move_spy_cursor(client, 0);
}
void disconnect(void* user) {
    OnlineClient* client = online_client_at(user);
    net_disconnect(client);
}

}  // namespace

// Takes the current cvar values as the baseline, so the first change after this is compared with
// real values and not with the defaults in Seen.
ErrorCode net_register_commands(Csys* cs) {
    TRY(csys_add_commands(cs, kCommands));
    const CvarValues& cv = cvars(cs);
    seen = Seen{true, cv.hidden, cv.pubrecs, cv.showothers};
    return ERR_OK;
}

void net_set_cvar_hooks(CvarHooks* hooks) { hooks->on_change[CVAR_HOOK_ONLINE] = on_online_cvar; }

void net_fill_command_hooks(GameCommandHooks* hooks) { hooks->move_spy_cursor = move_spy; }

void net_fill_game_hooks(GameHooks* hooks) {
    hooks->spying = spying;
    hooks->stop_spying = stop_spying;
}

void net_fill_console_hooks(ConsoleHooks* hooks) { hooks->disconnect = disconnect; }
