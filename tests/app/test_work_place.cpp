// Where the game works: a portable copy beside its executable, an installed
// one in the player's data folder with the installation's archive, and the
// executable's folder again when there is no data folder to be had.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/work_place.h"
#include "../common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class WorkPlaceTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::create_directories(path("usr/bin"));
        bin_ = path("usr/bin/");
        data_ = path("home/.local/share/vurix");
    }
    std::string describe(const WorkPlace& place) {
        char line[1024];
        work_place_describe(place, line, sizeof line);
        return line;
    }
    std::string bin_, data_;
};

TEST_F(WorkPlaceTest, PortableCopyWorksBesideItself) {
    put("usr/bin/vurix.res", "archive");
    WorkPlace place = work_place_choose(bin_.c_str(), data_.c_str());
    EXPECT_EQ(place.mode, WorkMode::portable);
    EXPECT_EQ(std::string(place.directory), bin_);
    EXPECT_STREQ(place.archive, "") << "the working directory's vurix.res";
    EXPECT_FALSE(fs::exists(path("home"))) << "a portable copy makes no data folder";
    EXPECT_EQ(describe(place), "portable mode: working in \"" + bin_ + "\"");
}

TEST_F(WorkPlaceTest, InstalledCopyWorksInTheDataFolder) {
    WorkPlace place = work_place_choose(bin_.c_str(), data_.c_str());
    EXPECT_EQ(place.mode, WorkMode::installed);
    EXPECT_EQ(std::string(place.directory), data_);
    EXPECT_TRUE(fs::is_directory(data_)) << "made with its parents";
    const std::string archive = path("usr/share/vurix/vurix.res");
    EXPECT_EQ(std::string(place.archive), archive);
    EXPECT_EQ(describe(place),
              "installed mode: working in \"" + data_ + "\", resources from \"" + archive + "\"");
}

TEST_F(WorkPlaceTest, WithoutADataFolderTheExecutablesFolderServes) {
    put("home", "a file where the home folder should be");
    for (const char* data : {data_.c_str(), static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(data ? data : "(none)");
        WorkPlace place = work_place_choose(bin_.c_str(), data);
        EXPECT_EQ(place.mode, WorkMode::fallback);
        EXPECT_EQ(std::string(place.directory), bin_);
        EXPECT_EQ(std::string(place.archive), path("usr/share/vurix/vurix.res"));
    }
}

TEST_F(WorkPlaceTest, ReadOnlyCopyWithItsArchiveIsInstalled) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write in a read-only folder";
    put("usr/bin/vurix.res", "archive");
    fs::permissions(path("usr/bin"), fs::perms::owner_write, fs::perm_options::remove);
    WorkPlace place = work_place_choose(bin_.c_str(), data_.c_str());
    fs::permissions(path("usr/bin"), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(place.mode, WorkMode::installed);
    EXPECT_EQ(std::string(place.directory), data_);
}

// Only the argument the command line takes as the start path is rewritten,
// and only when it names a file where the game was started.
TEST_F(WorkPlaceTest, StartPathIsTakenFromTheLaunchDirectory) {
    fs::create_directories(path("launch/sub"));
    put("launch/run.rec", "");
    put("launch/sub/hill.lev", "");
    put("launch/-c", "");
    const std::string launch = path("launch");
    struct Case {
        std::vector<const char*> args;  // after the program name
        const char* expected;           // the launch directory's path, or null: left alone
    };
    const std::vector<Case> cases = {
        {{"run.rec"}, "/run.rec"},
        {{"-w", "-c", "30", "-o", "sub/hill.lev"}, "/sub/hill.lev"},
        {{"-a", "-c", "run.rec"}, "/run.rec"},  // -a takes "-c" as its value
        {{"missing.rec"}, nullptr},             // reported by the command line as it stands
        {{"-c", "run.rec"}, nullptr},           // the frame rate's value
        {{"-a", "run.rec"}, nullptr},
        {{"-r", "run.rec"}, nullptr},
        {{"-o", "-c"}, nullptr},  // an option without its value, not a file
        {{"-h"}, nullptr},
        {{}, nullptr},
    };
    WorkPlace installed = work_place_choose(bin_.c_str(), data_.c_str());
    ASSERT_EQ(installed.mode, WorkMode::installed);
    for (const Case& c : cases) {
        std::vector<char*> argv = {const_cast<char*>("vurix")};
        std::string joined;
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
            joined += std::string(a) + " ";
        }
        SCOPED_TRACE(joined);
        char out[PATH_SIZE] = {};
        bool rewritten = work_place_start_path(installed, int(argv.size()), argv.data(), launch.c_str(), out);
        EXPECT_EQ(rewritten, c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(std::string(out), launch + c.expected);
        }
    }

    char out[PATH_SIZE];
    const std::string absolute = path("launch/run.rec");
    char* absolute_args[] = {const_cast<char*>("vurix"), const_cast<char*>(absolute.c_str())};
    EXPECT_FALSE(work_place_start_path(installed, 2, absolute_args, launch.c_str(), out)) << "already absolute";
    char* relative_args[] = {const_cast<char*>("vurix"), const_cast<char*>("run.rec")};
    put("usr/bin/vurix.res", "archive");
    WorkPlace portable = work_place_choose(bin_.c_str(), data_.c_str());
    ASSERT_EQ(portable.mode, WorkMode::portable);
    EXPECT_FALSE(work_place_start_path(portable, 2, relative_args, launch.c_str(), out))
        << "a portable copy takes start paths from its own folder";
}

}  // namespace
