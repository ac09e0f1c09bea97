// The atomic-write helper: a commit replaces the file whole, a failed write
// leaves the old one, and the start-up sweep removes only temporaries whose
// writer is gone.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "../common/temp_dir.h"

namespace {

class AtomicFileTest : public TempDirTest {
protected:
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// A pid that surely belongs to no running process: a child that has exited
// and been reaped.
long dead_pid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return long(child);
}

}  // namespace

TEST_F(AtomicFileTest, CommitReplacesAbortAndFailureKeep) {
    put("f", "old");
    AtomicFile file;
    ASSERT_EQ(atomic_file_open(&file, path("f").c_str()), ERR_OK);
    ASSERT_EQ(stream_write(&file.stream, "new!", 4), ERR_OK);
    EXPECT_EQ(get("f"), "old");  // nothing visible before the commit
    EXPECT_EQ(names().size(), 2u);
    ASSERT_EQ(atomic_file_finish(&file, ERR_OK), ERR_OK);
    EXPECT_EQ(get("f"), "new!");

    ASSERT_EQ(atomic_file_open(&file, path("f").c_str()), ERR_OK);
    ASSERT_EQ(stream_write(&file.stream, "x", 1), ERR_OK);
    atomic_file_abort(&file);
    EXPECT_EQ(get("f"), "new!");

    // The caller's own write failed: the result travels up, the old file stays.
    ASSERT_EQ(atomic_file_open(&file, path("f").c_str()), ERR_OK);
    ASSERT_EQ(stream_write(&file.stream, "y", 1), ERR_OK);
    EXPECT_EQ(atomic_file_finish(&file, ERR_CAPACITY), ERR_CAPACITY);
    EXPECT_EQ(get("f"), "new!");
    EXPECT_EQ(names(), std::vector<std::string>{"f"});

    // A private file stays private.
    ASSERT_EQ(atomic_file_open(&file, path("secret").c_str(), 0600), ERR_OK);
    ASSERT_EQ(atomic_file_finish(&file, ERR_OK), ERR_OK);
    EXPECT_EQ(std::filesystem::status(path("secret")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // No folder to write into: the reason is the system's.
    EXPECT_EQ(atomic_file_open(&file, path("none/f").c_str()), ERR_IO);
    EXPECT_STREQ(atomic_file_reason(file), "No such file or directory");
    EXPECT_EQ(atomic_file_open(&file, (dir_ + "/" + std::string(300, 'n')).c_str()), ERR_NAME);
}

TEST_F(AtomicFileTest, SweepRemovesOnlyTemporariesOfGoneWriters) {
    const std::string dead = std::to_string(dead_pid());
    const std::string alive = std::to_string(long(getppid()));
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"autosave.cfg." + dead + ".a1B2c3.tmp", true},
        {"ride.rec." + dead + ".zzzzzz.tmp", true},
        {"ride.rec." + alive + ".zzzzzz.tmp", false},  // still being written
        {"ride.rec", false},
        {"notes.tmp", false},
        {"ride.rec.12x.zzzzzz.tmp", false},
        {"ride.rec." + dead + ".short.tmp", false},
    };
    for (const Case& c : cases) put(c.name, "x");
    EXPECT_EQ(atomic_file_sweep(dir_.c_str()), 2);
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(path(c.name)), !c.removed) << c.name;
    }
    EXPECT_TRUE(atomic_file_is_temporary(("a." + dead + ".q1w2e3.tmp").c_str()));
    EXPECT_FALSE(atomic_file_is_temporary("a.tmp"));
}
