// Reading and writing resource archives. Reading trusts nothing in the file:
// every count and size is checked against the bytes the stream actually holds
// before anything is allocated, and every entry must lie inside the block.
#include "base/archive.h"

#include <lz4.h>
#include <lz4hc.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/atomic_file.h"
#include "base/files.h"
#include "base/reader.h"
#include "base/writer.h"

namespace {

// Three bytes without a terminator, so it is compared and written by length; the version byte
// follows it directly.
constexpr uint8_t MAGIC[3] = {'V', 'R', 'A'};
// LZ4 cannot expand one input byte into more than 255 output bytes, so a
// block claiming more than this is a lie and is refused before allocating.
constexpr uint64_t LZ4_MAX_RATIO = 255;

// Owns one heap_allocator buffer until released.
struct HeapBuffer {
    void* data = nullptr;
    // A size of 0 still asks for one byte, so null data here means the allocation failed and not
    // that the buffer is empty. Each user tests data before touching it.
    explicit HeapBuffer(uint64_t size) : data(heap_allocator()->allocate(nullptr, size ? size : 1)) {}
    ~HeapBuffer() {
        if (data) heap_allocator()->release(nullptr, data);
    }
    // A copy would hold the same pointer, and both destructors would release it.
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
    uint8_t* bytes() const { return static_cast<uint8_t*>(data); }
    // Passes ownership to the caller. Clearing data first keeps the destructor from freeing the
    // buffer just handed over.
    void* release() {
        void* p = data;
        data = nullptr;
        return p;
    }
};

// The pointer leads into the table's own storage, which may move when entries are added, so don't
// hold it across a push or resize.
ResEntry* entry_at(const ResArchive* archive, uint64_t i) {
    return dynarray_at<ResEntry>(archive->entries, i);
}

// Linear scan in table order. Reading a file does not compare names, so if two entries share one,
// the first is what a lookup by name returns.
ResEntry* find_entry(const ResArchive* archive, const char* name) {
    for (uint64_t i = 0; i < archive->entries.count; ++i) {
        ResEntry* e = entry_at(archive, i);
        if (std::strcmp(e->name, name) == 0) return e;
    }
    return nullptr;
}

}  // namespace

ErrorCode resarchive_init(ResArchive* archive) {
    return dynarray_init(&archive->entries, sizeof(ResEntry), 32, heap_allocator());
}

void resarchive_free(ResArchive* archive) { dynarray_free(&archive->entries); }

ErrorCode resarchive_add(ResArchive* archive, const char* name, const void* data, uint32_t size) {
    ResEntry entry{};
    // The name is cut to 63 characters before the duplicate check, so two long names that agree in
    // their first 63 characters collide, and the second gets ERR_GENERAL.
    std::snprintf(entry.name, sizeof entry.name, "%s", name);
    if (find_entry(archive, entry.name)) return ERR_GENERAL;
    entry.size = size;
    // Only the pointer is kept: the caller's bytes must stay alive and unchanged until the archive
    // has been written.
    entry.data = static_cast<const uint8_t*>(data);
    return dynarray_push(&archive->entries, &entry);
}

ErrorCode resarchive_remove(ResArchive* archive, const char* name) {
    for (uint64_t i = 0; i < archive->entries.count; ++i) {
        // The name is compared uncut, so an entry stored under a shortened name matches only its
        // 63-character form. Removal drops the table record and leaves the data bytes alone.
        if (std::strcmp(entry_at(archive, i)->name, name) == 0) {
            return dynarray_remove(&archive->entries, i);
        }
    }
    return ERR_NOT_FOUND;
}

uint64_t resarchive_count(const ResArchive* archive) { return archive->entries.count; }

ErrorCode resarchive_get(const ResArchive* archive, uint64_t index, const char** name,
                         const void** data, uint32_t* size) {
    if (index >= archive->entries.count) return ERR_CAPACITY;
    const ResEntry* e = entry_at(archive, index);
    // Points into the table record itself, so it lasts only as long as that record stays in place.
    if (name) *name = e->name;
    if (data) *data = e->data;
    if (size) *size = e->size;
    return ERR_OK;
}

ErrorCode resarchive_find(const ResArchive* archive, const char* name, const void** data,
                          uint32_t* size) {
    const ResEntry* e = find_entry(archive, name);
    if (!e) return ERR_NOT_FOUND;
    if (data) *data = e->data;
    if (size) *size = e->size;
    return ERR_OK;
}

ErrorCode resarchive_read(ResArchive* archive, Stream* stream, void** block_out) {
    return resarchive_read_packed(archive, stream, block_out, nullptr);
}

// Runs every check and both large reads before it touches the archive, so a refused file leaves
// the entries as they were. The caller must note the entry count beforehand, because
// resarchive_attach_block needs it as its first index.
ErrorCode resarchive_read_table(ResArchive* archive, Stream* stream, ResPacked* packed_out) {
    *packed_out = ResPacked{};
    uint64_t stream_bytes = 0, position = 0;
    TRY(stream_size(stream, &stream_bytes));
    TRY(stream_tell(stream, &position));
    // Counted from the current position, as the archive need not start the stream. A position past
    // the end gives 0 instead of wrapping to a huge number.
    const uint64_t available = stream_bytes > position ? stream_bytes - position : 0;

    uint8_t header[RES_HEADER_BYTES];
    // Without a count, stream_read fails a short read (ERR_GENERAL) as well as an error.
    TRY(stream_read(stream, header, sizeof header));
    Reader head;
    reader_init_memory(&head, header, sizeof header);
    uint8_t magic[3];
    reader_bytes(&head, magic, sizeof magic);
    if (std::memcmp(magic, MAGIC, 3) != 0) return ERR_INVALID;
    if (reader_u8(&head) != RES_VERSION) return ERR_UNSUPPORTED;
    const uint32_t count = reader_u32(&head);
    if (count > RES_MAX_ENTRIES) return ERR_INVALID;

    // The table plus U and K must fit in what the stream holds; this also
    // keeps the table allocation proportional to the file.
    const uint64_t entry_bytes = uint64_t(count) * RES_ENTRY_BYTES;
    // The extra 8 bytes are U and K. Two entries make 2 * 72 + 8 = 152 bytes, so with the header
    // the stream must still hold at least 160.
    const uint64_t table_bytes = entry_bytes + 8;
    if (RES_HEADER_BYTES + table_bytes > available) return ERR_INVALID;
    HeapBuffer table(table_bytes);
    if (!table.data) return ERR_MEMORY;
    TRY(stream_read(stream, table.data, table_bytes));

    Reader sizes;
    // U and K lie behind the last entry but are read first, since the entry ranges below are
    // checked against U.
    reader_init_memory(&sizes, table.bytes() + entry_bytes, 8);
    const uint32_t uncompressed = reader_u32(&sizes);
    const uint32_t compressed = reader_u32(&sizes);
    // Cannot wrap below zero, because the header and table were just shown to fit in available.
    const uint64_t block_room = available - RES_HEADER_BYTES - table_bytes;
    // LZ4 takes its sizes as int, hence the INT_MAX limits. With K = 10, a U of 2550 passes and
    // 2551 is refused.
    if (compressed > block_room || compressed > INT_MAX || uncompressed > INT_MAX ||
        uncompressed > uint64_t(compressed) * LZ4_MAX_RATIO) {
        return ERR_INVALID;
    }

    // A name must be terminated inside its 64 bytes, and every entry's range
    // [offset, offset + size) must lie inside the decompressed block of U
    // bytes; an archive breaking either is invalid as a whole (ERR_INVALID), so no
    // entry ever points outside the block.
    Reader r;
    reader_init_memory(&r, table.bytes(), entry_bytes);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* name = r.cur;
        reader_skip(&r, RES_NAME_SIZE);
        const uint64_t size = reader_u32(&r);
        const uint64_t offset = reader_u32(&r);
        if (!reader_ok(r) || !std::memchr(name, 0, RES_NAME_SIZE)) return ERR_INVALID;
        // Both values are 64-bit so the sum cannot wrap: offset 4294967295 with size 2 would come
        // to 1 in 32 bits and pass.
        if (offset + size > uncompressed) return ERR_INVALID;
    }

    HeapBuffer packed(compressed);
    if (!packed.data) return ERR_MEMORY;
    TRY(stream_read(stream, packed.data, compressed));

    const uint64_t first = archive->entries.count;
    TRY(dynarray_resize(&archive->entries, first + count));
    // Second pass over the same bytes, which the loop above has already checked, so nothing in it
    // needs to fail once the table has grown.
    reader_init_memory(&r, table.bytes(), entry_bytes);
    for (uint32_t i = 0; i < count; ++i) {
        ResEntry* e = entry_at(archive, first + i);
        reader_bytes(&r, e->name, RES_NAME_SIZE);
        e->size = reader_u32(&r);
        e->offset = reader_u32(&r);
        // Stays null until resarchive_attach_block runs; until then the entry has a size but no
        // readable bytes.
        e->data = nullptr;
    }
    *packed_out = ResPacked{packed.release(), compressed, uncompressed};
    return ERR_OK;
}

ErrorCode resarchive_decode_block(const ResPacked& packed, void** block_out) {
    *block_out = nullptr;
    HeapBuffer block(packed.uncompressed);
    if (!block.data || !packed.bytes) return ERR_MEMORY;
    const int decoded = LZ4_decompress_safe(static_cast<const char*>(packed.bytes), static_cast<char*>(block.data),
                                            int(packed.size), int(packed.uncompressed));
    // LZ4 returns a negative number for malformed input. A block that decodes properly but yields
    // fewer than U bytes is refused too, since entries could then reach into unset memory.
    if (decoded < 0 || uint32_t(decoded) != packed.uncompressed) return ERR_GENERAL;
    *block_out = block.release();
    return ERR_OK;
}

void resarchive_attach_block(ResArchive* archive, uint64_t first, const void* block) {
    // Starts at first because earlier entries belong to other blocks or to the caller's own bytes;
    // rebasing them on this block would break their pointers.
    for (uint64_t i = first; i < archive->entries.count; ++i) {
        ResEntry* e = entry_at(archive, i);
        e->data = static_cast<const uint8_t*>(block) + e->offset;
    }
}

ErrorCode resarchive_read_packed(ResArchive* archive, Stream* stream, void** block_out, ResPacked* packed_out) {
    *block_out = nullptr;
    if (packed_out) *packed_out = ResPacked{};
    const uint64_t first = archive->entries.count;
    ResPacked packed;
    TRY(resarchive_read_table(archive, stream, &packed));
    const ErrorCode e = resarchive_decode_block(packed, block_out);
    if (e > 0) {
        // Lowering the count is enough to undo the append, as entries are plain records that own
        // nothing. The block pointer is still null here, because a failed decode never sets it.
        archive->entries.count = first;  // a refused archive adds nothing
        resarchive_free_packed(&packed);
        return e;
    }
    resarchive_attach_block(archive, first, *block_out);
    // The compressed bytes have one owner from here on: the caller if it asked for them, otherwise
    // they are freed now.
    if (packed_out) {
        *packed_out = packed;
    } else {
        resarchive_free_packed(&packed);
    }
    return ERR_OK;
}

void resarchive_free_packed(ResPacked* packed) {
    if (packed->bytes) heap_allocator()->release(nullptr, packed->bytes);
    *packed = ResPacked{};
}

ErrorCode resarchive_decode_range(const ResPacked& packed, uint32_t offset, uint32_t size, void** out) {
    *out = nullptr;
    // Summed in 64 bits for the same reason as in the table check. An empty range skips decoding
    // and still returns a buffer that must be freed.
    const uint64_t end = uint64_t(offset) + size;
    if (end > packed.uncompressed || !packed.bytes) return ERR_INVALID;
    HeapBuffer entry(size);
    if (!entry.data) return ERR_MEMORY;
    if (size > 0) {
        // The block holds no seek points, so decoding starts at its beginning;
        // an entry at offset 0 is decoded in place, any other through a
        // scratch buffer of the prefix.
        HeapBuffer scratch(offset ? end : 0);
        char* target = offset ? static_cast<char*>(scratch.data) : static_cast<char*>(entry.data);
        if (!target) return ERR_MEMORY;
        // For offset 100 and size 20, end is 120: 120 bytes are decoded into scratch and the last
        // 20 copied out. The cost therefore grows with the entry's position, not just its size.
        const int decoded = LZ4_decompress_safe_partial(static_cast<const char*>(packed.bytes), target,
                                                        int(packed.size), int(end), int(end));
        if (decoded < 0 || uint64_t(decoded) < end) return ERR_GENERAL;
        if (offset) std::memcpy(entry.data, target + offset, size);
    }
    *out = entry.release();
    return ERR_OK;
}

const ResEntry* resarchive_find_entry(const ResArchive* archive, const char* name) {
    return find_entry(archive, name);
}

void resarchive_free_block(void* block) {
    if (block) heap_allocator()->release(nullptr, block);
}

ErrorCode resarchive_write(ResArchive* archive, Stream* stream, int level) {
    const uint64_t count = archive->entries.count;
    if (count > RES_MAX_ENTRIES) return ERR_CAPACITY;
    uint64_t total = 0;
    for (uint64_t i = 0; i < count; ++i) total += entry_at(archive, i)->size;
    // Besides being LZ4's own limit, this keeps the total within int and every offset within 32
    // bits, which the casts below rely on.
    if (total > LZ4_MAX_INPUT_SIZE) return ERR_CAPACITY;

    HeapBuffer joined(total);
    if (!joined.data) return ERR_MEMORY;
    uint64_t offset = 0;
    for (uint64_t i = 0; i < count; ++i) {
        ResEntry* e = entry_at(archive, i);
        // Sizes 5, 0 and 7 get offsets 0, 5 and 5. The offsets are overwritten even if a later
        // step fails, and for an archive that was read they may no longer match its old block or
        // ResPacked.
        e->offset = uint32_t(offset);
        // An empty entry may carry null data, which memcpy must not be given even for zero bytes.
        if (e->size) std::memcpy(joined.bytes() + offset, e->data, e->size);
        offset += e->size;
    }

    // Worst-case size, so data that does not compress at all still fits.
    const int bound = LZ4_compressBound(int(total));
    HeapBuffer packed{uint64_t(bound)};
    if (!packed.data) return ERR_MEMORY;
    const char* src = static_cast<const char*>(joined.data);
    char* dst = static_cast<char*>(packed.data);
    const int compressed = level <= 0 ? LZ4_compress_default(src, dst, int(total), bound)
                                      : LZ4_compress_HC(src, dst, int(total), bound, level);
    if (compressed <= 0) return ERR_GENERAL;

    const uint64_t head_bytes = RES_HEADER_BYTES + count * RES_ENTRY_BYTES + 8;
    HeapBuffer head(head_bytes);
    if (!head.data) return ERR_MEMORY;
    Writer w;
    writer_init(&w, head.data, head_bytes);
    writer_bytes(&w, MAGIC, 3);
    writer_u8(&w, RES_VERSION);
    writer_u32(&w, uint32_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const ResEntry* e = entry_at(archive, i);
        // Copied through a zeroed buffer so that the bytes after the terminator are zero in the
        // file, whatever the entry holds there.
        char name[RES_NAME_SIZE] = {};
        std::memcpy(name, e->name, strnlen(e->name, RES_NAME_SIZE - 1));
        writer_bytes(&w, name, RES_NAME_SIZE);
        writer_u32(&w, e->size);
        writer_u32(&w, e->offset);
    }
    writer_u32(&w, uint32_t(total));
    writer_u32(&w, uint32_t(compressed));
    // One test covers all the writes above, and it comes before anything reaches the stream.
    if (w.err > 0) return w.err;
    TRY(stream_write(stream, head.data, head_bytes));
    return stream_write(stream, packed.data, uint64_t(compressed));
}

ErrorCode resarchive_write_file(ResArchive* archive, const char* path, int level) {
    AtomicFile file;
    TRY(atomic_file_open(&file, path));
    // The write's result goes into atomic_file_finish even when it failed, because that call also
    // closes and deletes the temporary; returning early here would leave it behind.
    return atomic_file_finish(&file, resarchive_write(archive, &file.stream, level));
}
