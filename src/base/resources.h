// The resource registry: read-only resources looked up by bare name, first as
// loose files in res/, then in the archive vurix.res (read once at start and
// kept in memory, since memory streams over its entries point into it).
#pragma once
#include <cstdint>

#include "base/errors.h"
#include "base/stream.h"

constexpr const char* RES_ARCHIVE_FILE = "vurix.res";
constexpr const char* RES_DIRECTORY = "res";

ErrorCode resources_start();
void resources_stop();

// The archive file that resources_start and resextract read: RES_ARCHIVE_FILE
// in the working directory unless set here before the start (an installed
// program reads the archive of its installation). Null or empty restores the
// default; a path too long to keep is refused with ERR_CAPACITY.
[[nodiscard]] ErrorCode resources_set_archive_path(const char* path);
const char* resources_archive_path();

// Opens "res/" + name for reading when it exists, else a read-only memory
// stream over the archive entry of exactly that name; ERR_NOT_FOUND when neither exists.
[[nodiscard]] ErrorCode resource_open(Stream* stream, const char* name);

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
