// Reader: a bounded little-endian reader with a sticky error, for every binary
// format the program parses (levels, replays, packs, fonts, archives, frames).
// Every read past the end sets `err` and yields zero bytes, so a parser reads
// its fields in sequence and tests `err` once where it must decide something.
//
// A reader works over a fixed block of memory, or over a Stream that it pulls
// from in chunks through a caller-supplied window buffer. A stream-backed
// reader reads ahead: the stream's position afterwards is not the position of
// the last field consumed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "base/errors.h"

struct Stream;

struct Reader {
    const uint8_t* cur = nullptr;
    const uint8_t* end = nullptr;
    ErrorCode err = ERR_OK;      // first failure; once set, every read yields zeros
    const uint8_t* base = nullptr;  // start of the block or of the current window
    uint64_t consumed = 0;       // bytes consumed before `base`
    Stream* stream = nullptr;    // refill source, or null for a fixed block
    uint8_t* window = nullptr;   // refill buffer (stream readers only)
    size_t window_size = 0;
};

// Over a fixed block: reading past `size` bytes fails with ERR_GENERAL.
void reader_init_memory(Reader* r, const void* data, size_t size);
// Over a stream. A memory stream is read in place (no window needed); a file
// stream is pulled through `window` (at least 64 bytes). A short stream gives
// ERR_GENERAL, and a failing read passes the stream's own code on.
void reader_init_stream(Reader* r, Stream* stream, void* window, size_t window_size);

// Copies n bytes (zeros after a failure). Returns false when the reader has failed.
bool reader_bytes(Reader* r, void* destination, size_t n);
bool reader_skip(Reader* r, size_t n);
uint64_t reader_offset(const Reader& r);  // bytes consumed since the start
inline bool reader_ok(const Reader& r) { return r.err <= 0; }
// Sets the sticky error unless one is already set (a parser's own verdict).
inline void reader_fail(Reader* r, ErrorCode err) {
    if (r->err <= 0) r->err = err;
}

// Slow path: refills a stream window or records the failure.
bool reader_need(Reader* r, size_t n);

inline bool reader_has(Reader* r, size_t n) {
    return (r->err <= 0 && static_cast<size_t>(r->end - r->cur) >= n) || reader_need(r, n);
}

inline uint8_t reader_u8(Reader* r) {
    if (!reader_has(r, 1)) return 0;
    return *r->cur++;
}
inline uint16_t reader_u16(Reader* r) {
    if (!reader_has(r, 2)) return 0;
    uint16_t v = static_cast<uint16_t>(r->cur[0] | (r->cur[1] << 8));
    r->cur += 2;
    return v;
}
inline uint32_t reader_u32(Reader* r) {
    if (!reader_has(r, 4)) return 0;
    uint32_t v = static_cast<uint32_t>(r->cur[0]) | (static_cast<uint32_t>(r->cur[1]) << 8) |
                 (static_cast<uint32_t>(r->cur[2]) << 16) | (static_cast<uint32_t>(r->cur[3]) << 24);
    r->cur += 4;
    return v;
}
inline uint64_t reader_u64(Reader* r) {
    if (!reader_has(r, 8)) return 0;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | r->cur[i];
    r->cur += 8;
    return v;
}
inline int32_t reader_i32(Reader* r) { return static_cast<int32_t>(reader_u32(r)); }
inline int64_t reader_i64(Reader* r) { return static_cast<int64_t>(reader_u64(r)); }
inline double reader_f64(Reader* r) {
    uint64_t bits = reader_u64(r);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
