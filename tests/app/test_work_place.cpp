// Where the game works: a portable copy beside its executable, an installed
// one in the player's data folder with the installation's archive, and the
// executable's folder again when there is no data folder to be had.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

}  // namespace
