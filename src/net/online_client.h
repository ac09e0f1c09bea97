// The online client as one record: its connection to the game server, the
// session that makes it a member of the server's world, the battles and the
// file transfers. Every function of the online client takes the record it
// works on, so a program (or a test) may hold several; the game program
// makes one, in app/.
//
// This header holds the records only; what each part does is in its own
// header (net/net.h, net/session.h, net/net_battle.h, net/net_files.h).
#pragma once
#include <cstdint>

#include "base/clock.h"
#include "base/errors.h"
#include "console/config.h"
#include "net/battle.h"
#include "net/downloads.h"
#include "net/kuski_cache.h"
#include "net/proto/codec.h"
#include "net/proto/frame.h"
#include "net/proto/socket.h"
#include "net/session_state.h"

struct addrinfo;
struct Csys;
struct Game;
struct CvarValues;
struct OnlineClient;

enum NetState : int {
    NET_STATE_DISCONNECTED = 0,
    NET_STATE_CONNECTED = 1,
    NET_STATE_CONNECTING = 2,
};

// A server message handler, registered by code. Codes without a handler end
// the connection as a protocol error.
using NetHandler = void (*)(OnlineClient* client, uint8_t code, const NetMessage& message);

// The one TCP connection: resolved and connected without blocking the frame.
struct NetConnection {
    int fd = NET_NO_SOCKET;
    bool connect_done = false;  // so closing shuts both directions down first
    NetResolve resolve;
    const addrinfo* address = nullptr;  // the address being tried; null while resolving
    char host[NET_HOST_SIZE] = {};
    int port = 0;
    // Why the attempt failed so far: the errno of the last address refused
    // (a refusal wins over other failures, since it says nobody listens),
    // and the seconds spent connecting, for the time-out.
    int os_error = 0;
    float waited = 0.0f;
};

// The connection's state and the network tick (net/net.h).
struct NetLink {
    bool started = false;
    NetState state = NET_STATE_DISCONNECTED;
    NetConnection connection;
    NetBuffers buffers;
    float leftover = 0.0f;
    uint64_t steps = 0;
    NetHandler handlers[NET_CODE_COUNT] = {};
    CvarValues* cvars = nullptr;  // host, port and the session's cvars
};

// The program's transfers over the connection (net/net_files.h).
struct NetFiles {
    Downloads downloads;
    bool started = false;
    Csys* console = nullptr;  // where follow-up commands run
    // A transfer message that could not be queued ends the connection, but
    // only once the transfer module has returned, so it never sees its own
    // records vanish under it.
    ErrorCode send_error = ERR_OK;
};

struct OnlineClient {
    // The game this client plays online (its runs are sent, other players
    // are spied on its level); null when there is none.
    Game* game = nullptr;
    // The frame clock whose time stamps arrivals, drives the spied riders'
    // playback and counts down battles (null: time stands at 0).
    const FrameClock* clock = nullptr;
    NetLink link;
    Session session;
    SessionHooks session_hooks;
    Battles battles;
    NetFiles files;
    // The kuskis met online, by id: names and shirts (created by its owner;
    // the client uses it once created).
    KuskiCache kuskis;
};

// The client whose commands run in this console (registered with them), or
// null.
inline OnlineClient* online_client_of(Csys* cs) { return static_cast<OnlineClient*>(console_of(cs)->online); }
// The time of the client's frame clock, seconds as Fixed.
inline Fixed online_now(const OnlineClient* client) { return client->clock ? client->clock->now : Fixed{0}; }
// The client a hook's user pointer stands for.
inline OnlineClient* online_client_at(void* user) { return static_cast<OnlineClient*>(user); }
