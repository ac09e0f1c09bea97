// Framing and the connection buffers. Every message on the TCP stream is a
// three-byte header followed by its payload (net/proto/codec.h):
//
//     offset 0  2 bytes  payload length, unsigned little-endian (header not counted)
//     offset 2  1 byte   message code
//     offset 3  length   payload
//
// A frame is at most NET_HALF_BYTES long. NetBuffers is one allocation of
// 32768 bytes split into a receive half and a send half of 16384 each. Frames
// are built in place in the send half and decoded straight out of the receive
// half into a caller's record; nothing is allocated per message.
//
// The record holds the direction this end sends in: a client sends
// NET_TO_SERVER (and so decodes NET_TO_CLIENT), a server the reverse.
//
// Sending:    netbuf_queue(&b, code, &record)     frames one message (ERR_CAPACITY or ERR_UNSUPPORTED)
//             netbuf_pending(b, &at) / netbuf_sent(&b, n)   hand bytes to a socket
// Receiving:  netbuf_recv_space(&b, &at, &room) / netbuf_received(&b, n)   (a socket)
//             or netbuf_push(&b, data, n)          (copy in: tests, fuzzing)
//             while ((r = netbuf_take(&b, &code, &message)) == 0) handle(code, message);
//             r == ERR_WOULD_BLOCK: wait for more bytes; r > 0: protocol failure
//
// A reassembler takes input split at any byte (a header split after its first
// byte included): netbuf_take answers ERR_WOULD_BLOCK until a whole frame is
// unread, and then moves the partial tail to the start of the receive half so
// the next receive has room behind it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "net/proto/codec.h"

constexpr size_t NET_BUFFER_BYTES = 32768;
constexpr size_t NET_HALF_BYTES = NET_BUFFER_BYTES / 2;
constexpr size_t NET_FRAME_HEADER = 3;
constexpr size_t NET_FRAME_MAX = NET_HALF_BYTES;

// Zeroed whenever the buffers are reset.
struct NetStats {
    uint64_t sent = 0;         // bytes handed to the socket
    uint64_t received = 0;     // bytes received
    uint64_t send_moved = 0;   // bytes moved by send compaction
    uint64_t recv_moved = 0;   // bytes moved by receive compaction
    uint64_t recv_max = 0;     // largest receive fill seen
    uint64_t send_max = 0;     // largest send fill seen
};

struct NetBuffers {
    uint8_t* block = nullptr;  // NET_BUFFER_BYTES, owned
    NetDirection sends = NET_TO_SERVER;
    // Receive half: [recv_read, recv_write) received and not yet decoded.
    uint8_t* recv_start = nullptr;
    uint8_t* recv_read = nullptr;
    uint8_t* recv_write = nullptr;
    // Send half: [send_start, send_write) framed and not yet sent.
    uint8_t* send_start = nullptr;
    uint8_t* send_write = nullptr;
    NetStats stats;
};

// Allocates the halves (ERR_MEMORY when memory runs out); `sends` is this end's direction.
[[nodiscard]] ErrorCode netbuf_init(NetBuffers* b, NetDirection sends);
void netbuf_free(NetBuffers* b);
// Every cursor back to its start, statistics zeroed.
void netbuf_reset(NetBuffers* b);

// Frames one message behind the queued ones: ERR_CAPACITY when the header or the
// payload does not fit in the send half, ERR_UNSUPPORTED when `code` has no encoder in
// the sending direction. Nothing is committed on failure.
[[nodiscard]] ErrorCode netbuf_queue(NetBuffers* b, uint8_t code, const void* record);
// Bytes framed and not yet sent; *at points at the first of them.
size_t netbuf_pending(const NetBuffers& b, const uint8_t** at);
// The socket took n of the pending bytes: the rest moves to the start.
void netbuf_sent(NetBuffers* b, size_t n);

// Free room behind the received bytes. Fails with ERR_GENERAL unless the unread bytes
// begin at the start of the half (netbuf_take restores that whenever it runs
// out of whole frames). *room may be 0: a half filled by one unfinished frame.
[[nodiscard]] ErrorCode netbuf_recv_space(NetBuffers* b, uint8_t** at, size_t* room);
// n bytes were written at the place netbuf_recv_space gave.
void netbuf_received(NetBuffers* b, size_t n);
// Copies up to n bytes into the receive half; returns how many fitted. Makes
// room first when the unread bytes do not begin at the start.
size_t netbuf_push(NetBuffers* b, const void* data, size_t n);

// Takes the next whole frame: ERR_OK with *code and *record filled (a NetMessage
// fits every code); ERR_WOULD_BLOCK when no whole frame is unread; ERR_CAPACITY for a
// frame longer than a half (it could never complete); ERR_UNSUPPORTED for a code without
// a decoder in the receiving direction; the decoder's ERR_INVALID or ERR_CAPACITY. On a failure
// *code still names the offending code where the header was read, and the
// connection is beyond repair (the stream cannot be resynchronised).
[[nodiscard]] ErrorCode netbuf_take(NetBuffers* b, uint8_t* code, void* record);

// The direction this end receives in.
inline NetDirection netbuf_receives(const NetBuffers& b) {
    return b.sends == NET_TO_SERVER ? NET_TO_CLIENT : NET_TO_SERVER;
}
