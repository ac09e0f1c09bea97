/*
 * Sets up readers over memory or streams and does the work that the inline field readers leave to
 * a slow path. Bytes between cur and end are ready to use; when they run short, a stream reader
 * refills its window, while a memory reader fails. The first error sticks and stops later reads.
 * The reader only borrows its block, stream and window, so they must outlive it.
 */
#include "base/reader.h"

#include "base/stream.h"

void reader_init_memory(Reader* r, const void* data, size_t size) {
    *r = Reader{};
    r->cur = static_cast<const uint8_t*>(data);
    r->end = r->cur + size;
    // A null block becomes an empty range whatever size was given.
    if (!data) r->cur = r->end = nullptr;
    r->base = r->cur;
}

void reader_init_stream(Reader* r, Stream* stream, void* window, size_t window_size) {
    *r = Reader{};
    if (stream->kind == STREAM_KIND_MEMORY) {
        // Read a memory stream in place; it stays at its position, like any
        // stream that a reader has read ahead of.
        if (!stream_readable(*stream)) {
            r->err = ERR_DIRECTION;
            return;
        }
        const uint8_t* block = static_cast<const uint8_t*>(stream->handle);
        // A position past the end is clamped, so the reader starts empty instead of with cur
        // beyond end.
        uint64_t pos = stream->position < stream->end ? stream->position : stream->end;
        r->cur = block ? block + pos : nullptr;
        r->end = block ? block + stream->end : nullptr;
        r->base = r->cur;
        return;
    }
    r->stream = stream;
    r->window = static_cast<uint8_t*>(window);
    r->window_size = window_size;
    r->cur = r->end = r->base = r->window;
}

uint64_t reader_offset(const Reader& r) {
    return r.consumed + static_cast<uint64_t>(r.cur - r.base);
}

bool reader_need(Reader* r, size_t n) {
    if (r->err > 0) return false;
    size_t have = static_cast<size_t>(r->end - r->cur);
    if (have >= n) return true;
    // A request larger than the window could never be met by refilling, so it fails at once.
    if (!r->stream || n > r->window_size) {
        r->err = ERR_GENERAL;
        r->cur = r->end;
        return false;
    }
    // Slide what is left to the window's start and top it up.
    r->consumed += static_cast<uint64_t>(r->cur - r->base);
    if (have) std::memmove(r->window, r->cur, have);
    r->cur = r->window;
    r->end = r->window + have;
    while (static_cast<size_t>(r->end - r->cur) < n) {
        uint64_t got = 0;
        size_t room = r->window_size - static_cast<size_t>(r->end - r->window);
        ErrorCode e = stream_read(r->stream, const_cast<uint8_t*>(r->end), room, &got);
        r->end += got;
        if (e > 0) {
            r->err = e;
            return false;
        }
        if (got == 0) {
            // The stream ended inside a field: a short read without a count.
            r->err = ERR_GENERAL;
            return false;
        }
    }
    return true;
}

// Works in chunks, so n may exceed the window: 100 bytes through an empty 64-byte window arrive as
// 64 and then 36. On failure, chunks already copied stay and the rest is zeroed.
bool reader_bytes(Reader* r, void* destination, size_t n) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (n) {
        if (r->err > 0) {
            std::memset(out, 0, n);
            return false;
        }
        size_t have = static_cast<size_t>(r->end - r->cur);
        if (have == 0) {
            size_t want = r->stream ? (n < r->window_size ? n : r->window_size) : n;
            // Going round again reaches the error branch above, which zeroes the remainder.
            if (!reader_need(r, want)) continue;
            have = static_cast<size_t>(r->end - r->cur);
        }
        size_t take = have < n ? have : n;
        std::memcpy(out, r->cur, take);
        r->cur += take;
        out += take;
        n -= take;
    }
    return r->err <= 0;
}

// Skipped stream bytes are still pulled through the window, so a stream that ends early is
// reported as an error.
bool reader_skip(Reader* r, size_t n) {
    while (n) {
        if (r->err > 0) return false;
        size_t have = static_cast<size_t>(r->end - r->cur);
        if (have == 0) {
            size_t want = r->stream ? (n < r->window_size ? n : r->window_size) : n;
            if (!reader_need(r, want)) return false;
            have = static_cast<size_t>(r->end - r->cur);
        }
        size_t take = have < n ? have : n;
        r->cur += take;
        n -= take;
    }
    return r->err <= 0;
}
