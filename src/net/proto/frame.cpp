/*
 * Builds outgoing frames and cuts the incoming byte stream into messages, using one heap block
 * split into a receive half and a send half. netbuf_queue appends frames; the caller sends what
 * netbuf_pending shows and reports the count to netbuf_sent. Arriving bytes enter through
 * netbuf_push, or through netbuf_recv_space followed by netbuf_received, and netbuf_take decodes
 * one frame per call. Call it until ERR_WOULD_BLOCK: that last call moves a partial frame to the
 * front, which netbuf_recv_space requires.
 */
#include "net/proto/frame.h"

#include <cstring>
#include <new>

namespace {

size_t unread(const NetBuffers& b) { return static_cast<size_t>(b.recv_write - b.recv_read); }

// Moves the unread bytes to the start of the receive half, counting them.
void compact_receive(NetBuffers* b) {
    const size_t n = unread(*b);
    // The ranges can overlap, hence memmove. When all was read, n is 0 and only the pointers go
    // back.
    if (b->recv_read != b->recv_start) {
        if (n) std::memmove(b->recv_start, b->recv_read, n);
        b->stats.recv_moved += n;
    }
    b->recv_read = b->recv_start;
    b->recv_write = b->recv_start + n;
}

}  // namespace

ErrorCode netbuf_init(NetBuffers* b, NetDirection sends) {
    // Deletes the old block, so b must be initialised before the first call. It also resets the
    // whole struct, so sends is set afterwards.
    netbuf_free(b);
    b->block = new (std::nothrow) uint8_t[NET_BUFFER_BYTES];
    if (!b->block) return ERR_MEMORY;
    b->sends = sends;
    netbuf_reset(b);
    return ERR_OK;
}

void netbuf_free(NetBuffers* b) {
    delete[] b->block;
    *b = NetBuffers{};
}

// Drops queued and unread bytes and zeroes the counters, but keeps the block and the direction.
void netbuf_reset(NetBuffers* b) {
    b->recv_start = b->recv_read = b->recv_write = b->block;
    b->send_start = b->send_write = b->block ? b->block + NET_HALF_BYTES : nullptr;
    b->stats = NetStats{};
}

ErrorCode netbuf_queue(NetBuffers* b, uint8_t code, const void* record) {
    if (!b->block) return ERR_NAME;
    uint8_t* const end = b->send_start + NET_HALF_BYTES;
    uint8_t* const header = b->send_write;
    if (static_cast<size_t>(end - header) < NET_FRAME_HEADER) return ERR_CAPACITY;
    header[2] = code;
    if (!codec_has_encoder(b->sends, code)) return ERR_UNSUPPORTED;
    uint16_t length = 0;
    // The payload goes in behind a gap for the header, as its length is known only now. send_write
    // has not moved yet, so a failure leaves the queued frames intact.
    if (codec_encode(b->sends, code, record, header + NET_FRAME_HEADER, end, &length) > 0) return ERR_CAPACITY;
    header[0] = static_cast<uint8_t>(length);
    header[1] = static_cast<uint8_t>(length >> 8);
    b->send_write = header + NET_FRAME_HEADER + length;
    const uint64_t fill = static_cast<uint64_t>(b->send_write - b->send_start);
    if (fill > b->stats.send_max) b->stats.send_max = fill;
    return ERR_OK;
}

size_t netbuf_pending(const NetBuffers& b, const uint8_t** at) {
    *at = b.send_start;
    return static_cast<size_t>(b.send_write - b.send_start);
}

void netbuf_sent(NetBuffers* b, size_t n) {
    const size_t pending = static_cast<size_t>(b->send_write - b->send_start);
    if (n > pending) n = pending;
    const size_t rest = pending - n;
    // After a partial send the rest moves to the front: with 100 pending and 40 sent, 60 bytes
    // move.
    if (n && rest) {
        std::memmove(b->send_start, b->send_start + n, rest);
        b->stats.send_moved += rest;
    }
    b->send_write = b->send_start + rest;
    b->stats.sent += n;
}

ErrorCode netbuf_recv_space(NetBuffers* b, uint8_t** at, size_t* room) {
    // Refuses while taken frames still occupy the front, since the room behind recv_write would be
    // understated.
    if (!b->block || b->recv_read != b->recv_start) return ERR_GENERAL;
    *at = b->recv_write;
    *room = static_cast<size_t>(b->recv_start + NET_HALF_BYTES - b->recv_write);
    return ERR_OK;
}

void netbuf_received(NetBuffers* b, size_t n) {
    const size_t room = static_cast<size_t>(b->recv_start + NET_HALF_BYTES - b->recv_write);
    if (n > room) n = room;
    b->recv_write += n;
    b->stats.received += n;
    const uint64_t fill = static_cast<uint64_t>(b->recv_write - b->recv_start);
    if (fill > b->stats.recv_max) b->stats.recv_max = fill;
}

// Returns how many bytes fitted, which can be fewer than n; the caller must keep the rest.
size_t netbuf_push(NetBuffers* b, const void* data, size_t n) {
    if (!b->block) return 0;
    if (b->recv_read != b->recv_start) compact_receive(b);
    uint8_t* at;
    size_t room;
    if (netbuf_recv_space(b, &at, &room) > 0) return 0;
    if (n > room) n = room;
    if (n) std::memcpy(at, data, n);
    netbuf_received(b, n);
    return n;
}

ErrorCode netbuf_take(NetBuffers* b, uint8_t* code, void* record) {
    if (!b->block) return ERR_NAME;
    const size_t have = unread(*b);
    if (have < 2) {
        compact_receive(b);
        return ERR_WOULD_BLOCK;
    }
    const size_t length = static_cast<size_t>(b->recv_read[0] | (b->recv_read[1] << 8));
    // A frame longer than a half could never complete: refuse it at once
    // rather than wait for a half that can only fill up.
    if (length + NET_FRAME_HEADER > NET_FRAME_MAX) {
        if (have >= NET_FRAME_HEADER) *code = b->recv_read[2];
        return ERR_CAPACITY;
    }
    if (have < length + NET_FRAME_HEADER) {
        compact_receive(b);
        return ERR_WOULD_BLOCK;
    }
    *code = b->recv_read[2];
    const NetDirection direction = netbuf_receives(*b);
    if (!codec_has_decoder(direction, *code)) return ERR_UNSUPPORTED;
    const uint8_t* payload = b->recv_read + NET_FRAME_HEADER;
    // On an error the read pointer has not moved, so the same frame is still first at the next
    // call.
    TRY(codec_decode(direction, *code, payload, payload + length, record));
    b->recv_read += NET_FRAME_HEADER + length;
    return ERR_OK;
}
