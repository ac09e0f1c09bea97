// The online client's connection: the one TCP connection to the game server,
// resolved and connected without blocking the frame, with the framed receive
// and send halves of net/proto/frame.h, the network tick the main loop runs
// once per frame, and the single way a connection ends (net_drop).
//
// The tick runs fixed steps of 1/240 s. A step while connecting polls the
// pending connect; a step while connected turns the local game events into
// messages (net/session.h), receives, calls the handler registered for every
// message code, and flushes the send half. Every failure on an established
// connection drops it: nothing is retried and nothing reconnects by itself.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "net/proto/codec.h"
#include "net/proto/frame.h"
#include "net/online_client.h"

struct CvarValues;

// 1/240 s, the length of one network step.
constexpr float NET_STEP_SECONDS = 0.004166667f;
// How long a connect (the name lookup included) may take before it is given
// up as timed out.
constexpr float NET_CONNECT_TIMEOUT_SECONDS = 10.0f;

// The settings the client reads: host, port and the session's cvars. The
// program points this at its console's variables; tests at their own record.
// Every function takes the client it works on (net/online_client.h).
void net_set_cvars(OnlineClient* client, CvarValues* cvars);
CvarValues* net_cvars(OnlineClient* client);

// Start-up: buffers (ERR_MEMORY when memory runs out), disconnected, the session's
// handlers and the codec tables. Shut-down closes a connection without a
// word and frees the buffers.
[[nodiscard]] ErrorCode net_init(OnlineClient* client);
void net_shutdown(OnlineClient* client);
bool net_started(OnlineClient* client);

// Opens a connection to cvar host, port cvar port (disconnecting first).
void net_connect(OnlineClient* client);
// The orderly disconnect the user asks for: a run in progress is reported
// ended first, then the connection is dropped.
void net_disconnect(OnlineClient* client);
bool net_is_connected(OnlineClient* client);
NetState net_state(OnlineClient* client);

// Frames and queues one client message; it leaves at the next flush. A
// failure (result above 0) reports the send error text and drops the
// connection; negative values count as success.
ErrorCode net_send(OnlineClient* client, uint8_t code, const void* record);
// The same without the reaction, for callers that report it themselves.
[[nodiscard]] ErrorCode net_queue(OnlineClient* client, uint8_t code, const void* record);
// "Send buffer overflow" (ERR_CAPACITY), "Protocol code not implemented"
// (ERR_UNSUPPORTED), else
// "Unknown error".
const char* net_send_error_text(ErrorCode error);

// The network tick: frame_time seconds of real time turned into steps.
void net_update(OnlineClient* client, float frame_time);
// Steps run by net_update since start-up.
uint64_t net_steps_run(OnlineClient* client);
// One step, and the socket service of a step (receive, handle, flush), for
// tests and for the orderly disconnect.
void net_step(OnlineClient* client);

// The single way a connection ends (also from connecting): close, reset the
// buffers, clear the session, hide the online window, report
// "Disconnected from server" when a connection had been made.
void net_drop(OnlineClient* client);

void net_set_handler(OnlineClient* client, uint8_t code, NetHandler handler);
// Bytes framed and waiting in the send half.
size_t net_send_pending(OnlineClient* client);
// Runs the handler registered for a message as if it had just arrived
// (benchmarks and tests feed the session this way); false without one.
bool net_handle_message(OnlineClient* client, uint8_t code, const NetMessage& message);
const NetStats& net_stats(OnlineClient* client);
// The six lines of `netstats`.
void net_print_stats(OnlineClient* client);
