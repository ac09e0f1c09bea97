// ResArchive: the packed resource file (vurix.res, also the shirt cache). A
// table of named entries whose data lie one after another in a single LZ4
// block. Little-endian layout:
//   "VRA", version 1 (u8), count n (u32, at most 1048576),
//   n x { name (64 bytes, terminated, zero-filled), size (u32), offset (u32) },
//   U (u32, decompressed size), K (u32, compressed size), K bytes of LZ4 block.
// Entry i is the range [offset, offset + size) of the decompressed block.
#pragma once
#include <cstdint>

#include "base/dynarray.h"
#include "base/errors.h"
#include "base/stream.h"

constexpr int RES_NAME_SIZE = 64;
constexpr uint32_t RES_MAX_ENTRIES = 1048576;
constexpr int RES_ENTRY_BYTES = 72;   // one table record in the file
constexpr int RES_HEADER_BYTES = 8;   // magic, version, count
constexpr uint8_t RES_VERSION = 1;

struct ResEntry {
    char name[RES_NAME_SIZE];
    uint32_t size;
    uint32_t offset;
    const uint8_t* data;  // into the read block, or the caller's bytes when building
};

struct ResArchive {
    DynArray entries;  // of ResEntry
};

[[nodiscard]] ErrorCode resarchive_init(ResArchive* archive);
// Frees the entry table only; data and the read block are their owners'.
void resarchive_free(ResArchive* archive);
// Appends an entry (name cut to 63 characters); ERR_GENERAL when the name is present.
[[nodiscard]] ErrorCode resarchive_add(ResArchive* archive, const char* name, const void* data, uint32_t size);
[[nodiscard]] ErrorCode resarchive_remove(ResArchive* archive, const char* name);  // ERR_OK, or ERR_NOT_FOUND
uint64_t resarchive_count(const ResArchive* archive);
// Any of the outputs may be null. ERR_CAPACITY for an index out of range.
[[nodiscard]] ErrorCode resarchive_get(const ResArchive* archive, uint64_t index, const char** name,
                         const void** data, uint32_t* size);
[[nodiscard]] ErrorCode resarchive_find(const ResArchive* archive, const char* name, const void** data,
                          uint32_t* size);  // ERR_NOT_FOUND when missing

// Reads an archive from the stream's current position and appends its entries.
// Wrong magic, an impossible count, U or K larger than the stream can back, an
// unterminated name or an entry range outside the block give ERR_INVALID;
// version other than 1 gives ERR_UNSUPPORTED; a block that does not decode to
// exactly U bytes gives ERR_GENERAL.
// On success *block receives the decompressed block (free it with
// resarchive_free_block once no entry data is used any more); on failure the
// archive is unchanged and *block is null.
[[nodiscard]] ErrorCode resarchive_read(ResArchive* archive, Stream* stream, void** block);
void resarchive_free_block(void* block);

// The compressed block of a read archive, kept so that single entries can be
// decoded again once the decompressed block is gone.
struct ResPacked {
    void* bytes = nullptr;  // heap_allocator(), K bytes
    uint32_t size = 0;      // K
    uint32_t uncompressed = 0;  // U
};
// resarchive_read that also hands over the compressed block (packed may be
// null); on failure *packed is left empty.
[[nodiscard]] ErrorCode resarchive_read_packed(ResArchive* archive, Stream* stream, void** block,
                                               ResPacked* packed);
void resarchive_free_packed(ResPacked* packed);
// resarchive_read in two halves, so the decoding can happen elsewhere: the
// table, with every check above, and the compressed block (the entries are
// appended with null data) ...
[[nodiscard]] ErrorCode resarchive_read_table(ResArchive* archive, Stream* stream, ResPacked* packed);
// ... the whole block decoded into a new buffer (ERR_GENERAL unless it gives
// exactly U bytes; it touches no archive, so any thread may run it) ...
[[nodiscard]] ErrorCode resarchive_decode_block(const ResPacked& packed, void** block);
// ... and the entries from index first on pointed into that block.
void resarchive_attach_block(ResArchive* archive, uint64_t first, const void* block);
// Decodes the block only as far as [offset, offset + size) and returns that
// range in a new buffer of size bytes (free it with resarchive_free_block).
// The decoding stops at the entry's end, so an entry near the start of the
// block costs little. ERR_INVALID for a range outside the block, ERR_GENERAL
// when the block does not decode that far, ERR_MEMORY.
[[nodiscard]] ErrorCode resarchive_decode_range(const ResPacked& packed, uint32_t offset, uint32_t size,
                                                void** out);
// The entry of exactly that name, or null.
const ResEntry* resarchive_find_entry(const ResArchive* archive, const char* name);

// Writes the archive (level <= 0: fast LZ4, else LZ4 HC at that level) and
// sets every entry's offset.
[[nodiscard]] ErrorCode resarchive_write(ResArchive* archive, Stream* stream, int level);
// Writes to path + ".tmp" and renames over path, so a failed write never
// leaves a damaged archive behind. ERR_IO when the file cannot be written.
[[nodiscard]] ErrorCode resarchive_write_file(ResArchive* archive, const char* path, int level);
