// Stream over a FILE* (kind 0, owned) or a caller's memory block (kind 2).
// Memory streams check every copy against end and capacity, so a position
// sought anywhere never makes them touch bytes outside the block.
#include "base/stream.h"

#include "base/allocator.h"
#include "base/fs_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Valid only for a stream whose kind is STREAM_KIND_FILE: handle holds either a FILE* or a block
// address, and kind alone tells which cast applies.
FILE* file_of(const Stream* s) { return static_cast<FILE*>(s->handle); }
char* block_of(const Stream* s) { return static_cast<char*>(s->handle); }

// STREAM_READ lifts the restriction: with it, an appending stream can be positioned for reading.
// Without it, stream_seek does nothing and stream_size asks the file system instead of seeking.
bool append_only(const Stream* s) { return (s->mode & STREAM_APPEND) && !(s->mode & STREAM_READ); }

void set_count(uint64_t* count_out, uint64_t n) {
    if (count_out) *count_out = n;
}

}  // namespace

// Only STREAM_READ grants reading. A stream opened with STREAM_WRITE | STREAM_UPDATE has a
// read-write descriptor, yet stream_read still refuses it with ERR_DIRECTION.
bool stream_readable(const Stream& s) { return (s.mode & STREAM_READ) != 0; }
bool stream_writable(const Stream& s) {
    return (s.mode & (STREAM_WRITE | STREAM_APPEND | STREAM_UPDATE)) != 0;
}

// Builds the same request twice, as an fdopen mode string and as open flags, so the two must be
// kept in step. Append outranks read, and read outranks write: STREAM_READ | STREAM_WRITE gives
// "rb+" and O_RDWR, which neither creates nor truncates the file, while STREAM_WRITE alone gives
// "wb" and does both.
ErrorCode stream_open(Stream* s, const char* path, int mode) {
    char m[8];
    int n = 0;
    const bool read = mode & STREAM_READ;
    const bool write = mode & STREAM_WRITE;
    const bool append = mode & STREAM_APPEND;
    if (append) {
        m[n++] = 'a';
    } else if (read) {
        m[n++] = 'r';
    } else {
        m[n++] = 'w';
    }
    m[n++] = 'b';
    if ((mode & STREAM_UPDATE) || (read && (write || append))) m[n++] = '+';
    // The 'x' has to stay the last character added, because it is cut off again by position before
    // fdopen.
    if (mode & STREAM_EXCLUSIVE) m[n++] = 'x';
    m[n] = '\0';

    // Opened without blocking: a FIFO (or a device) named where a file was
    // expected would otherwise stop the program in the open for ever.
    int flags = O_CLOEXEC | O_NONBLOCK;
    const bool both = (mode & STREAM_UPDATE) || (read && (write || append));
    if (append) {
        flags |= (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    } else if (read) {
        flags |= both ? O_RDWR : O_RDONLY;
    } else {
        flags |= (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    }
    if (mode & STREAM_EXCLUSIVE) flags |= O_EXCL;
    char native[FS_NATIVE_PATH_SIZE];
    if (!fs_native_path(native, sizeof native, path)) return ERR_IO;
    path = native;
    const int fd = ::open(path, flags, 0666);
    if (fd < 0) return ERR_IO;
    // What is read must be a regular file (a symlink counts as what it
    // points at); a directory or a FIFO is no file to stream. Writing to a
    // device stays allowed.
    struct stat st;
    // The check uses the open descriptor rather than the path, so it describes the very file that
    // will be streamed even if the name is changed meanwhile.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (read && !S_ISREG(st.st_mode))) {
        ::close(fd);
        return ERR_IO;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Exclusive creation was already settled by O_EXCL in the open, so nothing is lost: "wbx"
    // simply becomes "wb".
    if (mode & STREAM_EXCLUSIVE) m[n - 1] = '\0';  // fdopen takes no 'x'
    FILE* f = fdopen(fd, m);
    // A failed fdopen leaves the descriptor with the caller, so it must be closed here; after
    // success the FILE owns it and fclose closes both.
    if (!f) {
        ::close(fd);
        return ERR_IO;
    }
    // The stream is filled in only once nothing can fail any more, so a failed open leaves *s as
    // it was.
    s->mode = mode;
    s->kind = STREAM_KIND_FILE;
    s->handle = f;
    s->capacity = 0;
    s->end = 0;
    s->position = 0;
    return ERR_OK;
}

// The block must outlive the stream. size is how much of it already holds data: a writer starting
// on an empty buffer passes 0, a reader passes the data length, and an appending stream starts at
// the end of that data.
ErrorCode stream_open_memory(Stream* s, void* block, uint64_t capacity, uint64_t size, int mode) {
    s->mode = mode;
    s->kind = STREAM_KIND_MEMORY;
    s->handle = block;
    // Ownership starts off, so a caller handing over a heap block must set owns_block after this
    // call, as resource_open does.
    s->owns_block = false;
    s->capacity = capacity;
    // Valid data can never extend past the block itself.
    s->end = size < capacity ? size : capacity;
    s->position = (mode & STREAM_APPEND) ? s->end : 0;
    return ERR_OK;
}

// Clearing handle makes a second close harmless. The stream is finished even when an error is
// returned.
ErrorCode stream_close(Stream* s) {
    ErrorCode result = ERR_OK;
    if (s->kind == STREAM_KIND_FILE && s->handle) {
        // fclose writes out what is still buffered, so a full disk may show up only here; code
        // that cares about written data must check this result.
        if (std::fclose(file_of(s)) != 0) result = ERR_IO;
    }
    if (s->kind == STREAM_KIND_MEMORY && s->owns_block && s->handle) heap_allocator()->release(nullptr, s->handle);
    s->owns_block = false;
    s->handle = nullptr;
    s->capacity = 0;
    s->end = 0;
    s->position = 0;
    return result;
}

// A request that cannot be filled still delivers what there is. With 10 bytes left and length 16,
// 10 are copied, the count is 10 and the result is ERR_SHORT. On a file open both ways, C requires
// a seek or flush between a write and a following read.
ErrorCode stream_read(Stream* s, void* buffer, uint64_t length, uint64_t* count_out) {
    if (!stream_readable(*s)) {
        set_count(count_out, 0);
        return ERR_DIRECTION;
    }
    uint64_t got;
    if (s->kind == STREAM_KIND_MEMORY) {
        const uint64_t available = s->position < s->end ? s->end - s->position : 0;
        got = length < available ? length : available;
        if (got) std::memcpy(buffer, block_of(s) + s->position, got);
        s->position += got;
    } else {
        got = std::fread(buffer, 1, length, file_of(s));
        // fread returns a short count both at end of file and on failure; ferror tells them apart.
        if (got < length && std::ferror(file_of(s))) {
            set_count(count_out, got);
            return ERR_IO;
        }
    }
    set_count(count_out, got);
    // A caller that takes no count could not know how much of its buffer is filled, so it gets
    // ERR_GENERAL instead of ERR_SHORT.
    if (got < length) return count_out ? ERR_SHORT : ERR_GENERAL;
    return ERR_OK;
}

// A memory write is all or nothing: with capacity 100 and position 90, 11 bytes are refused and
// none copied. A file write may be partial, and the count tells how much was accepted.
ErrorCode stream_write(Stream* s, const void* data, uint64_t length, uint64_t* count_out) {
    set_count(count_out, 0);
    if (!stream_writable(*s)) return ERR_DIRECTION;
    if (s->kind == STREAM_KIND_MEMORY) {
        if (s->mode & STREAM_APPEND) s->position = s->end;
        // Testing the position first keeps the subtraction from wrapping, and subtracting instead
        // of adding keeps a huge length from overflowing.
        if (s->position > s->capacity || length > s->capacity - s->position) return ERR_CAPACITY;
        if (length) std::memcpy(block_of(s) + s->position, data, length);
        s->position += length;
        // Overwriting in the middle leaves the size alone; only a write that passes the old end
        // extends it.
        if (s->position > s->end) s->end = s->position;
        set_count(count_out, length);
        return ERR_OK;
    }
    // The bytes may still sit in the stdio buffer, so success here does not mean they reached the
    // file; a later flush or close can still fail.
    const uint64_t put = std::fwrite(data, 1, length, file_of(s));
    set_count(count_out, put);
    return put < length ? ERR_IO : ERR_OK;
}

// Unlike stream_write, text too long for a memory block is cut: the part that fits is stored and
// counted, and ERR_CAPACITY is returned.
ErrorCode stream_vprintf(Stream* s, uint64_t* count_out, const char* format, va_list args) {
    set_count(count_out, 0);
    if (!stream_writable(*s)) return ERR_DIRECTION;
    if (s->kind == STREAM_KIND_FILE) {
        const int n = std::vfprintf(file_of(s), format, args);
        if (n < 0) return ERR_IO;
        set_count(count_out, static_cast<uint64_t>(n));
        return ERR_OK;
    }

    if (s->mode & STREAM_APPEND) s->position = s->end;
    // Format aside first: vsnprintf would put a terminator into the block,
    // clobbering the byte after the text when writing over existing data.
    char local[512];
    // Formatting uses up a va_list, so the first pass runs on a copy and args stays fresh for a
    // second pass into the heap buffer.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(local, sizeof local, format, copy);
    va_end(copy);
    if (n < 0) return ERR_SYSTEM;
    const char* text = local;
    char* heap = nullptr;
    // n excludes the terminator: 511 characters fit in local, while 512 need a heap buffer of 513
    // bytes.
    if (static_cast<size_t>(n) >= sizeof local) {
        heap = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
        if (!heap) return ERR_MEMORY;
        if (std::vsnprintf(heap, static_cast<size_t>(n) + 1, format, args) < 0) {
            std::free(heap);
            return ERR_SYSTEM;
        }
        text = heap;
    }
    const uint64_t room = s->position < s->capacity ? s->capacity - s->position : 0;
    const uint64_t want = static_cast<uint64_t>(n);
    const uint64_t kept = want < room ? want : room;
    if (kept) std::memcpy(block_of(s) + s->position, text, kept);
    std::free(heap);
    s->position += kept;
    if (s->position > s->end) s->end = s->position;
    set_count(count_out, kept);
    return kept < want ? ERR_CAPACITY : ERR_OK;
}

ErrorCode stream_printf(Stream* s, uint64_t* count_out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const ErrorCode result = stream_vprintf(s, count_out, format, args);
    va_end(args);
    return result;
}

ErrorCode stream_flush(Stream* s) {
    if (!stream_writable(*s)) return ERR_DIRECTION;
    if (s->kind == STREAM_KIND_MEMORY) return ERR_OK;
    return std::fflush(file_of(s)) == 0 ? ERR_OK : ERR_IO;
}

// Leaves the reading position of a file where it was.
ErrorCode stream_size(Stream* s, uint64_t* size_out) {
    if (s->kind == STREAM_KIND_MEMORY) {
        *size_out = s->end;
        return ERR_OK;
    }
    FILE* f = file_of(s);
    if (append_only(s)) {
        // Every write lands at the end, so the size is what the file holds
        // once buffered output is pushed out.
        struct stat st;
        if (std::fflush(f) != 0 || fstat(fileno(f), &st) != 0) return ERR_IO;
        *size_out = static_cast<uint64_t>(st.st_size);
        return ERR_OK;
    }
    const long here = std::ftell(f);
    if (here < 0) return ERR_IO;
    if (std::fseek(f, 0, SEEK_END) != 0) return ERR_IO;
    const long size = std::ftell(f);
    // The position is restored before size is judged, so a failed ftell at the end does not leave
    // the stream there.
    if (std::fseek(f, here, SEEK_SET) != 0 || size < 0) return ERR_IO;
    *size_out = static_cast<uint64_t>(size);
    return ERR_OK;
}

ErrorCode stream_tell(Stream* s, uint64_t* position_out) {
    if (s->kind == STREAM_KIND_MEMORY) {
        *position_out = s->position;
        return ERR_OK;
    }
    const long here = std::ftell(file_of(s));
    if (here < 0) return ERR_IO;
    *position_out = static_cast<uint64_t>(here);
    return ERR_OK;
}

ErrorCode stream_seek(Stream* s, int origin, int64_t offset) {
    // Reported as success, so code that rewinds or seeks works unchanged on an append-only stream,
    // though nothing moves.
    if (append_only(s)) return ERR_OK;
    if (s->kind == STREAM_KIND_FILE) {
        int whence;
        switch (origin) {
            case SEEK_FROM_START: whence = SEEK_SET; break;
            case SEEK_FROM_END: whence = SEEK_END; break;
            case SEEK_FROM_CURRENT: whence = SEEK_CUR; break;
            default: return ERR_IO;
        }
        return std::fseek(file_of(s), static_cast<long>(offset), whence) == 0 ? ERR_OK : ERR_IO;
    }
    uint64_t base;
    switch (origin) {
        case SEEK_FROM_START: base = 0; break;
        case SEEK_FROM_END: base = s->end; break;
        case SEEK_FROM_CURRENT: base = s->position; break;
        default: return ERR_GENERAL;
    }
    // Positions past the block are allowed (reads then give nothing, writes 7);
    // a position before the start cannot be represented and is refused.
    uint64_t target;
    if (offset < 0) {
        // Negating the lowest int64_t directly would overflow, so 1 is added before and after the
        // negation. For -3 this gives 2 + 1 = 3, and from an end of 10 the target is 7.
        const uint64_t back = static_cast<uint64_t>(-(offset + 1)) + 1;
        if (back > base) return ERR_CAPACITY;
        target = base - back;
    } else if (__builtin_add_overflow(base, static_cast<uint64_t>(offset), &target)) {
        return ERR_CAPACITY;
    }
    s->position = target;
    return ERR_OK;
}

ErrorCode stream_rewind(Stream* s) { return stream_seek(s, SEEK_FROM_START, 0); }
