// Writer: the bounded little-endian counterpart of Reader, over a caller's
// block. A write that does not fit sets the sticky error ERR_CAPACITY and
// writes nothing, so a serialiser writes its fields and tests `err` once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "base/errors.h"

// Keeps begin <= cur <= end, with the bytes from begin to cur written so far. The block is
// borrowed, so it must outlive the Writer.
struct Writer {
    uint8_t* begin = nullptr;
    uint8_t* cur = nullptr;
    uint8_t* end = nullptr;
    ErrorCode err = ERR_OK;
};

inline void writer_init(Writer* w, void* block, size_t size) {
    w->begin = w->cur = static_cast<uint8_t*>(block);
    w->end = w->begin + size;
    w->err = ERR_OK;
}
inline size_t writer_size(const Writer& w) { return static_cast<size_t>(w.cur - w.begin); }

inline bool writer_bytes(Writer* w, const void* data, size_t n) {
    // Once one write has failed, later ones are refused even if they would fit, so the output
    // cannot have a field missing in the middle.
    if (w->err > 0) return false;
    // Compares n with the room left instead of forming cur + n, which could run past the block for
    // a large n.
    if (static_cast<size_t>(w->end - w->cur) < n) {
        w->err = ERR_CAPACITY;
        return false;
    }
    // Skips the call for n of 0, when data may be null.
    if (n) std::memcpy(w->cur, data, n);
    w->cur += n;
    return true;
}
inline bool writer_zeros(Writer* w, size_t n) {
    if (w->err > 0) return false;
    if (static_cast<size_t>(w->end - w->cur) < n) {
        w->err = ERR_CAPACITY;
        return false;
    }
    if (n) std::memset(w->cur, 0, n);
    w->cur += n;
    return true;
}
inline bool writer_u8(Writer* w, uint8_t v) { return writer_bytes(w, &v, 1); }
// Shifts put the low byte first on any host: 0x1234 is written as 34 12.
inline bool writer_u16(Writer* w, uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    return writer_bytes(w, b, 2);
}
// The four bytes go out in one call, so a value is written whole or not at all.
inline bool writer_u32(Writer* w, uint32_t v) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    return writer_bytes(w, b, 4);
}
inline bool writer_u64(Writer* w, uint64_t v) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
    return writer_bytes(w, b, 8);
}
inline bool writer_i32(Writer* w, int32_t v) { return writer_u32(w, static_cast<uint32_t>(v)); }
inline bool writer_i64(Writer* w, int64_t v) { return writer_u64(w, static_cast<uint64_t>(v)); }
// Copies the bit pattern instead of converting the number, so the exact double is kept.
inline bool writer_f64(Writer* w, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return writer_u64(w, bits);
}
