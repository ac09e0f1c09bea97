/*
 * Reads and writes .rec replays: a fixed header, then the raw input blocks. replay_read gathers
 * the header in a RecHeader and the data in a new buffer, and touches the replay after both are
 * complete. replay_write mirrors the field order of read_header, so the two must change together.
 * The load and save functions wrap this pair with a stream and turn failures into console
 * messages. Codes above zero are errors throughout.
 */
#include "sim/rec_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/allocator.h"
#include "base/atomic_file.h"
#include "base/console_out.h"
#include "base/files.h"
#include "base/reader.h"
#include "base/stream.h"
#include "base/strings.h"
#include "base/writer.h"

namespace {

// The header fields of a .rec file, held apart until the whole file is in.
struct RecHeader {
    LevelRef level;
    int32_t kuski;
    uint32_t frames;
    uint8_t end_state;
    uint8_t options;
    int32_t result;
    uint32_t size;
};

// The reason into `why` (when there is one), with a format.
void say(ReplayReadFailure* why, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Does nothing without a why, so callers need not test for it; longer messages are cut to fit
// text.
void say(ReplayReadFailure* why, const char* format, ...) {
    if (!why) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(why->text, sizeof why->text, format, args);
    va_end(args);
}

// Where a short file ends: its length when the stream knows it, else where
// the reader stopped.
unsigned long long end_of(const Reader& r, uint64_t total) {
    return total != UINT64_MAX ? static_cast<unsigned long long>(total)
                               : static_cast<unsigned long long>(reader_offset(r));
}

// Reads the fields in file order: 3 + 1 + 16 + 4 + 4 + 4 + 1 + 1 + 4 + 4 = 42 bytes. The replay
// itself is not passed in, so a refusal here cannot change it.
ErrorCode read_header(Reader* r, RecHeader* h, uint64_t total, ReplayReadFailure* why) {
    uint8_t magic[3];
    reader_bytes(r, magic, 3);
    // The magic is judged once its three bytes have arrived; a file shorter than that is reported
    // as truncated instead.
    if (reader_ok(*r) && std::memcmp(magic, "VRR", 3) != 0) {
        say(why, "not a replay file (no \"VRR\" at its start)");
        return ERR_INVALID;
    }
    uint8_t version = reader_u8(r);
    if (reader_ok(*r) && version != REC_VERSION) {
        say(why, "unknown version %u (this game reads version %u)", unsigned(version), unsigned(REC_VERSION));
        return ERR_UNSUPPORTED;
    }
    reader_bytes(r, h->level.name, LEVEL_NAME_SIZE);
    h->level.identity = reader_u32(r);
    h->kuski = reader_i32(r);
    h->frames = reader_u32(r);
    h->end_state = reader_u8(r);
    h->options = reader_u8(r);
    h->result = reader_i32(r);
    h->size = reader_u32(r);
    if (!reader_ok(*r)) {
        // Other reader errors get no text here: replay_read words ERR_IO, and the loaders fall
        // back to "read error" when the text is empty.
        if (r->err == ERR_GENERAL)
            say(why, "truncated at byte %llu (the header takes %zu)", end_of(*r, total), REC_HEADER_SIZE);
        return r->err;
    }
    if (h->frames > REC_MAX_FRAMES) {
        say(why, "too many frames (%u, at most %lld)", h->frames, static_cast<long long>(REC_MAX_FRAMES));
        return ERR_INVALID;
    }
    // Bounds the allocation in replay_read, which is sized from this field.
    if (h->size > REC_MAX_INPUT_BYTES) {
        say(why, "too much input data (%u bytes, at most %llu)", h->size,
            static_cast<unsigned long long>(REC_MAX_INPUT_BYTES));
        return ERR_INVALID;
    }
    // The file may hold 16 bytes without a zero; the last is overwritten so the name can be used
    // as a C string.
    h->level.name[LEVEL_NAME_SIZE - 1] = '\0';
    return ERR_OK;
}

// Bytes left in the stream, or UINT64_MAX when it cannot tell (a pipe).
uint64_t bytes_left(Stream* stream) {
    uint64_t at = 0, total = 0;
    // A position beyond the size counts as unknown too, since the subtraction would wrap to a huge
    // number.
    if (stream_tell(stream, &at) > 0 || stream_size(stream, &total) > 0 || total < at) return UINT64_MAX;
    return total - at;
}

}  // namespace

ErrorCode replay_read(Replay* replay, Stream* stream, ReplayReadFailure* why) {
    if (why) why->text[0] = '\0';
    // Must be measured before the reader takes bytes from the stream, because the check below
    // compares it with header and data together.
    const uint64_t left = bytes_left(stream);
    uint8_t window[4096];
    Reader r;
    reader_init_stream(&r, stream, window, sizeof window);
    RecHeader h{};
    const ErrorCode header = read_header(&r, &h, left, why);
    if (header > 0) {
        if (header == ERR_IO) say(why, "read error");
        return header;
    }
    // A damaged size must not cost a 16 MB buffer when the file is short.
    if (left != UINT64_MAX && REC_HEADER_SIZE + h.size > left) {
        say(why, "truncated at byte %llu (the header promises %llu)", static_cast<unsigned long long>(left),
            static_cast<unsigned long long>(REC_HEADER_SIZE + h.size));
        return ERR_GENERAL;
    }

    // The data goes into a buffer of its own, so a short file leaves the
    // replay's blocks as they were; it replaces the old one once complete.
    uint64_t capacity = next_pow2(uint64_t{h.size} + REPLAY_INPUT_SLACK);
    // The replay's capacity never shrinks on a load.
    if (capacity < replay->input_capacity) capacity = replay->input_capacity;
    Allocator* a = heap_allocator();
    auto* data = static_cast<uint8_t*>(a->allocate(a->user, capacity));
    if (!data) {
        say(why, "out of memory");
        return ERR_MEMORY;
    }
    reader_bytes(&r, data, h.size);
    // Still needed after the length check: a stream of unknown length can end here, and a read can
    // fail.
    if (!reader_ok(r)) {
        a->release(a->user, data);
        if (r.err == ERR_GENERAL)
            say(why, "truncated at byte %llu (the header promises %llu)", end_of(r, left),
                static_cast<unsigned long long>(REC_HEADER_SIZE + h.size));
        else
            say(why, "read error");
        return r.err;
    }
    // Nothing below can fail, so the replay changes as a whole. It takes ownership of data, and
    // the old buffer goes back to the heap allocator.
    if (replay->input_data) a->release(a->user, replay->input_data);
    replay->input_data = data;
    replay->input_capacity = capacity;
    replay->input_len = h.size;
    replay->level = h.level;
    replay->kuski = h.kuski;
    replay->frames = h.frames;
    replay->end_state = h.end_state;
    replay->options = h.options;
    replay->result = h.result;
    // The old seek points and dstates belong to the previous inputs and would restore the wrong
    // run. play_state is not reset here; replay_restart does that, and so does replay_seek, which
    // restarts when there are no seek points.
    replay->seek_index.clear();
    replay->dstate_len = 0;
    replay->play_frame = 0;
    replay->read_pos = 0;
    replay->last_seek_frame = 0;
    replay->block_len = 0;
    replay->block_pos = 0;
    replay->block_prev = InputFrame{};
    return ERR_OK;
}

ErrorCode replay_write(const Replay* replay, Stream* stream) {
    // These counts are stored in 32 bits, so a larger or negative one would be written as a
    // different number. The test comes before any output.
    if (replay->frames < 0 || replay->frames > INT64_C(0xFFFFFFFF) ||
        replay->input_len > UINT64_C(0xFFFFFFFF))
        return ERR_CAPACITY;
    char name[LEVEL_NAME_SIZE];
    // Works on a copy, as the replay is const. Clearing what follows the terminator keeps leftover
    // bytes out of the file.
    std::memcpy(name, replay->level.name, LEVEL_NAME_SIZE);
    name[LEVEL_NAME_SIZE - 1] = '\0';
    zero_tail(name, LEVEL_NAME_SIZE);

    uint8_t header[REC_HEADER_SIZE];
    Writer w;
    writer_init(&w, header, sizeof header);
    writer_bytes(&w, "VRR", 3);
    writer_u8(&w, REC_VERSION);
    writer_bytes(&w, name, LEVEL_NAME_SIZE);
    writer_u32(&w, replay->level.identity);
    writer_i32(&w, replay->kuski);
    writer_u32(&w, static_cast<uint32_t>(replay->frames));
    writer_u8(&w, static_cast<uint8_t>(replay->end_state));
    writer_u8(&w, static_cast<uint8_t>(replay->options));
    writer_i32(&w, replay->result);
    writer_u32(&w, static_cast<uint32_t>(replay->input_len));
    if (w.err > 0) return w.err;
    // Sends the full 42 bytes whatever the writer filled, so REC_HEADER_SIZE has to match the
    // fields above.
    TRY(stream_write(stream, header, sizeof header));
    if (replay->input_len) TRY(stream_write(stream, replay->input_data, replay->input_len));
    return ERR_OK;
}

// A failed open gives ERR_IO, while any failure to read becomes ERR_GENERAL; the precise cause is
// in the message alone.
ErrorCode replay_load_file(Replay* replay, const char* path) {
    Stream stream;
    if (stream_open(&stream, path, STREAM_READ) > 0) {
        console_error("Failed to open file: \"%s\"%s", path, file_open_note(path));
        return ERR_IO;
    }
    ReplayReadFailure why;
    ErrorCode err = replay_read(replay, &stream, &why);
    stream_close(&stream);
    if (err > 0) {
        // A notification too: the replay was most likely picked from a list.
        console_error_notify("Failed to read replay: \"%s\": %s", path, why.text[0] ? why.text : "read error");
        return ERR_GENERAL;
    }
    return ERR_OK;
}

ErrorCode replay_load_memory(Replay* replay, const void* bytes, size_t size) {
    Stream stream;
    // The cast drops const to suit the stream's parameter; the stream is opened for reading.
    stream_open_memory(&stream, const_cast<void*>(bytes), size, size, STREAM_READ);
    ReplayReadFailure why;
    ErrorCode err = replay_read(replay, &stream, &why);
    stream_close(&stream);
    if (err > 0) {
        console_error("Failed to read replay from memory: %s", why.text[0] ? why.text : "read error");
        return ERR_GENERAL;
    }
    return ERR_OK;
}

ErrorCode replay_save_file(const Replay* replay, const char* path) {
    // Saved through a temporary, so a full disk or a kill midway leaves the
    // replay that was there before.
    AtomicFile file;
    if (atomic_file_open(&file, path) > 0) {
        console_error("Failed to open file: \"%s\": %s", path, atomic_file_reason(file));
        return ERR_NOT_FOUND;
    }
    // replay_write runs first and its code is passed to atomic_file_finish, whose result covers
    // both the writing and the replacement.
    ErrorCode err = atomic_file_finish(&file, replay_write(replay, &file.stream));
    if (err > 0) {
        console_error("Failed to write replay: \"%s\": %s", path, atomic_file_reason(file));
        return err;
    }
    return ERR_OK;
}
