/*
 * Finds, checks, caches and saves levels by name and identity. Levels from the resource archive,
 * the folder and level_store_add alike go through make_level, which parses them and builds their
 * collision data before they can enter `loaded`. level_store_start sets the folder and must run
 * first. level_store_find_name only settles on an identity and leaves the loading to
 * level_store_get. The pointers handed out belong to the store, and adding a level under the same
 * key again replaces the record they point to.
 */
#include "server/levels.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "base/atomic_file.h"
#include "base/files.h"
#include "base/log.h"
#include "base/resources.h"
#include "base/stream.h"
#include "sim/internal_levels.h"
#include "sim/level_names.h"

// Also runs for half-made records, when make_level gives up after a failed read or build, so both
// calls must accept members that were never completed.
ServerLevel::~ServerLevel() {
    level_free(&file);
    collision_release(&collision);
}

namespace {

// "ABC" with identity 0x1F lies in the folder as "ABC_0000001F.lev".
std::string file_path(const LevelStore& store, const char* name, uint32_t identity) {
    char tail[32];
    std::snprintf(tail, sizeof tail, "_%08X.lev", identity);
    return store.dir + "/" + name + tail;
}

// Reads and checks level bytes into a new record.
ErrorCode make_level(const uint8_t* data, size_t size, const char* name, std::unique_ptr<ServerLevel>* out) {
    auto level = std::make_unique<ServerLevel>();
    // Only codes above zero are failures, here and in the checks below.
    if (level_read_memory(&level->file, data, size) > 0) return ERR_INVALID;
    if (collision_build(&level->collision, level->file, INT64_MAX) > 0) return ERR_INVALID;
    // The identity comes from the parsed bytes, not from the caller, so that callers can compare
    // it with the one they asked for.
    level->ref = level_ref_make(name, level->file.identity);
    level->bytes.assign(data, data + size);
    *out = std::move(level);
    return ERR_OK;
}

ErrorCode load_internal(const LevelRef& ref, std::unique_ptr<ServerLevel>* out) {
    char file_name[32];
    std::snprintf(file_name, sizeof file_name, "%s.lev", ref.name);
    Stream s;
    TRY(resource_open(&s, file_name));
    uint64_t size = 0;
    std::vector<uint8_t> bytes;
    ErrorCode e = stream_size(&s, &size);
    // The size is checked before the buffer is made, so an oversized entry costs no memory.
    if (e <= 0 && size <= SERVER_LEVEL_FILE_LIMIT) {
        bytes.resize(size);
        e = stream_read(&s, bytes.data(), size);
    } else if (e <= 0) {
        e = ERR_CAPACITY;
    }
    stream_close(&s);
    if (e > 0) return ERR_INVALID;
    return make_level(bytes.data(), bytes.size(), ref.name, out);
}

ErrorCode load_file(const std::string& path, const char* name, std::unique_ptr<ServerLevel>* out) {
    // Tested first so that a missing file is told apart from one that cannot be read;
    // level_store_get passes on only the former as it is.
    if (!file_exists(path.c_str())) return ERR_NOT_FOUND;
    uint64_t size = 0;
    void* data = read_whole_file(path.c_str(), &size);
    if (!data) return ERR_IO;
    ErrorCode e = size <= SERVER_LEVEL_FILE_LIMIT ? make_level(static_cast<uint8_t*>(data), size, name, out)
                                                   : ERR_CAPACITY;
    // The level keeps its own copy of the bytes, so the buffer is freed whether or not it was
    // accepted.
    free_whole_file(data);
    return e;
}

}  // namespace

ErrorCode level_store_start(LevelStore* store, const std::string& data_dir) {
    store->dir = data_dir + "/levels";
    // mkdir fails when the folder is already there, which is usual after the first start.
    if (mkdir(store->dir.c_str(), 0750) != 0 && !file_exists(store->dir.c_str())) {
        log_error("cannot make the level folder \"%s\"", store->dir.c_str());
        return ERR_IO;
    }
    return ERR_OK;
}

ErrorCode level_store_get(LevelStore* store, const LevelRef& ref, const ServerLevel** out) {
    char name[LEVEL_NAME_SIZE] = {};
    // The last byte stays zero, so the copy is terminated even if the name in `ref` is not.
    std::memcpy(name, ref.name, LEVEL_NAME_SIZE - 1);
    auto key = std::make_pair(std::string(name), ref.identity);
    auto it = store->loaded.find(key);
    if (it != store->loaded.end()) {
        *out = it->second.get();
        return ERR_OK;
    }
    // Comes before the name becomes part of a path. Cached levels need no check, since both places
    // that fill the cache make it first.
    if (!level_name_allowed(name)) return ERR_NOT_FOUND;
    std::unique_ptr<ServerLevel> level;
    ErrorCode e = level_is_internal(ref) ? load_internal(ref, &level)
                                         : load_file(file_path(*store, name, ref.identity), name, &level);
    if (e > 0) return e == ERR_NOT_FOUND ? e : ERR_INVALID;
    // A file's name only claims an identity; its contents decide.
    if (level->file.identity != ref.identity) {
        log_error("level \"%s\" on disk has identity %08X, not %08X", name, level->file.identity, ref.identity);
        return ERR_INVALID;
    }
    *out = level.get();
    // Moving the owner does not move the record, so the pointer just handed out stays good.
    store->loaded[key] = std::move(level);
    return ERR_OK;
}

ErrorCode level_store_find_name(LevelStore* store, const char* name, const ServerLevel** out) {
    if (!level_name_allowed(name)) return ERR_NOT_FOUND;
    int internal = level_internal_index(name);
    std::span<const uint32_t> ids = internal_level_identities();
    // An index beyond the table of identities falls through to the folder search.
    if (internal >= 0 && static_cast<size_t>(internal) < ids.size())
        return level_store_get(store, level_ref_make(name, ids[static_cast<size_t>(internal)]), out);
    // The most recently written file of that name.
    std::string best;
    int64_t best_time = -1;
    struct Scan {
        const char* name;
        std::string* best;
        int64_t* best_time;
        const std::string* dir;
    } scan{name, &best, &best_time, &store->dir};
    list_directory(
        store->dir.c_str(), "*.lev",
        [](void* user, const char* file) -> ErrorCode {
            Scan* s = static_cast<Scan*>(user);
            size_t n = std::strlen(s->name);
            // The 13 characters are the underscore, 8 digits and ".lev". For "ABC" this takes
            // "ABC_0000001F.lev" (16 characters) but not "ABCD_0000001F.lev" (17).
            if (std::strncmp(file, s->name, n) != 0 || std::strlen(file) != n + 13 || file[n] != '_') return 0;
            struct stat st {};
            std::string path = *s->dir + "/" + file;
            // Between files of equal time the first one listed stays.
            if (stat(path.c_str(), &st) == 0 && st.st_mtime > *s->best_time) {
                *s->best_time = st.st_mtime;
                *s->best = file;
            }
            return 0;
        },
        &scan);
    if (best.empty()) return ERR_NOT_FOUND;
    uint32_t identity = static_cast<uint32_t>(std::strtoul(best.substr(std::strlen(name) + 1, 8).c_str(), nullptr, 16));
    return level_store_get(store, level_ref_make(name, identity), out);
}

ErrorCode level_store_add(LevelStore* store, const LevelRef& ref, const uint8_t* data, size_t size) {
    char name[LEVEL_NAME_SIZE] = {};
    std::memcpy(name, ref.name, LEVEL_NAME_SIZE - 1);
    if (!level_name_allowed(name)) return ERR_NAME;
    if (size > SERVER_LEVEL_FILE_LIMIT) return ERR_CAPACITY;
    std::unique_ptr<ServerLevel> level;
    TRY(make_level(data, size, name, &level));
    // Checked before writing, because the file name will carry this identity.
    if (level->file.identity != ref.identity) return ERR_INVALID;
    std::string path = file_path(*store, name, ref.identity);
    // Written aside and renamed, so a crash never leaves half a level.
    if (write_whole_file_atomic(path.c_str(), data, size) > 0) return ERR_IO;
    // Cached only once the file is written, so a failed write leaves the store as it was.
    store->loaded[std::make_pair(std::string(name), ref.identity)] = std::move(level);
    return ERR_OK;
}
