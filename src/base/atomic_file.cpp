// The atomic-write helper over POSIX: mkstemps for a temporary of our own in
// the destination's folder (so the rename stays on one file system), fsync
// of the data before the rename and of the folder after it.
#include "base/atomic_file.h"

#include "base/fs_names.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console_out.h"
#include "base/files.h"
#include "base/strings.h"

namespace {

constexpr const char* TEMP_SUFFIX = ".tmp";
constexpr int RANDOM_CHARS = 6;

void remember(AtomicFile* file, int error) {
    if (file->os_error == 0) file->os_error = error ? error : EIO;
}

// The folder's entry for the new name is only durable once the folder itself
// is flushed. A folder that cannot be opened for that (some file systems
// refuse) is not a failure of the write: the data and the rename are done.
void sync_folder(const char* path) {
    char dir[PATH_SIZE];
    copy_bounded(dir, path, sizeof dir);
    path_cut_to_directory(dir);
    char native[FS_NATIVE_PATH_SIZE];
    if (!fs_native_path(native, sizeof native, dir[0] ? dir : ".")) return;
    const int fd = ::open(native, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool all_digits(const char* begin, const char* end) {
    if (begin == end) return false;
    for (const char* c = begin; c < end; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}

// The pid of a temporary's name "<name>.<pid>.<XXXXXX>.tmp", or 0.
long temporary_pid(const char* name) {
    const size_t n = std::strlen(name);
    const size_t suffix = std::strlen(TEMP_SUFFIX);
    if (n < suffix + RANDOM_CHARS + 4 || std::strcmp(name + n - suffix, TEMP_SUFFIX) != 0) return 0;
    const char* random = name + n - suffix - RANDOM_CHARS;
    if (random[-1] != '.') return 0;
    const char* pid_end = random - 1;
    const char* pid_begin = pid_end;
    while (pid_begin > name && pid_begin[-1] != '.') --pid_begin;
    if (pid_begin == name || !all_digits(pid_begin, pid_end)) return 0;
    return std::strtol(pid_begin, nullptr, 10);
}

}  // namespace

ErrorCode atomic_file_open(AtomicFile* file, const char* path, unsigned permissions) {
    *file = AtomicFile{};
    if (copy_bounded(file->path, path, sizeof file->path) - file->path != static_cast<ptrdiff_t>(std::strlen(path))) {
        file->os_error = ENAMETOOLONG;
        return ERR_NAME;
    }
    // The temporary is named on the system's side: it is never shown.
    char native[FS_NATIVE_PATH_SIZE];
    if (!fs_native_path(native, sizeof native, path)) {
        file->os_error = ENAMETOOLONG;
        return ERR_NAME;
    }
    const int n = std::snprintf(file->temp, sizeof file->temp, "%s.%ld.XXXXXX%s", native,
                                static_cast<long>(getpid()), TEMP_SUFFIX);
    if (n < 0 || static_cast<size_t>(n) >= sizeof file->temp) {
        file->os_error = ENAMETOOLONG;
        return ERR_NAME;
    }
    const int fd = mkostemps(file->temp, static_cast<int>(std::strlen(TEMP_SUFFIX)), O_CLOEXEC);
    if (fd < 0) {
        file->os_error = errno;
        return ERR_IO;
    }
    // mkstemp makes the file private (0600); a kept file gets the
    // permissions any other file the user makes would have.
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, static_cast<mode_t>(permissions) & ~mask);
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        file->os_error = errno;
        ::close(fd);
        ::unlink(file->temp);
        return ERR_IO;
    }
    file->stream = Stream{};
    file->stream.mode = STREAM_WRITE;
    file->stream.kind = STREAM_KIND_FILE;
    file->stream.handle = f;
    file->open = true;
    return ERR_OK;
}

void atomic_file_abort(AtomicFile* file) {
    if (!file->open) return;
    if (file->stream.handle) std::fclose(static_cast<FILE*>(file->stream.handle));
    file->stream.handle = nullptr;
    ::unlink(file->temp);
    file->open = false;
}

ErrorCode atomic_file_finish(AtomicFile* file, ErrorCode written) {
    if (!file->open) return written > 0 ? written : ERR_IO;
    FILE* f = static_cast<FILE*>(file->stream.handle);
    bool ok = written <= 0;
    if (!ok) remember(file, errno);
    if (ok && std::fflush(f) != 0) {
        remember(file, errno);
        ok = false;
    }
    // The data must be on disk before the name points at it.
    if (ok && ::fsync(fileno(f)) != 0) {
        remember(file, errno);
        ok = false;
    }
    if (std::fclose(f) != 0 && ok) {
        remember(file, errno);
        ok = false;
    }
    file->stream.handle = nullptr;
    char native[FS_NATIVE_PATH_SIZE];
    if (ok && !fs_native_path(native, sizeof native, file->path)) {
        remember(file, ENAMETOOLONG);
        ok = false;
    }
    if (ok && std::rename(file->temp, native) != 0) {
        remember(file, errno);
        ok = false;
    }
    file->open = false;
    if (!ok) {
        ::unlink(file->temp);
        return written > 0 ? written : ERR_IO;
    }
    sync_folder(file->path);
    return ERR_OK;
}

const char* atomic_file_reason(const AtomicFile& file) {
    return std::strerror(file.os_error ? file.os_error : EIO);
}

bool atomic_file_is_temporary(const char* name) { return temporary_pid(name) > 0; }

namespace {

struct Sweep {
    const char* directory;
    int removed;
};

ErrorCode sweep_entry(void* user, const char* name) {
    Sweep* sweep = static_cast<Sweep*>(user);
    const long pid = temporary_pid(name);
    if (pid <= 0) return ERR_OK;
    // A temporary of a process still running (another copy of the program
    // saving right now) is not stale; only one whose writer is gone is.
    if (pid != static_cast<long>(getpid()) && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) {
        return ERR_OK;
    }
    char path[PATH_SIZE];
    if (path_join(path, sweep->directory, name, nullptr) >= PATH_SIZE - 1) return ERR_OK;
    char native[FS_NATIVE_PATH_SIZE];
    if (!fs_native_path(native, sizeof native, path)) return ERR_OK;
    struct stat st;
    if (lstat(native, &st) != 0 || !S_ISREG(st.st_mode)) return ERR_OK;
    if (::unlink(native) == 0) ++sweep->removed;
    return ERR_OK;
}

}  // namespace

int atomic_file_sweep(const char* directory) {
    Sweep sweep{directory, 0};
    list_directory(directory, "*.tmp", sweep_entry, &sweep);
    return sweep.removed;
}

ErrorCode write_whole_file_atomic(const char* path, const void* data, uint64_t length) {
    AtomicFile file;
    ErrorCode result = atomic_file_open(&file, path);
    if (result > 0) {
        console_error_notify("Failed to open file for writing: \"%s\": %s", path, atomic_file_reason(file));
        return result;
    }
    result = atomic_file_finish(&file, length ? stream_write(&file.stream, data, length) : ERR_OK);
    if (result > 0) {
        console_error_notify("Failed to write to file: \"%s\": %s", path, atomic_file_reason(file));
        return ERR_IO;
    }
    return ERR_OK;
}
