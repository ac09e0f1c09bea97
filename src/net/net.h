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

struct CvarValues;

enum NetState : int {
    NET_STATE_DISCONNECTED = 0,
    NET_STATE_CONNECTED = 1,
    NET_STATE_CONNECTING = 2,
};

// 1/240 s, the length of one network step.
constexpr float NET_STEP_SECONDS = 0.004166667f;

// A server message handler, registered by code. Codes without a handler end
// the connection as a protocol error.
using NetHandler = void (*)(uint8_t code, const NetMessage& message);

// The settings the client reads: host, port and the session's cvars. The
// program points this at its console's variables; tests at their own record.
void net_set_cvars(CvarValues* cvars);
CvarValues* net_cvars();

// Start-up: buffers (2 when memory runs out), disconnected, the session's
// handlers and the codec tables. Shut-down closes a connection without a
// word and frees the buffers.
ErrorCode net_init();
void net_shutdown();
bool net_started();

// Opens a connection to cvar host, port cvar port (disconnecting first).
void net_connect();
// The orderly disconnect the user asks for: a run in progress is reported
// ended first, then the connection is dropped.
void net_disconnect();
bool net_is_connected();
NetState net_state();

// Frames and queues one client message; it leaves at the next flush. A
// failure (result above 0) reports the send error text and drops the
// connection; negative values count as success.
ErrorCode net_send(uint8_t code, const void* record);
// The same without the reaction, for callers that report it themselves.
ErrorCode net_queue(uint8_t code, const void* record);
// "Send buffer overflow" (7), "Protocol code not implemented" (11), else
// "Unknown error".
const char* net_send_error_text(ErrorCode error);

// The network tick: frame_time seconds of real time turned into steps.
void net_update(float frame_time);
// Steps run by net_update since start-up.
uint64_t net_steps_run();
// One step, and the socket service of a step (receive, handle, flush), for
// tests and for the orderly disconnect.
void net_step();

// The single way a connection ends (also from connecting): close, reset the
// buffers, clear the session, hide the online window, report
// "Disconnected from server" when a connection had been made.
void net_drop();

void net_set_handler(uint8_t code, NetHandler handler);
// Bytes framed and waiting in the send half.
size_t net_send_pending();
// Runs the handler registered for a message as if it had just arrived
// (benchmarks and tests feed the session this way); false without one.
bool net_handle_message(uint8_t code, const NetMessage& message);
const NetStats& net_stats();
// The six lines of `netstats`.
void net_print_stats();
