// The resource registry: read-only resources looked up by bare name, first as
// loose files in res/, then in the archive vurix.res. The archive is read and
// decompressed once at start; the program's start-up reads its resources
// from that block, then drops it (resources_drop_block) and keeps only the
// compressed bytes, from which each later open decodes its one entry.
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "base/stream.h"

constexpr const char* RES_ARCHIVE_FILE = "vurix.res";
constexpr const char* RES_DIRECTORY = "res";

ErrorCode resources_start();
// resources_start with the archive's block decoded on a thread of its own
// while the program goes on starting (the window takes far longer): the
// table is read and checked at once, the names are listed at once, and the
// first open waits for the block. A block that fails to decode is reported
// at that first open instead, and its entries are then not found.
ErrorCode resources_start_in_background();
void resources_stop();

// The archive file that resources_start and resextract read: RES_ARCHIVE_FILE
// in the working directory unless set here before the start (an installed
// program reads the archive of its installation). Null or empty restores the
// default; a path too long to keep is refused with ERR_CAPACITY.
[[nodiscard]] ErrorCode resources_set_archive_path(const char* path);
const char* resources_archive_path();

// Opens "res/" + name for reading when it exists, else a read-only memory
// stream over the archive entry of exactly that name; ERR_NOT_FOUND when neither exists.
// After resources_drop_block the stream owns a decoded copy of the entry, so
// every stream opened here must be closed.
[[nodiscard]] ErrorCode resource_open(Stream* stream, const char* name);

// Frees the decompressed archive block once start-up has read what it needs:
// most of it is pictures and font pages already made into textures, and
// keeping it would double them for the whole run. Later opens decode their
// entry alone, stopping at its end (the resource packer stores small entries
// first, so those stay cheap). Streams opened before stay valid only until
// this call; nothing at start-up keeps one open.
void resources_drop_block();

// Every resource name known at start, loose files first, each name once.
uint64_t resource_names_count();
const char* resource_name(uint64_t index);  // null for an index out of range

// Copies a resource's bytes into the file at path.
[[nodiscard]] ErrorCode resource_copy_to_file(const char* name, const char* path);

// Packs the files of res/ into vurix.res.
ErrorCode resimport();
// Writes every entry of vurix.res as a file in res/. Names that could reach
// outside res/ are refused.
ErrorCode resextract();
// True when a name is a plain file name that stays inside its directory.
bool resource_name_is_safe(const char* name);
