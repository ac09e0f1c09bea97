// Whole-file reading and writing with their messages, directories, listing,
// text lines and path helpers, in a scratch directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/console_out.h"
#include "base/files.h"
#include "base/stream.h"
#include "../common/temp_dir.h"

namespace {

// Collects what the file helpers say on the error channel.
class Files : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // This record is built once, in the first test, while gtest makes a new fixture object for
        // each test. It can point at errors_ only because that is static; an ordinary member would
        // leave later tests writing into a destroyed object.
        static const ConsoleOutput out = {&errors_, record_info, record_error};
        ASSERT_TRUE(errors_.empty());
        console_output_set(&out);
    }
    void TearDown() override {
        // The console is unhooked before the list is cleared, so nothing said afterwards lands in
        // it. The tests share errors_, so leftovers would trip the check in the next SetUp.
        console_output_set(nullptr);
        errors_.clear();
        TempDirTest::TearDown();
    }
    static void record_info(void*, const char*, bool) {}
    // notify becomes a leading "!", so a single string comparison checks both the text and the
    // flag. user is the errors_ pointer from the record installed in SetUp.
    static void record_error(void* user, const char* text, bool notify) {
        static_cast<std::vector<std::string>*>(user)->push_back(std::string(notify ? "!" : "") + text);
    }
    static inline std::vector<std::string> errors_;
};

TEST_F(Files, ReadWholeFileAtAndAboveTheLimit) {
    // A file of exactly the limit is still accepted. The distinct first and last bytes show that
    // neither end was lost, and the zero at data[size] is a terminator that size does not count.
    std::string exact(WHOLE_FILE_LIMIT, 'q');
    exact[0] = 'a';
    exact.back() = 'z';
    put("exact", exact);
    uint64_t size = 0;
    char* data = static_cast<char*>(read_whole_file(path("exact").c_str(), &size));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, WHOLE_FILE_LIMIT);
    EXPECT_EQ(data[0], 'a');
    EXPECT_EQ(data[size - 1], 'z');
    EXPECT_EQ(data[size], '\0');
    free_whole_file(data);
    EXPECT_TRUE(errors_.empty());

    // One byte more is refused, and the message gives the actual size: 4194305 is the limit of
    // 4194304 plus one.
    put("over", exact + "!");
    EXPECT_EQ(read_whole_file(path("over").c_str(), &size), nullptr);
    EXPECT_EQ(errors_, (std::vector<std::string>{"!File size too big: 4194305"}));
}

TEST_F(Files, ReadWholeFileSmallEmptyAndMissing) {
    // The explicit length keeps the zero byte, at which a plain literal would end. Readers of the
    // result must likewise go by size and not by strlen.
    put("small", std::string("a\0b", 3));
    put("empty", "");
    uint64_t size = 99;
    void* data = read_whole_file(path("small").c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(data), size), std::string("a\0b", 3));
    free_whole_file(data);
    // An empty file is a success: the result is a pointer to a lone terminator and has to be freed
    // like any other. Null is kept for failure.
    data = read_whole_file(path("empty").c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(static_cast<char*>(data)[0], '\0');
    free_whole_file(data);
    EXPECT_TRUE(errors_.empty());

    const std::string missing = path("missing");
    EXPECT_EQ(read_whole_file(missing.c_str(), &size), nullptr);
    // Linux lets a directory be opened for reading and fails only at the read, so a successful
    // open alone does not prove that there is a file to load.
    EXPECT_EQ(read_whole_file(dir_.c_str(), &size), nullptr);
    EXPECT_EQ(errors_, (std::vector<std::string>{"!Failed to open file: \"" + missing + "\"",
                                                 "!Failed to open file: \"" + dir_ + "\""}));
}

TEST_F(Files, WriteWholeFile) {
    ASSERT_EQ(write_whole_file(path("w").c_str(), "data", 4), ERR_OK);
    EXPECT_EQ(get("w"), "data");
    ASSERT_EQ(write_whole_file(path("w").c_str(), "", 0), ERR_OK);  // truncates
    EXPECT_EQ(get("w"), "");
    EXPECT_TRUE(errors_.empty());

    const std::string bad = path("no/such/dir");
    EXPECT_EQ(write_whole_file(bad.c_str(), "x", 1), ERR_IO);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "!Failed to open file for writing: \"" + bad + "\"");

    // /dev/full opens normally but refuses the bytes for lack of space. Not every system has it,
    // so the check is skipped where it does not exist.
    if (file_exists("/dev/full")) {
        // The bytes sit in the buffer until closing, whose failure must count.
        errors_.clear();
        EXPECT_EQ(write_whole_file("/dev/full", "x", 1), ERR_IO);
        EXPECT_EQ(errors_, (std::vector<std::string>{"!Failed to write to file: \"/dev/full\""}));
    }
}

// The replacing write: the old contents stay whole until the new ones are
// complete, and no temporary file is left behind either way.
TEST_F(Files, WriteWholeFileAtomic) {
    put("keep", "old contents");
    ASSERT_EQ(write_whole_file_atomic(path("keep").c_str(), "new", 3), ERR_OK);
    EXPECT_EQ(get("keep"), "new");
    ASSERT_EQ(write_whole_file_atomic(path("empty").c_str(), "", 0), ERR_OK);
    EXPECT_EQ(get("empty"), "");
    EXPECT_TRUE(errors_.empty());

    // A directory in the way of the rename: the write fails and the
    // directory, like any good old file, is left as it was.
    ASSERT_EQ(make_directory(path("dir").c_str()), ERR_OK);
    put("dir/inner", "x");
    // A file cannot be renamed over a directory. The system's reason is appended to the message,
    // unlike in the plain write_whole_file.
    EXPECT_EQ(write_whole_file_atomic(path("dir").c_str(), "data", 4), ERR_IO);
    EXPECT_EQ(get("dir/inner"), "x");
    EXPECT_EQ(errors_, (std::vector<std::string>{"!Failed to write to file: \"" + path("dir") + "\": Is a directory"}));

    errors_.clear();
    const std::string bad = path("no/such/dir");
    EXPECT_EQ(write_whole_file_atomic(bad.c_str(), "x", 1), ERR_IO);
    EXPECT_EQ(errors_, (std::vector<std::string>{"!Failed to open file for writing: \"" + bad +
                                                 "\": No such file or directory"}));

    size_t files = 0;
    // The iterator does not descend, so dir/inner is not counted, and dir itself is no regular
    // file. A leftover temporary would raise the total to 3.
    for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);  // keep and empty; no temporary left
}

TEST_F(Files, ExistsRemoveAndMakeDirectory) {
    put("f", "1");
    EXPECT_TRUE(file_exists(path("f").c_str()));
    EXPECT_TRUE(file_exists(dir_.c_str()));
    EXPECT_FALSE(file_exists(path("g").c_str()));
    EXPECT_EQ(remove_file(path("f").c_str()), ERR_OK);
    EXPECT_FALSE(file_exists(path("f").c_str()));
    EXPECT_EQ(remove_file(path("f").c_str()), ERR_IO);

    EXPECT_EQ(make_directory(path("d").c_str()), ERR_OK);
    EXPECT_TRUE(file_exists(path("d").c_str()));
    // An existing directory has a code of its own, so callers can tell it from real failures.
    // Parents are not created, so x/y without x fails.
    EXPECT_EQ(make_directory(path("d").c_str()), ERR_EXISTS);
    EXPECT_EQ(make_directory(path("x/y").c_str()), ERR_GENERAL);
}

struct Listing {
    std::vector<std::string> names;
    std::string stop_at;
};

// The name is stored before the decision, so the one that stops the listing is in it too. 42
// stands out from the usual codes, which shows whether list_directory hands the callback's result
// back unchanged.
ErrorCode collect(void* user, const char* name) {
    auto* l = static_cast<Listing*>(user);
    l->names.push_back(name);
    return l->stop_at == name ? 42 : ERR_OK;
}

TEST_F(Files, ListDirectoryMatchesPatterns) {
    for (const char* n : {"a.lev", "B.LEV", "c.rec", "noext"}) put(n, "");
    ASSERT_EQ(make_directory(path("sub").c_str()), ERR_OK);
    put("sub/inner.lev", "");
    struct Case {
        std::string directory;
        const char* pattern;
        std::vector<std::string> want;
    };
    // Matching ignores case, and "*.*" takes names without a dot too, just as a null pattern does.
    // A directory that does not exist lists nothing and is no error. The pattern may carry a
    // directory part, and a backslash separates like a slash; the callback gets bare names in
    // either case.
    const std::vector<Case> cases = {
        {dir_, "*.lev", {"B.LEV", "a.lev"}},
        {dir_ + "/", "*.LEV", {"B.LEV", "a.lev"}},
        {dir_, "?.rec", {"c.rec"}},
        {dir_, nullptr, {".", "..", "B.LEV", "a.lev", "c.rec", "noext", "sub"}},
        {dir_, "*.*", {".", "..", "B.LEV", "a.lev", "c.rec", "noext", "sub"}},
        {dir_, "none*", {}},
        {dir_ + "/missing", "*", {}},
        {dir_, "sub/*.lev", {"inner.lev"}},
        {dir_ + "\\sub\\", "*.lev", {"inner.lev"}},
    };
    for (const Case& c : cases) {
        Listing l;
        EXPECT_EQ(list_directory(c.directory.c_str(), c.pattern, collect, &l), ERR_OK);
        // Directory order is not defined, so the names are sorted before comparing. The order is
        // by byte, which puts "B.LEV" before "a.lev".
        std::sort(l.names.begin(), l.names.end());
        EXPECT_EQ(l.names, c.want) << c.directory << " " << (c.pattern ? c.pattern : "(null)");
    }
}

TEST_F(Files, ListDirectoryStopsAtCallbackFailure) {
    for (const char* n : {"1", "2", "3"}) put(n, "");
    Listing l;
    l.stop_at = "2";
    EXPECT_EQ(list_directory(dir_.c_str(), "?", collect, &l), 42);
    // With no defined order, "2" may come first, second or third, so only its place at the end of
    // the collected names can be checked.
    EXPECT_EQ(l.names.back(), "2");
    EXPECT_LE(l.names.size(), 3u);
}

TEST_F(Files, TextLinesSplitting) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A newline separates lines and does not end them, so a trailing one yields a last empty line
    // and empty input yields one empty line. A line is also cut at its first carriage return:
    // "cut\roff" keeps only "cut".
    const std::vector<Case> cases = {
        {"", {""}},
        {"one", {"one"}},
        {"a\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b", ""}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"cut\roff\nnext", {"cut", "next"}},
        {"\n\n", {"", "", ""}},
        {"1\n2\n3\n4\n5\n6\n7", {"1", "2", "3", "4", "5", "6", "7"}},  // past the initial 4
    };
    for (const Case& c : cases) {
        put("t.txt", c.bytes);
        TextLines t;
        ASSERT_EQ(textlines_read(&t, path("t.txt").c_str()), ERR_OK);
        std::vector<std::string> got;
        for (uint64_t i = 0; i < textlines_count(t); ++i) got.push_back(textlines_line(t, i));
        EXPECT_EQ(got, c.lines) << testing::PrintToString(c.bytes);
        // Freeing resets buffer to null, and the same TextLines is then filled again by the parse
        // from memory.
        textlines_free(&t);
        EXPECT_EQ(t.buffer, nullptr);
        // The same bytes from memory split alike, the source left as it was.
        const std::string bytes = c.bytes;
        ASSERT_EQ(textlines_parse(&t, bytes.data(), bytes.size()), ERR_OK);
        got.clear();
        for (uint64_t i = 0; i < textlines_count(t); ++i) got.push_back(textlines_line(t, i));
        EXPECT_EQ(got, c.lines) << "from memory: " << testing::PrintToString(c.bytes);
        EXPECT_EQ(bytes, c.bytes);
        textlines_free(&t);
    }
    TextLines t;
    EXPECT_EQ(textlines_read(&t, path("missing").c_str()), ERR_IO);
}

TEST(PathJoin, BuildsAndTruncates) {
    struct Case {
        const char* directory;
        const char* name;
        const char* extension;
        std::string want;
    };
    const std::string long_name(300, 'n');
    // The separator is left out for an empty directory and not doubled after a slash. The overlong
    // name is cut at 255 characters, two for "d/" and 253 of the name, so the extension is lost
    // entirely.
    const std::vector<Case> cases = {
        {"lev", "qwquu001", ".lev", "lev/qwquu001.lev"},
        {"lev/", "a", ".lev", "lev/a.lev"},
        {"", "a", ".rec", "a.rec"},
        {"rec", "b", "", "rec/b"},
        {"dir\\", "c", ".x", "dir\\/c.x"},  // only a slash counts as the separator
        {"d", long_name.c_str(), ".lev", "d/" + long_name.substr(0, 253)},
    };
    for (const Case& c : cases) {
        char out[PATH_SIZE];
        // The filling shows up in the comparison if path_join leaves out the terminator. The
        // return value is the length after truncation, not the length that was wanted.
        std::memset(out, 'X', sizeof out);
        const int n = path_join(out, c.directory, c.name, c.extension);
        EXPECT_EQ(out, c.want);
        EXPECT_EQ(n, static_cast<int>(c.want.size()));
    }
}

TEST(PathTrim, DirectoryFileNameExtension) {
    struct Case {
        const char* path;
        const char* directory;
        const char* file;
    };
    const Case cases[] = {
        {"a/b/c.lev", "a/b/", "c.lev"}, {"a\\b.rec", "a\\", "b.rec"}, {"a/b\\c", "a/b\\", "c"},
        {"a\\b/c", "a\\b/", "c"},       {"plain", "", "plain"},         {"dir/", "dir/", ""},
    };
    for (const Case& c : cases) {
        char p[PATH_SIZE];
        std::strcpy(p, c.path);
        // The file name is checked first because path_cut_to_directory then removes it from the
        // same buffer. Both slash and backslash count here, and the last of either ends the
        // directory, unlike in path_join.
        EXPECT_STREQ(path_file_name(p), c.file);
        path_cut_to_directory(p);
        EXPECT_STREQ(p, c.directory);
    }
    // Only the last dot counts, so "a.b.rec" keeps "a.b", and a leading dot counts as well, which
    // empties ".hidden". A dot in a directory name is not an extension.
    const std::pair<const char*, const char*> ext[] = {
        {"level.lev", "level"}, {"a.b.rec", "a.b"}, {"noext", "noext"}, {".hidden", ""},
        {"dir.d/file", "dir.d/file"},
    };
    for (auto [in, want] : ext) {
        char p[PATH_SIZE];
        std::strcpy(p, in);
        path_cut_extension(p);
        EXPECT_STREQ(p, want);
    }
}

}  // namespace

// FIFOs, sockets and devices where a file is expected: opening one for
// reading must neither block nor succeed, and listings leave them out. The
// alarm ends the test (as a failure) if an open blocks after all.
TEST_F(Files, SpecialFilesAreRefusedWithoutBlocking) {
    ASSERT_EQ(mkfifo(path("pipe.lev").c_str(), 0600), 0);
    put("real.lev", "x");
    ASSERT_EQ(symlink(path("real.lev").c_str(), path("link.lev").c_str()), 0);
    ASSERT_EQ(symlink(path("pipe.lev").c_str(), path("pipelink.lev").c_str()), 0);
    // SIGALRM ends the process by default, so a blocked open cannot hang the run for longer than
    // 30 seconds.
    alarm(30);
    struct Case {
        const char* name;
        bool opens;
    };
    for (const Case& c : {Case{"pipe.lev", false}, Case{"pipelink.lev", false}, Case{"real.lev", true},
                          Case{"link.lev", true}}) {
        Stream s;
        const ErrorCode r = stream_open(&s, path(c.name).c_str(), STREAM_READ);
        // Results of zero or below count as success and positive ones as failure, and only a
        // stream that opened is closed. Links are judged by their target: the link to the FIFO is
        // refused, the one to the real file opens.
        EXPECT_EQ(r <= 0, c.opens) << c.name;
        if (r <= 0) stream_close(&s);
        EXPECT_EQ(file_is_special(path(c.name).c_str()), !c.opens) << c.name;
    }
    uint64_t size = 0;
    EXPECT_EQ(read_whole_file(path("pipe.lev").c_str(), &size), nullptr);
    EXPECT_EQ(errors_.back(), "!Failed to open file: \"" + path("pipe.lev") + "\": not a regular file");
    TextLines lines;
    EXPECT_GT(textlines_read(&lines, path("pipe.lev").c_str()), 0);
    // Writing to a FIFO nobody reads fails instead of waiting for a reader.
    EXPECT_EQ(write_whole_file(path("pipe.lev").c_str(), "x", 1), ERR_IO);
    // The pending alarm is cancelled, or it could still kill a later test in the same process.
    alarm(0);

    std::vector<std::string> seen;
    // The lambda captures nothing, so it can be passed as a plain function pointer; the result
    // list travels through user. Both the FIFO and the link to it have to be absent from the
    // names.
    list_directory(dir_.c_str(), "*.lev", [](void* user, const char* name) -> ErrorCode {
        static_cast<std::vector<std::string>*>(user)->push_back(name);
        return ERR_OK;
    }, &seen);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"link.lev", "real.lev"}));
}
