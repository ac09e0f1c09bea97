// The clipboard belongs to the display, and ctest runs test processes side by
// side on one Xvfb: a test that sets the clipboard and reads it back holds
// this lock for its lifetime, so another process can't overwrite it between.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class ClipboardLock {
public:
    ClipboardLock() {
        const std::string path = (std::filesystem::temp_directory_path() / "vurix-test-clipboard.lock").string();
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~ClipboardLock() {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }
    ClipboardLock(const ClipboardLock&) = delete;
    ClipboardLock& operator=(const ClipboardLock&) = delete;

private:
    int fd_ = -1;
};
