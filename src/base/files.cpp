// Whole-file, directory and path helpers over the C library and POSIX.
#include "base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/console_out.h"
#include "base/fs_names.h"
#include "base/stream.h"
#include "base/strings.h"

// Checks, loads, writes, lists and splits files, and does the path string work the other helpers
// need. Before stat, remove, mkdir or opendir, a path goes through fs_native_path into a buffer
// three times PATH_SIZE; names read from a folder come back through fs_shown_name. Two loaders
// share the stream calls and the heap allocator: one reports on the console and returns null, the
// other returns an ErrorCode silently and splits its bytes into lines. The assertion ties both
// headers' path sizes together, because the native buffer size is derived from the one in
// fs_names.h.
static_assert(FS_PROGRAM_PATH_SIZE == PATH_SIZE);

bool file_exists(const char* path) {
    char native[FS_NATIVE_PATH_SIZE];
    struct stat st;
    return fs_native_path(native, sizeof native, path) && stat(native, &st) == 0;
}

bool file_is_special(const char* path) {
    char native[FS_NATIVE_PATH_SIZE];
    struct stat st;
    return fs_native_path(native, sizeof native, path) && stat(native, &st) == 0 && !S_ISREG(st.st_mode) &&
           !S_ISDIR(st.st_mode);
}

// Returns a string literal, so nobody frees it. A missing file also gives "", since stat fails for
// it.
const char* file_open_note(const char* path) { return file_is_special(path) ? ": not a regular file" : ""; }

// The caller hands the result to free_whole_file. An empty file gives a one-byte buffer holding
// just the terminator, so null always means failure. size_out may be null and is written on
// success only.
void* read_whole_file(const char* path, uint64_t* size_out) {
    Stream s;
    if (stream_open(&s, path, STREAM_READ) > 0) {
        console_error_notify("Failed to open file: \"%s\"%s", path, file_open_note(path));
        return nullptr;
    }
    uint64_t size = 0;
    if (stream_size(&s, &size) > 0) {
        stream_close(&s);
        console_error_notify("IO error");
        return nullptr;
    }
    // Tested before allocating; a file of exactly 4194304 bytes still passes.
    if (size > WHOLE_FILE_LIMIT) {
        stream_close(&s);
        console_error_notify("File size too big: %llu", static_cast<unsigned long long>(size));
        return nullptr;
    }
    Allocator* al = heap_allocator();
    // One byte more than the file so text can be used as a C string.
    char* buffer = static_cast<char*>(al->allocate(al->user, static_cast<size_t>(size) + 1));
    if (!buffer) {
        stream_close(&s);
        console_error_notify("Failed to allocate memory");
        return nullptr;
    }
    if (size > 0 && stream_read(&s, buffer, size) > 0) {
        al->release(al->user, buffer);
        stream_close(&s);
        console_error_notify("IO error");
        return nullptr;
    }
    stream_close(&s);
    buffer[size] = '\0';
    if (size_out) *size_out = size;
    return buffer;
}

void free_whole_file(void* buffer) {
    if (!buffer) return;
    Allocator* al = heap_allocator();
    al->release(al->user, buffer);
}

// With length 0 the write is skipped, so data may be null, but the file is still opened and
// closed. Failures of every kind come back as ERR_IO.
ErrorCode write_whole_file(const char* path, const void* data, uint64_t length) {
    Stream s;
    if (stream_open(&s, path, STREAM_WRITE) > 0) {
        console_error_notify("Failed to open file for writing: \"%s\"", path);
        return ERR_IO;
    }
    const ErrorCode written = length ? stream_write(&s, data, length) : ERR_OK;
    // Closing flushes the buffered bytes, so its failure is a write failure too.
    const ErrorCode closed = stream_close(&s);
    if (written > 0 || closed > 0) {
        console_error_notify("Failed to write to file: \"%s\"", path);
        return ERR_IO;
    }
    return ERR_OK;
}

// A missing file and a path too long to convert both give ERR_IO.
ErrorCode remove_file(const char* path) {
    char native[FS_NATIVE_PATH_SIZE];
    return fs_native_path(native, sizeof native, path) && std::remove(native) == 0 ? ERR_OK : ERR_IO;
}

// Creates the last level only, so parents must exist. EEXIST is also raised when a plain file has
// that name, so ERR_EXISTS does not prove there is a directory.
ErrorCode make_directory(const char* path) {
    char native[FS_NATIVE_PATH_SIZE];
    if (!fs_native_path(native, sizeof native, path)) return ERR_GENERAL;
    if (mkdir(native, 0777) == 0) return ERR_OK;
    return errno == EEXIST ? ERR_EXISTS : ERR_GENERAL;
}

// A folder that cannot be opened counts as empty: ERR_OK with no callback. The name passed to the
// callback sits in a loop-local buffer, so a callback that keeps it must copy it.
ErrorCode list_directory(const char* directory, const char* pattern, ListCallback callback,
                         void* user) {
    if (!pattern || !*pattern) pattern = "*";
    // Join as a search path "directory/pattern", then split it again at the
    // last separator: a pattern may carry directories of its own ("sub/*.lev").
    char search[PATH_SIZE];
    const char* dir_text = (directory && *directory) ? directory : ".";
    copy_bounded(search, dir_text, sizeof search);
    const size_t n = std::strlen(search);
    // dir_text is never empty ("." stands in), so n is at least 1 and the index is valid.
    if (search[n - 1] != '/' && search[n - 1] != '\\') append_bounded(search, "/", sizeof search);
    append_bounded(search, pattern, sizeof search);
    char* name_pattern = const_cast<char*>(path_file_name(search));
    char dir[PATH_SIZE];
    copy_until(dir, search, name_pattern);
    // Paths written with backslashes name the same directories here.
    for (char* c = dir; *c; ++c) {
        if (*c == '\\') *c = '/';
    }
    // Patterns come from a world of case-insensitive file names where "*.*"
    // means every entry; match them that way here too.
    const char* match = std::strcmp(name_pattern, "*.*") == 0 ? "*" : name_pattern;

    char native_dir[FS_NATIVE_PATH_SIZE];
    if (!fs_native_path(native_dir, sizeof native_dir, dir)) return ERR_OK;
    DIR* d = opendir(native_dir);
    if (!d) return ERR_OK;
    ErrorCode result = ERR_OK;
    while (const dirent* e = readdir(d)) {
        // Names are matched and handed on as the program shows them.
        char shown[PATH_SIZE];
        fs_shown_name(shown, sizeof shown, e->d_name);
        // FNM_PERIOD is not set, so "*" also matches names that start with a dot, including "."
        // and "..".
        if (fnmatch(match, shown, FNM_NOESCAPE | FNM_CASEFOLD) != 0) continue;
        // FIFOs, sockets and devices are never files of ours: opening one
        // could block, so they are left out of every listing.
        if (e->d_type != DT_REG && e->d_type != DT_DIR && e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) continue;
        // A link's type says nothing about its target, and some file systems report no type at
        // all, so these two need a stat.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            char entry[PATH_SIZE];
            // A length of 255 may mean the joined path was cut, so the check is skipped and the
            // entry listed. A dangling link is listed too, because its stat fails.
            if (path_join(entry, dir, shown, nullptr) < PATH_SIZE - 1 && file_is_special(entry)) continue;
        }
        const ErrorCode r = callback(user, shown);
        if (r > 0) {
            result = r;
            break;
        }
    }
    closedir(d);
    return result;
}

namespace {

// Splits buffer (size bytes and a terminator, from the heap allocator) into
// lines; the lines own it on success, else it is released.
ErrorCode split_lines(TextLines* lines, char* buffer, uint64_t size) {
    Allocator* al = heap_allocator();
    ErrorCode r = lines->lines.init(4, al);
    if (r > 0) {
        al->release(al->user, buffer);
        return r;
    }
    char* start = buffer;
    // The first line is pushed before the scan, so empty input still has one line. "a\r\nb\n"
    // gives "a", "b" and a final "".
    r = lines->lines.push(start);
    for (uint64_t i = 0; i < size && r <= 0; ++i) {
        if (buffer[i] == '\n') {
            buffer[i] = '\0';
            char* next = buffer + i + 1;
            r = lines->lines.push(next);
        } else if (buffer[i] == '\r') {
            buffer[i] = '\0';
        }
    }
    if (r > 0) {
        lines->lines.free();
        al->release(al->user, buffer);
        return r;
    }
    // Set last: on the failure paths above it stays null, as both callers left it, so a later
    // textlines_free cannot release the buffer twice.
    lines->buffer = buffer;
    return ERR_OK;
}

}  // namespace

// Resets the fields without releasing an earlier buffer, so lines already filled must go through
// textlines_free first.
ErrorCode textlines_read(TextLines* lines, const char* path) {
    lines->buffer = nullptr;
    lines->lines = Array<char*>{};
    Stream s;
    TRY(stream_open(&s, path, STREAM_READ));
    uint64_t size = 0;
    ErrorCode r = stream_size(&s, &size);
    if (r > 0) {
        stream_close(&s);
        return r;
    }
    Allocator* al = heap_allocator();
    // The comparison keeps size + 1 from wrapping to 0.
    char* buffer = size < SIZE_MAX ? static_cast<char*>(al->allocate(al->user, size + 1)) : nullptr;
    if (!buffer) {
        stream_close(&s);
        return ERR_MEMORY;
    }
    r = size ? stream_read(&s, buffer, size) : ERR_OK;
    stream_close(&s);
    if (r > 0) {
        al->release(al->user, buffer);
        return r;
    }
    buffer[size] = '\0';
    return split_lines(lines, buffer, size);
}

// bytes may be null when size is 0, and the caller keeps ownership of them.
ErrorCode textlines_parse(TextLines* lines, const void* bytes, uint64_t size) {
    lines->buffer = nullptr;
    lines->lines = Array<char*>{};
    Allocator* al = heap_allocator();
    char* buffer = size < SIZE_MAX ? static_cast<char*>(al->allocate(al->user, size + 1)) : nullptr;
    if (!buffer) return ERR_MEMORY;
    if (size) std::memcpy(buffer, bytes, size);
    buffer[size] = '\0';
    return split_lines(lines, buffer, size);
}

void textlines_free(TextLines* lines) {
    if (lines->buffer) {
        Allocator* al = heap_allocator();
        al->release(al->user, lines->buffer);
    }
    lines->buffer = nullptr;
    lines->lines.free();
}

// Null parts are skipped: "lev", "a", ".rec" give "lev/a.rec" and 9. A result of PATH_SIZE - 1
// means full or cut, which list_directory relies on.
int path_join(char* destination, const char* directory, const char* name, const char* extension) {
    destination[0] = '\0';
    char* end = destination;
    if (directory && *directory) {
        end = copy_bounded(destination, directory, PATH_SIZE);
        if (end[-1] != '/') end = append_bounded(destination, "/", PATH_SIZE);
    }
    if (name) end = append_bounded(destination, name, PATH_SIZE);
    if (extension) end = append_bounded(destination, extension, PATH_SIZE);
    return static_cast<int>(end - destination);
}

namespace {

const char* last_separator(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    // With both kinds present the later one wins, so "a/b\c" splits before "c".
    return (back && (!slash || back > slash)) ? back : slash;
}

}  // namespace

void path_cut_to_directory(char* path) {
    const char* sep = last_separator(path);
    path[sep ? sep - path + 1 : 0] = '\0';
}

// The result points into path and lives only as long as it; a path ending in a separator gives "".
const char* path_file_name(const char* path) {
    const char* sep = last_separator(path);
    return sep ? sep + 1 : path;
}

void path_cut_extension(char* name) {
    // Only a dot in the last component starts an extension ("a.d/file" keeps its name).
    char* base = const_cast<char*>(path_file_name(name));
    // Only the last dot counts: "a.b.rec" becomes "a.b", and ".cfg" becomes "".
    char* dot = std::strrchr(base, '.');
    if (dot) *dot = '\0';
}
