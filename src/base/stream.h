// Stream: one reader/writer interface over a file opened by path (owned by the
// stream) or a caller's memory block (not owned, unless owns_block is set).
#pragma once
#include <cstdarg>
#include <cstdint>
#include "base/errors.h"

enum : int {
    STREAM_READ = 1,
    STREAM_WRITE = 2,
    STREAM_APPEND = 4,
    STREAM_UPDATE = 8,
    STREAM_EXCLUSIVE = 16,
};
enum : int { STREAM_KIND_FILE = 0, STREAM_KIND_MEMORY = 2 };
enum : int { SEEK_FROM_START = 0, SEEK_FROM_END = 1, SEEK_FROM_CURRENT = 2 };

struct Stream {
    int mode = 0;
    int kind = STREAM_KIND_FILE;
    void* handle = nullptr;  // FILE* or the memory block
    uint64_t capacity = 0;   // memory: bytes available
    uint64_t end = 0;        // memory: bytes of valid data
    uint64_t position = 0;   // memory: current offset
    // memory: the block came from heap_allocator() and stream_close releases
    // it (set by whoever opened the stream over a buffer made for it).
    bool owns_block = false;
};

[[nodiscard]] ErrorCode stream_open(Stream* s, const char* path, int mode);
ErrorCode stream_open_memory(Stream* s, void* block, uint64_t capacity, uint64_t size, int mode);
ErrorCode stream_close(Stream* s);
[[nodiscard]] ErrorCode stream_read(Stream* s, void* buffer, uint64_t length, uint64_t* count_out = nullptr);
[[nodiscard]] ErrorCode stream_write(Stream* s, const void* data, uint64_t length, uint64_t* count_out = nullptr);
[[nodiscard]] ErrorCode stream_printf(Stream* s, uint64_t* count_out, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[nodiscard]] ErrorCode stream_vprintf(Stream* s, uint64_t* count_out, const char* format, va_list args);
[[nodiscard]] ErrorCode stream_flush(Stream* s);
[[nodiscard]] ErrorCode stream_size(Stream* s, uint64_t* size_out);
[[nodiscard]] ErrorCode stream_tell(Stream* s, uint64_t* position_out);
[[nodiscard]] ErrorCode stream_seek(Stream* s, int origin, int64_t offset);
[[nodiscard]] ErrorCode stream_rewind(Stream* s);
bool stream_readable(const Stream& s);
bool stream_writable(const Stream& s);
