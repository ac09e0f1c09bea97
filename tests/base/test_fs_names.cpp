// File names at the file system's edge: the program's Windows-1252 names
// become UTF-8 on disk and come back as typed; names the code page cannot
// hold are shown with '?' and still open.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "base/atomic_file.h"
#include "base/files.h"
#include "base/fs_names.h"
#include "base/stream.h"

namespace {

std::string native(const std::string& path) {
    char out[FS_NATIVE_PATH_SIZE];
    EXPECT_TRUE(fs_native_path(out, sizeof out, path.c_str())) << path;
    return out;
}

std::string shown(const std::string& name) {
    char out[PATH_SIZE];
    fs_shown_name(out, sizeof out, name.c_str());
    return out;
}

// "\xFC" is ü and "\xEF" ï in the program's code page, "\x80" the euro sign.
TEST(FsNames, PathsAndNamesConvertBetweenTheCodePageAndUtf8) {
    const struct {
        std::string program, system;
    } paths[] = {
        {"rec/plain.rec", "rec/plain.rec"},
        {"rec/my run \xFCn\xEF.rec", "rec/my run \xC3\xBCn\xC3\xAF.rec"},
        {"lev/\x80uro \xE9t\xE9.lev", "lev/\xE2\x82\xACuro \xC3\xA9t\xC3\xA9.lev"},
        // A folder from the system or a UTF-8 config is UTF-8 already: only
        // the part that is not is converted.
        {"/home/j\xC3\xBCrgen/rec/\xFC.rec", "/home/j\xC3\xBCrgen/rec/\xC3\xBC.rec"},
    };
    for (const auto& p : paths) EXPECT_EQ(native(p.program), p.system) << p.program;
    const struct {
        std::string system, program;
    } names[] = {
        {"plain.rec", "plain.rec"},
        {"my run \xC3\xBCn\xC3\xAF.rec", "my run \xFCn\xEF.rec"},
        {"\xE2\x82\xAC.rec", "\x80.rec"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.rec", "??.rec"},  // 日本: not in the code page
        {"bad\xFF.rec", "bad?.rec"},                 // not UTF-8 at all
    };
    for (const auto& n : names) EXPECT_EQ(shown(n.system), n.program) << n.system;
    // Every byte the code page defines comes back from its UTF-8 form.
    for (int c = 0x20; c < 0x100; ++c) {
        if (c == '/' || c == '?') continue;
        const std::string name(1, char(c));
        EXPECT_EQ(shown(native(name)), name) << c;
    }
}

class FsNameFiles : public TempDirTest {};

std::vector<std::string> listed(const std::string& dir) {
    std::vector<std::string> names;
    auto add = [](void* user, const char* name) -> ErrorCode {
        static_cast<std::vector<std::string>*>(user)->push_back(name);
        return ERR_OK;
    };
    EXPECT_LE(list_directory(dir.c_str(), "*.rec", add, &names), 0);
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_through_stream(const std::string& path) {
    Stream s;
    if (stream_open(&s, path.c_str(), STREAM_READ) > 0) return "<not opened>";
    char buf[64] = {};
    uint64_t n = 0;
    (void)stream_read(&s, buf, sizeof buf - 1, &n);  // fewer bytes than asked: the whole file
    stream_close(&s);
    return std::string(buf, size_t(n));
}

TEST_F(FsNameFiles, ATypedNameIsSavedInUtf8ListedAsTypedAndOpened) {
    const std::string typed = dir_ + "/my run \xFCn\xEF.rec";
    AtomicFile file;
    ASSERT_EQ(atomic_file_open(&file, typed.c_str()), ERR_OK);
    ASSERT_LE(stream_write(&file.stream, "saved", 5), 0);
    ASSERT_EQ(atomic_file_finish(&file, ERR_OK), ERR_OK);
    EXPECT_EQ(get("my run \xC3\xBCn\xC3\xAF.rec"), "saved") << "the file on disk has the UTF-8 name";
    EXPECT_EQ(listed(dir_), std::vector<std::string>{"my run \xFCn\xEF.rec"});
    EXPECT_TRUE(file_exists(typed.c_str()));
    EXPECT_EQ(read_through_stream(typed), "saved");
    EXPECT_EQ(remove_file(typed.c_str()), ERR_OK);
    EXPECT_EQ(get("my run \xC3\xBCn\xC3\xAF.rec"), "<missing>");
}

TEST_F(FsNameFiles, NamesTheCodePageCannotHoldAreShownWithQuestionMarksAndStillOpen) {
    put("\xE6\x97\xA5\xE6\x9C\xAC.rec", "japanese");
    put("bad\xFF.rec", "latin1");
    put("a?b.rec", "real question mark");
    EXPECT_EQ(listed(dir_), (std::vector<std::string>{"??.rec", "a?b.rec", "bad?.rec"}));
    EXPECT_EQ(read_through_stream(dir_ + "/??.rec"), "japanese");
    EXPECT_EQ(read_through_stream(dir_ + "/bad?.rec"), "latin1");
    EXPECT_EQ(read_through_stream(dir_ + "/a?b.rec"), "real question mark");
    EXPECT_EQ(read_through_stream(dir_ + "/x?.rec"), "<not opened>");
    EXPECT_TRUE(file_exists((dir_ + "/??.rec").c_str()));
}

}  // namespace
