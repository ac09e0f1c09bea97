// The resource registry and the resimport/resextract conversions between the
// loose files of res/ and the archive vurix.res.
#include "base/resources.h"

#include <sys/stat.h>

#include <cstring>
#include <thread>

#include "base/archive.h"
#include "base/atomic_file.h"
#include "base/console_out.h"
#include "base/files.h"
#include "base/strings.h"

namespace {

using ResName = char[RES_NAME_SIZE];

struct ResourceRegistry {
    ResArchive archive{};
    // The archive's decompressed data while the program starts (every entry
    // read then is served from it without copying); afterwards null, and an
    // entry is decoded from the compressed block on each open.
    void* block = nullptr;
    ResPacked packed{};
    // Decodes the block while the rest of the program starts
    // (resources_start_in_background); joined before anything reads it.
    std::thread decoder;
    ErrorCode decoded = ERR_OK;
    DynArray names{};       // of ResName: loose files first, then archive entries
    uint64_t loose_count = 0;
    bool started = false;
};

ResourceRegistry g_res;
char g_archive_path[PATH_SIZE] = "vurix.res";

bool is_dot_entry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// The table is created with RES_NAME_SIZE as its element size, so the name goes through a zeroed
// array of that full size; pushing the bare pointer would read past a shorter string.
ErrorCode push_name(DynArray* names, const char* name) {
    ResName entry = {};
    copy_bounded(entry, name);
    return dynarray_push(names, entry);
}

// Directory-listing callback; `user` is the name table. Returning ERR_OK for "." and ".." skips
// them and lets the listing go on.
ErrorCode collect_loose_name(void* user, const char* name) {
    if (is_dot_entry(name)) return ERR_OK;
    return push_name(static_cast<DynArray*>(user), name);
}

// Scans only the first loose_count names, ignoring case, so an archive entry "Logo.png" counts as
// listed when res/ holds "logo.png".
bool listed_as_loose(const char* name) {
    for (uint64_t i = 0; i < g_res.loose_count; ++i) {
        if (compare_nocase_n(*dynarray_at<ResName>(g_res.names, i), name, RES_NAME_SIZE) == 0) return true;
    }
    return false;
}

void load_archive() {
    if (!file_exists(g_archive_path)) return;  // loose files only: normal
    Stream stream;
    if (stream_open(&stream, g_archive_path, STREAM_READ) > 0) {
        console_error_notify("Failed to open archive: \"%s\"", g_archive_path);
        return;
    }
    if (resarchive_read_packed(&g_res.archive, &stream, &g_res.block, &g_res.packed) > 0) {
        console_error_notify("Failed to read archive: \"%s\"", g_archive_path);
    }
    stream_close(&stream);
}

// The table is read and checked here; only the decoding, which touches
// nothing but the compressed bytes and the new block, runs on the thread.
void load_archive_in_background() {
    if (!file_exists(g_archive_path)) return;
    Stream stream;
    if (stream_open(&stream, g_archive_path, STREAM_READ) > 0) {
        console_error_notify("Failed to open archive: \"%s\"", g_archive_path);
        return;
    }
    const ErrorCode read = resarchive_read_table(&g_res.archive, &stream, &g_res.packed);
    stream_close(&stream);
    if (read > 0) {
        console_error_notify("Failed to read archive: \"%s\"", g_archive_path);
        return;
    }
    g_res.decoded = ERR_OK;
    g_res.decoder = std::thread([] { g_res.decoded = resarchive_decode_block(g_res.packed, &g_res.block); });
}

// Waits for the background decoding, if any. A block that did not decode is
// reported then and its entries are forgotten (their names stay listed; an
// open of one finds nothing).
void finish_decoding() {
    if (!g_res.decoder.joinable()) return;
    g_res.decoder.join();
    if (g_res.decoded > 0) {
        console_error_notify("Failed to read archive: \"%s\"", g_archive_path);
        g_res.archive.entries.count = 0;
        resarchive_free_packed(&g_res.packed);
        return;
    }
    resarchive_attach_block(&g_res.archive, 0, g_res.block);
}

void list_names() {
    if (list_directory(RES_DIRECTORY, nullptr, collect_loose_name, &g_res.names) > 0) {
        console_error_notify("Failed to list resource directory");
    }
    // Must be set before the archive loop: listed_as_loose uses it as its bound, and names pushed
    // below must not count as loose.
    g_res.loose_count = g_res.names.count;

    for (uint64_t i = 0; i < resarchive_count(&g_res.archive); ++i) {
        const char* name = nullptr;
        if (resarchive_get(&g_res.archive, i, &name, nullptr, nullptr) > 0) {
            console_error_notify("Something failed");
            continue;
        }
        if (listed_as_loose(name)) continue;
        if (push_name(&g_res.names, name) > 0) {
            console_error_notify("Out of memory");
            return;
        }
    }
}

bool is_regular_file(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

using FileName = char[PATH_SIZE];

// Listing callback for the import. The bare name is stored, but the check needs the path under
// res/; subdirectories and other non-regular entries are skipped without an error.
ErrorCode collect_file_name(void* user, const char* name) {
    if (is_dot_entry(name)) return ERR_OK;
    char path[PATH_SIZE];
    path_join(path, RES_DIRECTORY, name, "");
    if (!is_regular_file(path)) return ERR_OK;
    FileName entry = {};
    copy_bounded(entry, name);
    return dynarray_push(static_cast<DynArray*>(user), entry);
}

// Reads every file of res/ and writes them as one archive. The file buffers
// are held in a growable table, so there is no limit on the number of files.
ErrorCode import_files(DynArray* files, DynArray* buffers) {
    TRY(list_directory(RES_DIRECTORY, nullptr, collect_file_name, files));
    ResArchive archive;
    // From here on errors go into `result` instead of returning early, so that the archive is
    // freed at the end on every path.
    TRY(resarchive_init(&archive));
    ErrorCode result = ERR_OK;
    for (uint64_t i = 0; i < files->count && result <= 0; ++i) {
        const char* name = *dynarray_at<FileName>(*files, i);
        char path[PATH_SIZE];
        path_join(path, RES_DIRECTORY, name, "");
        uint64_t size = 0;
        void* data = read_whole_file(path, &size);
        if (!data) {
            result = ERR_IO;
            break;
        }
        // Once pushed, the buffer belongs to the table and resimport frees it after this function
        // has returned, which keeps the data alive through the archive write. If the push fails,
        // no table entry exists and it must be freed here.
        result = dynarray_push(buffers, &data);
        if (result > 0) {
            free_whole_file(data);
            break;
        }
        result = resarchive_add(&archive, name, data, uint32_t(size));
    }
    // Written only when every file was read and added, so a failed import does not reach the
    // existing archive file. The target is the fixed default name, not the path set by
    // resources_set_archive_path.
    if (result <= 0) result = resarchive_write_file(&archive, RES_ARCHIVE_FILE, 12);
    resarchive_free(&archive);
    return result;
}

}  // namespace

namespace {

ErrorCode start_registry(bool background) {
    if (g_res.started) resources_stop();
    if (dynarray_init(&g_res.names, RES_NAME_SIZE, 256, heap_allocator()) > 0) return ERR_MEMORY;
    if (resarchive_init(&g_res.archive) > 0) {
        dynarray_free(&g_res.names);
        return ERR_MEMORY;
    }
    g_res.block = nullptr;
    g_res.loose_count = 0;
    g_res.started = true;
    if (background) {
        load_archive_in_background();
    } else {
        load_archive();
    }
    list_names();
    return ERR_OK;
}

}  // namespace

ErrorCode resources_start() { return start_registry(false); }
ErrorCode resources_start_in_background() { return start_registry(true); }

// Takes effect at the next resources_start or resextract; an archive already loaded stays as it
// is. The length test leaves room for the terminator, so a refused path changes nothing.
ErrorCode resources_set_archive_path(const char* path) {
    if (!path || !path[0]) path = RES_ARCHIVE_FILE;
    if (std::strlen(path) >= sizeof g_archive_path) return ERR_CAPACITY;
    copy_bounded(g_archive_path, path);
    return ERR_OK;
}

const char* resources_archive_path() { return g_archive_path; }

void resources_stop() {
    if (!g_res.started) return;
    finish_decoding();
    resarchive_free(&g_res.archive);
    resarchive_free_block(g_res.block);
    g_res.block = nullptr;
    resarchive_free_packed(&g_res.packed);
    dynarray_free(&g_res.names);
    g_res.loose_count = 0;
    g_res.started = false;
}

ErrorCode resource_open(Stream* stream, const char* name) {
    char path[PATH_SIZE];
    path_join(path, RES_DIRECTORY, name, "");
    if (file_exists(path)) return stream_open(stream, path, STREAM_READ);
    if (!g_res.started) return ERR_NOT_FOUND;
    finish_decoding();
    const ResEntry* entry = resarchive_find_entry(&g_res.archive, name);
    if (!entry) return ERR_NOT_FOUND;
    if (g_res.block) {
        return stream_open_memory(stream, const_cast<uint8_t*>(entry->data), entry->size, entry->size, STREAM_READ);
    }
    void* bytes = nullptr;
    TRY(resarchive_decode_range(g_res.packed, entry->offset, entry->size, &bytes));
    (void)stream_open_memory(stream, bytes, entry->size, entry->size, STREAM_READ);
    stream->owns_block = true;
    return ERR_OK;
}

void resources_drop_block() {
    if (!g_res.started) return;
    finish_decoding();
    if (!g_res.block || !g_res.packed.bytes) return;
    resarchive_free_block(g_res.block);
    g_res.block = nullptr;
}

uint64_t resource_names_count() { return g_res.started ? g_res.names.count : 0; }

// The pointer leads into the name table and is good until resources_stop. Before the start the
// count is 0, so every index gives null.
const char* resource_name(uint64_t index) {
    if (index >= resource_names_count()) return nullptr;
    return *dynarray_at<ResName>(g_res.names, index);
}

ErrorCode resource_copy_to_file(const char* name, const char* path) {
    Stream in;
    TRY(resource_open(&in, name));
    AtomicFile file;
    ErrorCode result = atomic_file_open(&file, path);
    if (result > 0) {
        stream_close(&in);
        return result;
    }
    Stream* out = &file.stream;
    char chunk[16384];
    for (;;) {
        uint64_t got = 0;
        result = stream_read(&in, chunk, sizeof chunk, &got);
        if (result > 0) break;
        if (got) result = stream_write(out, chunk, got);
        if (result > 0 || got < sizeof chunk) break;
    }
    if (result < 0) result = ERR_OK;
    stream_close(&in);
    return atomic_file_finish(&file, result);
}

// Strict on purpose of staying inside one directory: both slash kinds are refused, and ".."
// anywhere, so even "a..b" fails. The name must not be null.
bool resource_name_is_safe(const char* name) {
    if (!name[0] || is_dot_entry(name)) return false;
    return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

ErrorCode resimport() {
    DynArray files, buffers;
    if (dynarray_init(&files, sizeof(FileName), 64, heap_allocator()) > 0) return ERR_MEMORY;
    if (dynarray_init(&buffers, sizeof(void*), 64, heap_allocator()) > 0) {
        dynarray_free(&files);
        return ERR_MEMORY;
    }
    ErrorCode result = import_files(&files, &buffers);
    // The table does not own what its pointers lead to, so each buffer is freed before the table
    // itself.
    for (uint64_t i = 0; i < buffers.count; ++i) free_whole_file(*dynarray_at<void*>(buffers, i));
    dynarray_free(&buffers);
    dynarray_free(&files);
    if (result > 0) {
        console_error("Failed to import files to archive");
    } else {
        console_info("Imported \"res/\" -> \"vurix.res\"");
    }
    return result;
}

ErrorCode resextract() {
    ErrorCode result = make_directory(RES_DIRECTORY);
    if (result == ERR_EXISTS) result = ERR_OK;  // already there
    ResArchive archive{};
    void* block = nullptr;
    bool have_archive = false;
    if (result <= 0) result = resarchive_init(&archive);
    if (result <= 0) {
        have_archive = true;
        Stream stream;
        result = stream_open(&stream, g_archive_path, STREAM_READ);
        if (result <= 0) {
            result = resarchive_read(&archive, &stream, &block);
            stream_close(&stream);
        }
    }
    if (result <= 0) {
        // Each entry becomes res/<name>; a name that could climb out of res/
        // is skipped, and a file that cannot be written does not stop the rest.
        for (uint64_t i = 0; i < resarchive_count(&archive); ++i) {
            const char* name = nullptr;
            const void* data = nullptr;
            uint32_t size = 0;
            if (resarchive_get(&archive, i, &name, &data, &size) > 0) continue;
            if (!resource_name_is_safe(name)) {
                console_error("Refusing unsafe resource name: \"%s\"", name);
                continue;
            }
            char path[PATH_SIZE];
            path_join(path, RES_DIRECTORY, name, "");
            // A file that cannot be written has been reported with its
            // reason; the others are still extracted.
            (void)write_whole_file_atomic(path, data, size);
        }
    }
    if (have_archive) resarchive_free(&archive);
    resarchive_free_block(block);
    if (result > 0) {
        console_error("Failed to extract files from archive");
    } else {
        console_info("Extracted \"vurix.res\" -> \"res/\"");
    }
    return result > 0 ? result : ERR_OK;
}
