#include "base/program_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/resources.h"

namespace {

bool is_directory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// snprintf into a PATH_SIZE buffer; false when the text was cut.
template <typename... Args>
bool format_path(char (&out)[PATH_SIZE], const char* format, Args... args) {
    int n = std::snprintf(out, sizeof out, format, args...);
    return n >= 0 && n < PATH_SIZE;
}

// What goes between a directory and a name inside it: nothing after an empty
// directory (the working directory) or a trailing '/'.
const char* separator_after(const char* directory) {
    size_t n = std::strlen(directory);
    return n == 0 || directory[n - 1] == '/' ? "" : "/";
}

}  // namespace

bool program_directory(char (&directory)[PATH_SIZE], const char* argv0) {
    ssize_t n = readlink("/proc/self/exe", directory, sizeof directory);
    if (n > 0 && n < ssize_t(sizeof directory)) {
        directory[n] = '\0';
    } else if (!argv0 || !format_path(directory, "%s", argv0)) {
        // A longer path would be cut somewhere inside and name another directory.
        directory[0] = '\0';
        return false;
    }
    path_cut_to_directory(directory);
    return directory[0] != '\0';
}

bool program_directory_is_portable(const char* directory) {
    char archive[PATH_SIZE];
    path_join(archive, directory, RES_ARCHIVE_FILE, "");
    return file_exists(archive) && access(directory, W_OK | X_OK) == 0;
}

bool installed_archive_path(char (&path)[PATH_SIZE], const char* directory, const char* share) {
    const char* slash = separator_after(directory);
    char parent[PATH_SIZE];
    if (!format_path(parent, "%s", directory)) return false;
    size_t n = std::strlen(parent);
    while (n > 1 && parent[n - 1] == '/') parent[--n] = '\0';
    const char* last = path_file_name(parent);
    if (last == parent || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
        // A relative name without a parent of its own ("bin", "./"): step up with "..".
        if (!format_path(parent, "%s%s../", directory, slash)) return false;
    } else {
        // Cut lexically: the kernel's link is free of symbolic links and dot components.
        path_cut_to_directory(parent);
    }
    return format_path(path, "%s%s/%s", parent, share, RES_ARCHIVE_FILE);
}

bool program_archive_path(char (&path)[PATH_SIZE], const char* directory, const char* share) {
    const char* slash = separator_after(directory);
    if (format_path(path, "%s%s%s", directory, slash, RES_ARCHIVE_FILE) && file_exists(path)) return true;
    if (installed_archive_path(path, directory, share) && file_exists(path)) return true;
    path[0] = '\0';
    return false;
}

void resources_use_program_archive(const char* share) {
    char directory[PATH_SIZE], archive[PATH_SIZE];
    if (file_exists(RES_ARCHIVE_FILE) || !program_directory(directory, nullptr)) {
        (void)resources_set_archive_path(nullptr);  // the default: cannot fail
    } else if (program_archive_path(archive, directory, share)) {
        (void)resources_set_archive_path(archive);  // a PATH_SIZE path always fits
    }
}

bool user_data_directory(char (&path)[PATH_SIZE], const char* name, const char* xdg_data_home,
                         const char* home) {
    bool ok = false;
    if (xdg_data_home && xdg_data_home[0] == '/') {
        ok = format_path(path, "%s/%s", xdg_data_home, name);
    } else if (home && home[0]) {
        ok = format_path(path, "%s/.local/share/%s", home, name);
    }
    if (!ok) path[0] = '\0';
    return ok;
}

bool user_data_directory_from_environment(char (&path)[PATH_SIZE], const char* name) {
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    return user_data_directory(path, name, std::getenv("XDG_DATA_HOME"), home);
}

ErrorCode make_directories(const char* path) {
    char partial[PATH_SIZE];
    if (!path[0] || !format_path(partial, "%s", path)) return ERR_GENERAL;
    // Each separator after the first character ends a parent to make first.
    for (char* p = partial + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        if (mkdir(partial, 0777) != 0 && errno != EEXIST) return ERR_GENERAL;
        *p = '/';
    }
    if (mkdir(partial, 0777) != 0 && errno != EEXIST) return ERR_GENERAL;
    return is_directory(partial) ? ERR_OK : ERR_GENERAL;
}
