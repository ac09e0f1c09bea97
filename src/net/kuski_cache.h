// The kuski cache: the names and shirt pictures of the kuskis (player
// accounts) met online, by kuski id. Users online, replays' drivers and the
// own account point at its entries, which never move once made. Between runs
// of the program it lives in two files:
//   cache/kuski  u32 count n, then n x { kuski id (i32), name (20 bytes, 0-padded) }
//   cache/shirt  a resource archive (base/archive.h), one entry per kuski with
//                a shirt, named by the id in decimal ("%u"), holding TGA bytes.
// Shirts arrive from the server packed as a u32 uncompressed size and one
// LZ4 block (shirt_unpack). Textures are made through ShirtHooks, which the
// program fills from the renderer; without hooks the bytes are kept and no
// texture exists, so the cache works headless.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/array.h"
#include "base/errors.h"

struct Stream;

constexpr int KUSKI_NAME_SIZE = 20;
constexpr uint64_t KUSKI_CACHE_ROOM = 512;
constexpr size_t KUSKI_RECORD_BYTES = 24;  // one entry of cache/kuski
// A shirt bigger than this is refused before anything is allocated for it.
constexpr uint32_t SHIRT_MAX_BYTES = 4194304;
inline constexpr const char KUSKI_CACHE_PATH[] = "cache/kuski";
inline constexpr const char SHIRT_CACHE_PATH[] = "cache/shirt";

// Making and dropping shirt textures. make returns null when the bytes are
// not a picture the renderer reads.
struct ShirtHooks {
    void* user = nullptr;
    void* (*make)(void* user, const void* bytes, size_t size) = nullptr;
    void (*destroy)(void* user, void* texture) = nullptr;
};

struct KuskiEntry {
    int32_t kuski_id = 0;
    char name[KUSKI_NAME_SIZE] = {};
    uint32_t shirt_checksum = 0;   // CRC-32 of the shirt bytes; 0 without a shirt
    const uint8_t* shirt = nullptr;  // TGA bytes, or null
    uint32_t shirt_size = 0;
    bool shirt_owned = false;     // the bytes are the entry's (else the loaded archive's)
    bool texture_pending = false; // bytes loaded from disk, texture not tried yet
    void* texture = nullptr;      // from ShirtHooks::make, or null
};

struct KuskiCache {
    Array<KuskiEntry*> entries;  // each its own allocation
    void* shirt_block = nullptr;  // the loaded shirt archive's data
    ShirtHooks hooks;
    bool created = false;
};

[[nodiscard]] ErrorCode kuski_cache_init(KuskiCache* cache);  // empty, room for 512
void kuski_cache_free(KuskiCache* cache);
void kuski_cache_clear(KuskiCache* cache);      // every entry and the loaded archive
void kuski_cache_set_hooks(KuskiCache* cache, const ShirtHooks* hooks);  // null: none

uint64_t kuski_cache_count(const KuskiCache& cache);
KuskiEntry* kuski_cache_at(const KuskiCache& cache, uint64_t index);
KuskiEntry* kuski_cache_find(const KuskiCache& cache, int32_t kuski_id);
// Finds the entry and renames it, or appends one with that id and name and no
// shirt. ERR_MEMORY when memory runs out.
[[nodiscard]] ErrorCode kuski_cache_add(KuskiCache* cache, int32_t kuski_id, const char* name, KuskiEntry** out = nullptr);
// Gives the entry of kuski_id new shirt bytes (a heap_allocator buffer that
// the cache takes in every case). ERR_NOT_FOUND when there is no such entry; ERR_INVALID when the
// bytes make no texture, which also logs and leaves the entry without a shirt.
[[nodiscard]] ErrorCode kuski_cache_store_shirt(KuskiCache* cache, int32_t kuski_id, uint8_t* bytes, uint32_t size);
// The entry's shirt texture, made on first use for shirts loaded from disk
// (a shirt that makes none is dropped then). Null when there is none.
void* kuski_shirt_texture(KuskiCache* cache, KuskiEntry* entry);
// Destroys every texture (the renderer is going away); shirts keep their
// bytes and make a texture again on next use.
void kuski_cache_drop_textures(KuskiCache* cache);
// True when the entry holds a shirt with that checksum.
bool kuski_has_shirt(const KuskiEntry* entry, uint32_t checksum);

// Fills an emptied cache from the bytes of cache/kuski and, when shirts is
// not null, the shirt archive read from it. ERR_INVALID when the names are damaged
// (the cache is then empty) or the archive is (the names are kept, without
// shirts); the caller reports "Kuski cache corrupt".
[[nodiscard]] ErrorCode kuski_cache_read(KuskiCache* cache, const void* names, size_t size, Stream* shirts);
// Empties the cache and loads both files. A missing cache/kuski is an empty
// cache (ERR_OK, no message); damage is ERR_INVALID as for kuski_cache_read.
[[nodiscard]] ErrorCode kuski_cache_load(KuskiCache* cache, const char* kuski_path, const char* shirt_path);
// Writes the shirt archive (when every shirt fits in it) and then the name
// list, each through a temporary file renamed into place, making the folder
// of kuski_path when it is missing. ERR_IO when a file cannot be written.
[[nodiscard]] ErrorCode kuski_cache_save(const KuskiCache& cache, const char* kuski_path, const char* shirt_path);

// A shirt as the server sends it: u32 little-endian size, then an LZ4 block
// that must decompress to exactly that many bytes. On success *bytes is a
// heap_allocator buffer of *size bytes. ERR_INVALID for a short or damaged packet or a
// size of 0 or above SHIRT_MAX_BYTES (checked before allocating), ERR_MEMORY out of memory.
[[nodiscard]] ErrorCode shirt_unpack(const void* packet, size_t packet_size, uint8_t** bytes, uint32_t* size);

