#include "base/fs_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "base/charset.h"
#include "base/strings.h"

namespace {

bool has_high_byte(const char* begin, const char* end) {
    for (const char* p = begin; p < end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return true;
    return false;
}

// Appends one part of a path, converted unless it is UTF-8 already.
bool append_part(char* out, size_t size, size_t* n, const char* begin, const char* end) {
    char part[FS_PROGRAM_PATH_SIZE];
    const size_t length = size_t(end - begin);
    if (length >= sizeof part) return false;
    std::memcpy(part, begin, length);
    part[length] = '\0';
    char converted[FS_NATIVE_PATH_SIZE];
    const char* text = part;
    if (has_high_byte(begin, end) && !utf8_is_valid(part)) {
        utf8_from_cp1252(converted, sizeof converted, part);
        text = converted;
    }
    const size_t add = std::strlen(text);
    if (*n + add + 1 > size) return false;
    std::memcpy(out + *n, text, add + 1);
    *n += add;
    return true;
}

bool exists(const char* native) {
    struct stat st;
    return lstat(native, &st) == 0;
}

// The entry of the folder `native_dir` that shows as `shown`; false if none.
bool find_shown(const char* native_dir, const char* shown, char* out, size_t size) {
    DIR* d = opendir(native_dir[0] ? native_dir : ".");
    if (!d) return false;
    bool found = false;
    while (const dirent* e = readdir(d)) {
        char name[FS_PROGRAM_PATH_SIZE];
        fs_shown_name(name, sizeof name, e->d_name);
        if (std::strcmp(name, shown) == 0 && std::strlen(e->d_name) < size) {
            copy_bounded(out, e->d_name, size);
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

}  // namespace

bool fs_native_path(char* out, size_t size, const char* path) {
    if (size == 0) return false;
    out[0] = '\0';
    // Most paths are plain ASCII: nothing to convert or look up.
    const char* end = path + std::strlen(path);
    if (!has_high_byte(path, end) && !std::strchr(path, '?')) {
        if (size_t(end - path) + 1 > size) return false;
        std::memcpy(out, path, size_t(end - path) + 1);
        return true;
    }
    size_t n = 0;
    const char* part = path;
    for (const char* p = path;; ++p) {
        if (*p != '/' && *p != '\0') continue;
        if (!append_part(out, size, &n, part, p)) {
            out[0] = '\0';
            return false;
        }
        if (*p == '\0') break;
        if (n + 2 > size) {
            out[0] = '\0';
            return false;
        }
        out[n++] = '/';
        out[n] = '\0';
        part = p + 1;
    }
    // A last part that is not there as converted may be one shown with '?'
    // (or one whose bytes were not UTF-8): the folder's entry that shows as
    // it is the file meant.
    if (exists(out)) return true;
    const char* last = std::strrchr(path, '/');
    const char* shown = last ? last + 1 : path;
    if (!shown[0]) return true;
    char* native_last = std::strrchr(out, '/');
    const size_t dir_length = native_last ? size_t(native_last - out) + 1 : 0;
    char dir[FS_NATIVE_PATH_SIZE];
    std::memcpy(dir, out, dir_length);
    dir[dir_length] = '\0';
    char real[FS_NATIVE_PATH_SIZE];
    if (find_shown(dir, shown, real, sizeof real) && dir_length + std::strlen(real) + 1 <= size) {
        std::memcpy(out + dir_length, real, std::strlen(real) + 1);
    }
    return true;
}

void fs_shown_name(char* out, size_t size, const char* native_name) { cp1252_from_utf8(out, size, native_name); }
