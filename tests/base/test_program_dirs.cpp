// Where a program finds itself, its installed archive and the player's data
// folder: the path rules by table, the file-system ones in a scratch tree
// laid out like an installation (prefix/bin, prefix/share/vurix).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/program_dirs.h"
#include "../common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Both folder values come in as arguments, so a row can stand for any environment without changing
// the real one.
TEST(ProgramDirs, UserDataDirectoryFollowsTheXdgRules) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;  // null: no data folder
    };
    // An absolute first value wins, even with no home. Null, empty and relative ones all fall back
    // to the home folder plus .local/share, and with no usable home either the call fails.
    const Case cases[] = {
        {"/data", "/home/p", "/data/vurix"},
        {nullptr, "/home/p", "/home/p/.local/share/vurix"},
        {"", "/home/p", "/home/p/.local/share/vurix"},
        {"relative/dir", "/home/p", "/home/p/.local/share/vurix"},  // only absolute paths count
        {"/data", nullptr, "/data/vurix"},
        {nullptr, "", nullptr},
        {"rel", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The fallback text is needed because a std::string must not be built from a null pointer.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
        // Starting from junk shows that a failed call empties the buffer instead of leaving old
        // text in it.
        char path[PATH_SIZE] = "junk";
        EXPECT_EQ(user_data_directory(path, "vurix", c.xdg, c.home), c.expected != nullptr);
        EXPECT_STREQ(path, c.expected ? c.expected : "");
    }
    // A path that does not fit is no data folder, rather than a cut one.
    const std::string long_home = "/" + std::string(PATH_SIZE - 10, 'h');
    // The home is PATH_SIZE - 9 characters long and "/.local/share/vurix" adds 19, which makes
    // PATH_SIZE + 10 before the terminating zero.
    char path[PATH_SIZE];
    EXPECT_FALSE(user_data_directory(path, "vurix", nullptr, long_home.c_str()));
    EXPECT_STREQ(path, "");
}

TEST(ProgramDirs, InstalledArchiveIsInThePrefixShare) {
    struct Case {
        const char* program_directory;
        const char* expected;
    };
    // Trailing slashes are ignored and the last folder gives way to share, so "/opt/vurix/bin//"
    // yields "/opt/vurix/share". The root has nothing to drop and stays. A path whose parent is
    // not in its text ("bin/", "./" or empty) gets ".." instead.
    const Case cases[] = {
        {"/usr/bin/", "/usr/share/vurix/vurix.res"},
        {"/usr/local/bin", "/usr/local/share/vurix/vurix.res"},
        {"/opt/vurix/bin//", "/opt/vurix/share/vurix/vurix.res"},
        {"/bin/", "/share/vurix/vurix.res"},
        {"/", "/share/vurix/vurix.res"},
        {"stage/bin/", "stage/share/vurix/vurix.res"},
        {"bin/", "bin/../share/vurix/vurix.res"},
        {"./", "./../share/vurix/vurix.res"},
        {"", "../share/vurix/vurix.res"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program_directory);
        char path[PATH_SIZE];
        ASSERT_TRUE(installed_archive_path(path, c.program_directory));
        EXPECT_STREQ(path, c.expected);
    }
    // This input fits the buffer; only the result does not. Without "/bin/" it is PATH_SIZE - 19
    // characters, and "/share/vurix/vurix.res" adds 22.
    const std::string deep = "/" + std::string(PATH_SIZE - 20, 'd') + "/bin/";
    char path[PATH_SIZE];
    EXPECT_FALSE(installed_archive_path(path, deep.c_str()));
}

// Makes the folders only. Each test puts vurix.res where it wants it, so a lookup before that must
// fail.
class InstallTree : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directories(path("prefix/bin"));
        fs::create_directories(path("prefix/share/vurix"));
        // The trailing slash matches the form program_directory returns.
        bin_ = path("prefix/bin/");
    }
    std::string bin_;
};

TEST_F(InstallTree, ProgramArchiveBesideTheProgramThenInstalled) {
    char found[PATH_SIZE];
    EXPECT_FALSE(program_archive_path(found, bin_.c_str()));
    EXPECT_STREQ(found, "");

    put("prefix/share/vurix/vurix.res", "installed");
    ASSERT_TRUE(program_archive_path(found, bin_.c_str()));
    EXPECT_EQ(std::string(found), path("prefix/share/vurix/vurix.res"));

    // The installed copy is still there, so finding this one proves that the program's own folder
    // is searched first.
    put("prefix/bin/vurix.res", "beside");
    ASSERT_TRUE(program_archive_path(found, bin_.c_str()));
    EXPECT_EQ(std::string(found), path("prefix/bin/vurix.res"));
    const std::string without_slash = path("prefix/bin");
    ASSERT_TRUE(program_archive_path(found, without_slash.c_str()));
    EXPECT_EQ(std::string(found), path("prefix/bin/vurix.res"));
}

// The server's package brings its own copy of the archive: the game's share
// folder does not count for it, and /usr/games finds the same share/ as bin/.
TEST_F(InstallTree, EachPackageReadsTheArchiveInItsOwnShareFolder) {
    put("prefix/share/vurix/vurix.res", "game");
    char found[PATH_SIZE];
    // The last argument replaces the default share/vurix, so the game's archive, though present,
    // must not be found.
    EXPECT_FALSE(program_archive_path(found, bin_.c_str(), "share/vurix-server"));
    fs::create_directories(path("prefix/share/vurix-server"));
    put("prefix/share/vurix-server/vurix.res", "server");
    ASSERT_TRUE(program_archive_path(found, bin_.c_str(), "share/vurix-server"));
    EXPECT_EQ(std::string(found), path("prefix/share/vurix-server/vurix.res"));

    fs::create_directories(path("prefix/games"));
    const std::string games = path("prefix/games/");
    ASSERT_TRUE(program_archive_path(found, games.c_str()));
    EXPECT_EQ(std::string(found), path("prefix/share/vurix/vurix.res"));
}

TEST_F(InstallTree, PortableNeedsTheArchiveAndAWritableFolder) {
    EXPECT_FALSE(program_directory_is_portable(bin_.c_str())) << "no vurix.res";
    put("prefix/bin/vurix.res", "archive");
    EXPECT_TRUE(program_directory_is_portable(bin_.c_str()));
    // This folder exists but holds no archive, which alone rules it out.
    EXPECT_FALSE(program_directory_is_portable(path("prefix/share/vurix/").c_str()));
    if (geteuid() == 0) GTEST_SKIP() << "root may write in a read-only folder";
    fs::permissions(path("prefix/bin"), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(program_directory_is_portable(bin_.c_str())) << "read-only folder";
    // Runs even when the check above fails, since EXPECT does not leave the test. Without write
    // permission the archive inside could not be deleted along with the scratch tree.
    fs::permissions(path("prefix/bin"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(InstallTree, MakeDirectoriesMakesEveryParent) {
    const std::string nested = path("home/.local/share/vurix");
    EXPECT_EQ(make_directories(nested.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(make_directories(nested.c_str()), 0) << "an existing folder is fine";
    EXPECT_EQ(make_directories((nested + "/").c_str()), 0);

    // A plain file blocks the path both as the target itself and as a parent of it.
    put("home/file", "in the way");
    EXPECT_EQ(make_directories(path("home/file").c_str()), 1);
    EXPECT_EQ(make_directories(path("home/file/below").c_str()), 1);
    EXPECT_EQ(make_directories(""), 1);
    EXPECT_EQ(make_directories(("/" + std::string(PATH_SIZE, 'x')).c_str()), 1);
}

TEST(ProgramDirs, ProgramDirectoryIsTheExecutables) {
    char directory[PATH_SIZE];
    ASSERT_TRUE(program_directory(directory, nullptr));
    // On Linux this link names the running executable. parent_path drops the file name with its
    // slash, so the slash is added back.
    const std::string self = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(std::string(directory), self);
}

}  // namespace
