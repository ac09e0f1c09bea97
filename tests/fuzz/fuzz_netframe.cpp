// Feeds arbitrary bytes to the frame reassembler and the message decoder, as
// a hostile peer would send them, in reads of varying sizes. The first byte
// picks the receiving end (bit 0: a server receiving client messages) and the
// read sizes. Every message taken must encode back and decode to the same
// payload again; the first failure ends the stream, as it ends a connection.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/proto/frame.h"

namespace {

struct Ends {
    NetBuffers client{};
    NetBuffers server{};
    Ends() {
        codec_init();
        if (netbuf_init(&client, NET_TO_SERVER) > 0 || netbuf_init(&server, NET_TO_CLIENT) > 0) std::abort();
    }
};

void check_again(NetDirection direction, uint8_t code, const NetMessage& m) {
    static uint8_t first[NET_FRAME_MAX], second[NET_FRAME_MAX];
    uint16_t n1 = 0, n2 = 0;
    if (codec_encode(direction, code, &m, first, first + sizeof first, &n1) > 0) std::abort();
    NetMessage again;
    if (codec_decode(direction, code, first, first + n1, &again) > 0) std::abort();
    if (codec_encode(direction, code, &again, second, second + sizeof second, &n2) > 0) std::abort();
    if (n1 != n2 || std::memcmp(first, second, n1) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Ends ends;
    if (size < 1) return 0;
    NetBuffers* b = (data[0] & 1) ? &ends.server : &ends.client;
    netbuf_reset(b);
    const size_t step = 1 + (data[0] >> 1);  // 1..128 bytes per read
    size_t at = 1;
    while (at < size) {
        size_t n = size - at < step ? size - at : step;
        n = netbuf_push(b, data + at, n);
        if (n == 0) return 0;  // the half is full of one unfinished frame: the peer is dropped
        at += n;
        uint8_t code;
        NetMessage m;
        ErrorCode r;
        while ((r = netbuf_take(b, &code, &m)) == ERR_OK) check_again(netbuf_receives(*b), code, m);
        if (r > 0) return 0;
    }
    return 0;
}
