// The kuski cache: entries by kuski id, shirts, and the two cache files.
#include "net/kuski_cache.h"

#include <lz4.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "base/archive.h"
#include "base/atomic_file.h"
#include "base/console_out.h"
#include "base/crc32.h"
#include "base/files.h"
#include "base/log.h"
#include "base/reader.h"
#include "base/stream.h"
#include "base/strings.h"
#include "base/writer.h"

namespace {

Allocator* heap() { return heap_allocator(); }
// Takes a const pointer because an entry holds its shirt as const bytes, whether or not it owns
// them.
void release(const void* p) {
    if (p) heap()->release(heap()->user, const_cast<void*>(p));
}

// Forgets the texture but keeps the shirt bytes. The pending mark is cleared too, so a caller that
// wants the texture made again has to set it afterwards, as kuski_cache_drop_textures does.
void drop_texture(KuskiCache* cache, KuskiEntry* e) {
    if (e->texture && cache->hooks.destroy) cache->hooks.destroy(cache->hooks.user, e->texture);
    e->texture = nullptr;
    e->texture_pending = false;
}

// Only bytes stored by kuski_cache_store_shirt are owned by the entry. Shirts read from disk point
// into the shared shirt_block, and releasing one of those would free memory inside another
// allocation.
void drop_shirt(KuskiCache* cache, KuskiEntry* e) {
    drop_texture(cache, e);
    if (e->shirt_owned) release(e->shirt);
    e->shirt = nullptr;
    e->shirt_size = 0;
    e->shirt_owned = false;
    e->shirt_checksum = 0;
}

// Saving and loading both build the archive name here, so they agree on it. The id is printed
// unsigned: 7 gives "7", and -1 gives "4294967295".
void shirt_name(char (&out)[RES_NAME_SIZE], int32_t kuski_id) {
    std::snprintf(out, sizeof out, "%u", static_cast<uint32_t>(kuski_id));
}

// The name list: count, then fixed records. The count is checked against the
// bytes that are there before any entry is made.
ErrorCode read_names(KuskiCache* cache, const void* data, size_t size) {
    Reader r;
    reader_init_memory(&r, data, size);
    const uint32_t count = reader_u32(&r);
    // The reader test comes first, so with fewer than four bytes the subtraction, which would wrap
    // around, is not reached. Dividing the remaining size instead of multiplying the count keeps a
    // huge count from overflowing the comparison.
    if (!reader_ok(r) || count > (size - 4) / KUSKI_RECORD_BYTES) return ERR_INVALID;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t id = reader_i32(&r);
        char name[KUSKI_NAME_SIZE];
        reader_bytes(&r, name, sizeof name);
        // A record in the file may fill all its bytes without a terminator, so one is forced in
        // before the name is used as text.
        name[KUSKI_NAME_SIZE - 1] = '\0';
        // A repeated id renames the first entry, so ids stay unique (the
        // shirt archive names its entries by id).
        TRY(kuski_cache_add(cache, id, name));
    }
    return ERR_OK;
}

// Attaches shirts to the entries already in the cache, so the names have to be read first. Archive
// items whose id has no entry are left unused.
ErrorCode read_shirts(KuskiCache* cache, Stream* stream) {
    ResArchive archive;
    TRY(resarchive_init(&archive));
    void* block = nullptr;
    ErrorCode result = resarchive_read(&archive, stream, &block);
    if (result > 0) {
        resarchive_free(&archive);
        return ERR_INVALID;
    }
    // The cache keeps the block because the entries will point into it. The archive's own
    // bookkeeping can be freed at the end, but the block has to live until kuski_cache_clear.
    cache->shirt_block = block;
    for (uint64_t i = 0; i < kuski_cache_count(*cache); ++i) {
        KuskiEntry* e = kuski_cache_at(*cache, i);
        char name[RES_NAME_SIZE];
        shirt_name(name, e->kuski_id);
        const void* data = nullptr;
        uint32_t size = 0;
        if (resarchive_find(&archive, name, &data, &size) > 0 || size == 0) continue;
        e->shirt = static_cast<const uint8_t*>(data);
        e->shirt_size = size;
        e->shirt_owned = false;
        e->shirt_checksum = crc32_update(0, data, size);
        // No picture is made while loading; kuski_shirt_texture does that the first time the shirt
        // is asked for.
        e->texture_pending = true;
    }
    resarchive_free(&archive);
    return ERR_OK;
}

// The directory part of path ("cache" for "cache/kuski"), made if missing.
void make_parent_directory(const char* path) {
    char dir[PATH_SIZE];
    copy_bounded(dir, path);
    path_cut_to_directory(dir);
    size_t n = std::strlen(dir);
    if (n == 0) return;
    // The separator is cut off before the directory is made. A path with no directory part, such
    // as "kuski", has already returned, and one that was only a separator becomes empty and makes
    // nothing.
    if (dir[n - 1] == '/' || dir[n - 1] == '\\') dir[n - 1] = '\0';
    if (dir[0]) make_directory(dir);
}

}  // namespace

ErrorCode kuski_cache_init(KuskiCache* cache) {
    *cache = KuskiCache{};
    TRY(cache->entries.init(KUSKI_CACHE_ROOM));
    // Set only once the entries have their room, so clearing or freeing a cache whose init failed
    // does nothing.
    cache->created = true;
    return ERR_OK;
}

// Empties the cache but keeps its hooks and stays ready for use. Pointers to entries and their
// shirt bytes are invalid afterwards.
void kuski_cache_clear(KuskiCache* cache) {
    if (!cache->created) return;
    for (uint64_t i = 0; i < cache->entries.size(); ++i) {
        KuskiEntry* e = kuski_cache_at(*cache, i);
        drop_shirt(cache, e);
        delete e;
    }
    cache->entries.clear();
    // Comes after the loop so that no entry is left pointing into the block when it is freed.
    resarchive_free_block(cache->shirt_block);
    cache->shirt_block = nullptr;
}

// Unlike a clear, this resets the hooks as well, and the cache needs kuski_cache_init before it
// can take entries again.
void kuski_cache_free(KuskiCache* cache) {
    if (!cache->created) return;
    kuski_cache_clear(cache);
    cache->entries.free();
    *cache = KuskiCache{};
}

void kuski_cache_set_hooks(KuskiCache* cache, const ShirtHooks* hooks) { cache->hooks = hooks ? *hooks : ShirtHooks{}; }

uint64_t kuski_cache_count(const KuskiCache& cache) { return cache.entries.size(); }

KuskiEntry* kuski_cache_at(const KuskiCache& cache, uint64_t index) {
    return index < cache.entries.size() ? cache.entries[index] : nullptr;
}

KuskiEntry* kuski_cache_find(const KuskiCache& cache, int32_t kuski_id) {
    for (uint64_t i = 0; i < cache.entries.size(); ++i) {
        KuskiEntry* e = cache.entries[i];
        if (e->kuski_id == kuski_id) return e;
    }
    return nullptr;
}

// Adds an entry or renames the one with that id, which keeps its shirt and texture. A null name is
// stored as empty text, and out may be null when the caller has no use for the entry.
ErrorCode kuski_cache_add(KuskiCache* cache, int32_t kuski_id, const char* name, KuskiEntry** out) {
    KuskiEntry* e = kuski_cache_find(*cache, kuski_id);
    if (!e) {
        e = new (std::nothrow) KuskiEntry;
        if (!e) return ERR_MEMORY;
        e->kuski_id = kuski_id;
        if (cache->entries.push(e) > 0) {
            delete e;
            return ERR_MEMORY;
        }
    }
    copy_bounded(e->name, name ? name : "");
    if (out) *out = e;
    return ERR_OK;
}

// Takes ownership of bytes, which must come from the heap allocator: they are either kept by the
// entry or released before an error returns. A shirt is not stored for an id that has no entry.
ErrorCode kuski_cache_store_shirt(KuskiCache* cache, int32_t kuski_id, uint8_t* bytes, uint32_t size) {
    KuskiEntry* e = kuski_cache_find(*cache, kuski_id);
    if (!e) {
        release(bytes);
        return ERR_NOT_FOUND;
    }
    // The old shirt goes before the new one is tried. If the new bytes make no picture, the entry
    // ends up with no shirt, and kuski_has_shirt then answers false for every checksum.
    drop_shirt(cache, e);
    if (cache->hooks.make) {
        e->texture = cache->hooks.make(cache->hooks.user, bytes, size);
        if (!e->texture) {
            log_error("failed to load shirt data from server");
            release(bytes);
            return ERR_INVALID;
        }
    }
    e->shirt = bytes;
    e->shirt_size = size;
    e->shirt_owned = true;
    e->shirt_checksum = crc32_update(0, bytes, size);
    return ERR_OK;
}

void* kuski_shirt_texture(KuskiCache* cache, KuskiEntry* entry) {
    if (!entry) return nullptr;
    if (entry->texture_pending) {
        // Cleared before the attempt, so bytes that fail are not decoded again on each call.
        entry->texture_pending = false;
        if (cache->hooks.make) {
            entry->texture = cache->hooks.make(cache->hooks.user, entry->shirt, entry->shirt_size);
            // Bytes from disk that make no picture are forgotten: the next
            // checksum from the server fetches the shirt again.
            if (!entry->texture) drop_shirt(cache, entry);
        }
    }
    return entry->texture;
}

void kuski_cache_drop_textures(KuskiCache* cache) {
    for (uint64_t i = 0; i < kuski_cache_count(*cache); ++i) {
        KuskiEntry* e = kuski_cache_at(*cache, i);
        drop_texture(cache, e);
        // The shirt bytes are still held, so entries that have them are marked and get a new
        // texture the next time kuski_shirt_texture is called.
        e->texture_pending = e->shirt != nullptr;
    }
}

bool kuski_has_shirt(const KuskiEntry* entry, uint32_t checksum) {
    return entry && entry->shirt && entry->shirt_checksum == checksum;
}

// Replaces the whole contents. A bad name list leaves the cache empty, whereas a bad shirt archive
// returns ERR_INVALID but keeps the names. A null shirts stream loads names alone.
ErrorCode kuski_cache_read(KuskiCache* cache, const void* names, size_t size, Stream* shirts) {
    kuski_cache_clear(cache);
    ErrorCode result = read_names(cache, names, size);
    if (result > 0) {
        kuski_cache_clear(cache);
        return result == ERR_MEMORY ? result : ERR_INVALID;
    }
    return shirts ? read_shirts(cache, shirts) : ERR_OK;
}

ErrorCode kuski_cache_load(KuskiCache* cache, const char* kuski_path, const char* shirt_path) {
    kuski_cache_clear(cache);
    // A missing name file is not an error and simply leaves the cache empty. The shirt file is
    // then not opened, since shirts are attached only to named entries.
    if (!file_exists(kuski_path)) return ERR_OK;
    uint64_t size = 0;
    void* names = read_whole_file(kuski_path, &size);
    if (!names) return ERR_INVALID;
    Stream shirts;
    const bool have_shirts = file_exists(shirt_path) && stream_open(&shirts, shirt_path, STREAM_READ) <= 0;
    ErrorCode result = kuski_cache_read(cache, names, size, have_shirts ? &shirts : nullptr);
    if (have_shirts) stream_close(&shirts);
    // The names were copied into the entries, so the file's bytes are no longer needed, whatever
    // the result.
    free_whole_file(names);
    return result;
}

// Writes two files: the shirts as an archive named by id, and the name list as a count followed by
// one fixed record per entry, in the form read_names expects.
ErrorCode kuski_cache_save(const KuskiCache& cache, const char* kuski_path, const char* shirt_path) {
    make_parent_directory(kuski_path);
    make_parent_directory(shirt_path);
    const uint64_t count = kuski_cache_count(cache);

    ResArchive archive;
    TRY(resarchive_init(&archive));
    bool all_added = true;
    for (uint64_t i = 0; i < count && all_added; ++i) {
        const KuskiEntry* e = kuski_cache_at(cache, i);
        if (!e->shirt) continue;
        char name[RES_NAME_SIZE];
        shirt_name(name, e->kuski_id);
        all_added = resarchive_add(&archive, name, e->shirt, e->shirt_size) <= 0;
    }
    ErrorCode result = all_added ? resarchive_write_file(&archive, shirt_path, 0) : ERR_OK;
    resarchive_free(&archive);

    const uint64_t bytes = 4 + count * KUSKI_RECORD_BYTES;
    uint8_t* list = static_cast<uint8_t*>(heap()->allocate(heap()->user, bytes));
    if (!list) return ERR_MEMORY;
    Writer w;
    writer_init(&w, list, bytes);
    writer_u32(&w, static_cast<uint32_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        const KuskiEntry* e = kuski_cache_at(cache, i);
        // Zeroed for each entry because the full array is written, not just the text, and the
        // record must always have the same length.
        char name[KUSKI_NAME_SIZE] = {};
        copy_bounded(name, e->name);
        writer_i32(&w, e->kuski_id);
        writer_bytes(&w, name, sizeof name);
    }
    ErrorCode written = write_whole_file_atomic(kuski_path, list, bytes);
    release(list);
    // The name list is written even when writing the shirt archive failed. An error from the list
    // is returned as it is; otherwise a failed archive is reported as ERR_IO.
    return written > 0 ? written : (result > 0 ? ERR_IO : ERR_OK);
}

// The packet is a four-byte unpacked size followed by one LZ4 block. On success the caller owns
// the bytes and frees them through the heap allocator; on failure the outputs are null and zero.
ErrorCode shirt_unpack(const void* packet, size_t packet_size, uint8_t** bytes, uint32_t* size) {
    *bytes = nullptr;
    *size = 0;
    Reader r;
    reader_init_memory(&r, packet, packet_size);
    const uint32_t announced = reader_u32(&r);
    const size_t compressed = packet_size >= 4 ? packet_size - 4 : 0;
    // The announced size decides how much is allocated, so it is limited before the allocation. A
    // packet shorter than four bytes fails the reader test.
    if (!reader_ok(r) || announced == 0 || announced > SHIRT_MAX_BYTES || compressed > SHIRT_MAX_BYTES) {
        return ERR_INVALID;
    }
    uint8_t* out = static_cast<uint8_t*>(heap()->allocate(heap()->user, announced));
    if (!out) return ERR_MEMORY;
    const int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(r.cur), reinterpret_cast<char*>(out),
                                            static_cast<int>(compressed), static_cast<int>(announced));
    // The decoder is limited to the announced size, so it can't write past the buffer, but it may
    // produce less. A packet that announces 100 bytes and unpacks to 60 is refused, which keeps
    // the unwritten tail from being taken for shirt data.
    if (decoded < 0 || static_cast<uint32_t>(decoded) != announced) {
        release(out);
        return ERR_INVALID;
    }
    *bytes = out;
    *size = announced;
    return ERR_OK;
}

