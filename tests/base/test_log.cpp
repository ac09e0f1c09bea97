// The logger's fan-out (levels and masks), stamps, line feeds, colour escape
// sequences, the three sink kinds, the sink limit and the lock; plus the
// default console output channels, which write to the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../common/temp_dir.h"
#include "base/console_out.h"
#include "base/log.h"

namespace fs = std::filesystem;

namespace {

// Sink callback whose user pointer is the std::string to append to. It takes no lock of its own,
// so the threaded test below relies entirely on the logger's.
void collect(void* user, const char* text) { static_cast<std::string*>(user)->append(text); }

// A file that can't be opened reads as an empty string, so a missing log file shows up as a failed
// comparison.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Flushes first so that buffered output reaches the file, then reads from the start. The stream is
// left at its end and stays open for the caller to close.
std::string read_stream(FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return out;
}

// Runs each test with a fresh logger, the colour mode pinned and a private
// temporary directory.
class Log : public ::testing::Test {
protected:
    ScratchDir scratch;
    fs::path dir;

    void SetUp() override {
        ASSERT_EQ(log_init(), 0);
        // log_init picks the colour mode from TERM, so the mode has to be pinned after it.
        log_set_colour_mode(LOG_COLOUR_ESCAPES);
        ASSERT_FALSE(scratch.path.empty());
        dir = scratch.path;
    }
    // Runs even when an ASSERT ends the test early. Installed channels may point at a capture
    // object on the test's stack, so they are taken out before another test can write through
    // them.
    void TearDown() override {
        log_free();
        console_output_set(nullptr);
    }
};

TEST_F(Log, EachSinkGetsOnlyTheLevelsItsMaskAccepts) {
    struct Case {
        int mask;
        const char* expected;
    };
    const Case cases[] = {
        {LOG_INFO, "i\n"},
        {LOG_ERROR, "e\n"},
        {LOG_WARNING, "w\n"},
        {LOG_DEBUG, "d\n"},
        {LOG_ERROR | LOG_WARNING, "e\nw\n"},
        {LOG_INFO | LOG_ERROR | LOG_WARNING | LOG_DEBUG, "i\ne\nw\nd\n"},
        {0, ""},
    };
    // Sized up front because each sink keeps the address of its string; growing the vector later
    // would move the strings.
    std::vector<std::string> got(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(log_add_callback(cases[i].mask, collect, &got[i]), 0);
    }
    EXPECT_EQ(log_info("i"), 0);
    EXPECT_EQ(log_error("e"), 0);
    EXPECT_EQ(log_warning("w"), 0);
    EXPECT_EQ(log_debug("d"), 0);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(got[i], cases[i].expected) << "mask " << cases[i].mask;
}

// With both stamp bits set there is a single stamp, the dated one, which already contains the
// time. Without line feeds two messages run together as "value 42tail".
TEST_F(Log, TimeAndDateStampsAndNoNewline) {
    std::string time_only, date_only, both, bare;
    log_add_callback(LOG_INFO | LOG_TIME, collect, &time_only);
    log_add_callback(LOG_INFO | LOG_DATE, collect, &date_only);
    log_add_callback(LOG_INFO | LOG_DATE | LOG_TIME, collect, &both);
    log_add_callback(LOG_INFO | LOG_NO_NEWLINE, collect, &bare);
    log_info("value %d", 42);
    log_info("%s", "tail");

    const std::regex time_re(R"(\[\d\d:\d\d:\d\d\] value 42\n\[\d\d:\d\d:\d\d\] tail\n)");
    const std::regex date_re(
        R"(\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\] value 42\n\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\] tail\n)");
    EXPECT_TRUE(std::regex_match(time_only, time_re)) << time_only;
    EXPECT_TRUE(std::regex_match(date_only, date_re)) << date_only;
    EXPECT_TRUE(std::regex_match(both, date_re)) << "the date stamp wins: " << both;
    EXPECT_EQ(bare, "value 42tail");
}

TEST_F(Log, ColourEscapeSequences) {
    struct Case {
        int colour;
        const char* escape;
    };
    // The code is 30 plus 1 for red, 2 for green and 4 for blue, so red with blue gives 35. The
    // three together are the exception: they give the plain reset sequence instead of 37.
    const Case cases[] = {
        {LOG_RED | LOG_GREEN | LOG_BLUE, "\x1b[0m"}, {LOG_RED | LOG_GREEN, "\x1b[0;33m"},
        {LOG_GREEN | LOG_BLUE, "\x1b[0;36m"},       {LOG_RED, "\x1b[0;31m"},
        {LOG_RED | LOG_BLUE, "\x1b[0;35m"},          {LOG_GREEN, "\x1b[0;32m"},
        {LOG_BLUE, "\x1b[0;34m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        // The sink's own colour, through the level entry points (style 0x1000).
        std::string own, styled, plain;
        // The strings live for one pass of the loop, so the test counts on log_init to drop the
        // sinks of the pass before; otherwise they would append to destroyed strings.
        ASSERT_EQ(log_init(), 0);
        log_set_colour_mode(LOG_COLOUR_ESCAPES);
        log_add_callback(LOG_INFO | c.colour, collect, &own);
        log_add_callback(LOG_DEBUG, collect, &styled);
        log_info("x");
        // The reset follows the line feed, so it closes the whole line.
        EXPECT_EQ(own, std::string(c.escape) + "x\n\x1b[0m");
        // An explicit style colours a sink without colour bits.
        log_write(LOG_DEBUG, c.colour, "y");
        EXPECT_EQ(styled, std::string(c.escape) + "y\n\x1b[0m");
        // Style 0 ignores the sink's colour.
        own.clear();
        // The message still reaches the sink, but with neither a colour sequence nor a reset.
        log_info_styled(0, "z");
        EXPECT_EQ(own, "z\n");
    }
}

TEST_F(Log, ColourModeFollowsTermAndEscapesServeBoth) {
    const char* saved = std::getenv("TERM");
    // Copied because the setenv and unsetenv calls below may invalidate the pointer.
    std::string saved_value = saved ? saved : "";
    for (bool term_set : {true, false}) {
        SCOPED_TRACE(term_set);
        if (term_set) {
            setenv("TERM", "xterm", 1);
        } else {
            unsetenv("TERM");
        }
        // TERM is looked at during log_init, so the variable must be changed before this call to
        // have an effect.
        ASSERT_EQ(log_init(), 0);
        EXPECT_EQ(log_colour_mode(), term_set ? LOG_COLOUR_ESCAPES : LOG_COLOUR_ATTRIBUTES);
        std::string out;
        log_add_callback(LOG_ERROR | LOG_RED, collect, &out);
        log_error("boom");
        // No attribute console here: the escape sequences carry the colour.
        EXPECT_EQ(out, "\x1b[0;31mboom\n\x1b[0m");
    }
    if (saved) {
        setenv("TERM", saved_value.c_str(), 1);
    } else {
        unsetenv("TERM");
    }
    log_set_colour_mode(LOG_COLOUR_ATTRIBUTES);
    EXPECT_EQ(log_colour_mode(), LOG_COLOUR_ATTRIBUTES);
}

// The whole output is matched, which pins the order colour, stamp, text, line feed, reset and
// shows that the info message left nothing behind.
TEST_F(Log, StreamSinkWritesColourStampAndReset) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The program's error sink on standard error, here on a file of our own.
    ASSERT_EQ(log_add_stream(LOG_ERROR | LOG_TIME | LOG_RED, f), 0);
    log_error("disk %s", "full");
    log_info("not for this sink");
    // Must come before fclose, which deletes a tmpfile.
    std::string out = read_stream(f);
    std::fclose(f);
    EXPECT_TRUE(std::regex_match(out, std::regex("\x1b\\[0;31m\\[\\d\\d:\\d\\d:\\d\\d\\] disk full\n\x1b\\[0m")))
        << out;
}

TEST_F(Log, PathSinkAppendsAndRecreatesDeletedFile) {
    const fs::path file = dir / "log.txt";
    ASSERT_EQ(log_add_file(LOG_INFO, file.c_str()), 0);
    // Adding a sink succeeds even if its folder doesn't exist; the path isn't checked at this
    // point.
    ASSERT_EQ(log_add_file(LOG_INFO, (dir / "missing" / "x.txt").c_str()), 0);
    log_info("one");
    log_info("two");
    EXPECT_EQ(slurp(file), "one\ntwo\n");
    // A sink holding the file open would go on writing to the deleted file, and "three" would not
    // turn up under the path. The file therefore has to be opened again by name.
    fs::remove(file);
    EXPECT_EQ(log_info("three"), 0);  // the unwritable sink is skipped silently
    EXPECT_EQ(slurp(file), "three\n");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(Log, ProgramSinksRouteLevelsToTheirFiles) {
    const fs::path old = fs::current_path();
    // The program's sinks use relative file names, so the working directory decides where they
    // land. It has to stay changed until the last message is written, because files are opened by
    // name when a message arrives.
    fs::current_path(dir);
    ASSERT_EQ(log_add_file_sinks(), 0);
    log_info("info");
    log_error("error");
    log_warning("warning");
    log_debug("debug");
    fs::current_path(old);

    const std::string stamp = R"(\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\] )";
    EXPECT_TRUE(std::regex_match(slurp(dir / "log.txt"), std::regex(stamp + "info\n")));
    // Errors and warnings share one file, in the order they were logged.
    EXPECT_TRUE(std::regex_match(slurp(dir / "err.txt"), std::regex(stamp + "error\n" + stamp + "warning\n")));
    EXPECT_TRUE(std::regex_match(slurp(dir / "debug.txt"), std::regex(stamp + "debug\n")));
}

TEST_F(Log, SinkTableHoldsFifteen) {
    ASSERT_EQ(log_add_console_sinks(), 0);
    ASSERT_EQ(log_add_file_sinks(), 0);
    std::string out;
    // The console and file sinks already take 8 places, so the count starts there. Once the table
    // is full, each of the three kinds of sink is refused with 7.
    for (int i = 8; i < LOG_MAX_SINKS; ++i) ASSERT_EQ(log_add_callback(0, collect, &out), 0) << i;
    EXPECT_EQ(log_add_callback(0, collect, &out), 7);
    EXPECT_EQ(log_add_file(LOG_INFO, "x"), 7);
    EXPECT_EQ(log_add_stream(LOG_INFO, stderr), 7);
}

// Without a logger, messages are dropped and still report 0, while adding a sink fails with 4, a
// different code from the full table's 7. The final log_init gives TearDown a live logger to free.
TEST_F(Log, CallsBeforeInitAreDropped) {
    log_free();
    EXPECT_EQ(log_info("dropped %d", 1), 0);
    EXPECT_EQ(log_write(LOG_ERROR, 0, "dropped"), 0);
    EXPECT_EQ(log_add_file(LOG_INFO, "x"), 4);
    ASSERT_EQ(log_init(), 0);
}

TEST_F(Log, LongMessageIsNotCut) {
    std::string out;
    log_add_callback(LOG_INFO, collect, &out);
    // Far longer than the 255 characters at which an installed console channel cuts its text.
    const std::string text(5000, 'q');
    log_info("%s", text.c_str());
    EXPECT_EQ(out, text + "\n");
}

// Stamp, text and line feed must reach the sink under one lock. If another thread got in between,
// a line would fail the pattern; a lost line would show in the count of 2 * 500.
TEST_F(Log, LinesFromThreadsNeverInterleave) {
    std::string out;
    log_add_callback(LOG_INFO | LOG_TIME, collect, &out);
    auto worker = [](int id) {
        for (int i = 0; i < 500; ++i) log_info("thread %d line %d", id, i);
    };
    std::thread a(worker, 1), b(worker, 2);
    // Both threads must be finished before out is read, since the reading below takes no lock.
    a.join();
    b.join();
    std::istringstream lines(out);
    std::string line;
    int count = 0;
    const std::regex line_re(R"(\[\d\d:\d\d:\d\d\] thread [12] line \d+)");
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, line_re)) << line;
        ++count;
    }
    EXPECT_EQ(count, 1000);
}

// Console output channels.

struct Captured {
    // Text and flag vectors run in parallel: entry i of info_notify belongs to entry i of info,
    // and likewise for errors.
    std::vector<std::string> info, error;
    std::vector<bool> info_notify, error_notify;
};

// push_back builds a std::string from the text, so the capture doesn't depend on the caller's
// buffer afterwards.
void cap_info(void* user, const char* text, bool notify) {
    static_cast<Captured*>(user)->info.push_back(text);
    static_cast<Captured*>(user)->info_notify.push_back(notify);
}
void cap_error(void* user, const char* text, bool notify) {
    static_cast<Captured*>(user)->error.push_back(text);
    static_cast<Captured*>(user)->error_notify.push_back(notify);
}

// With no table installed, the notify variants write the same lines as the plain ones; the flag
// leaves no trace in the log.
TEST_F(Log, DefaultConsoleChannelsWriteToTheLog) {
    std::string info, error;
    log_add_callback(LOG_INFO, collect, &info);
    log_add_callback(LOG_ERROR, collect, &error);
    console_info("a %d", 1);
    console_info_notify("b");
    console_error("c");
    console_error_notify("d");
    EXPECT_EQ(info, "a 1\nb\n");
    EXPECT_EQ(error, "c\nd\n");
}

TEST_F(Log, InstalledChannelsGetTextNotifyFlagAndCut) {
    Captured cap;
    const ConsoleOutput table{&cap, cap_info, cap_error};
    console_output_set(&table);
    console_info("i");
    console_info_notify("in");
    console_error("e");
    console_error_notify("en");
    console_info("%s", std::string(400, 'x').c_str());
    EXPECT_EQ(cap.info, (std::vector<std::string>{"i", "in", std::string(255, 'x')}));
    EXPECT_EQ(cap.info_notify, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(cap.error, (std::vector<std::string>{"e", "en"}));
    EXPECT_EQ(cap.error_notify, (std::vector<bool>{false, true}));

    // console_error_stderr: the channel and standard error.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Standard error is swapped at descriptor level. Flushing before each swap keeps earlier
    // output out of the temporary file and gets the message into it before the real descriptor
    // returns.
    std::fflush(stderr);
    int saved = dup(fileno(stderr));
    dup2(fileno(f), fileno(stderr));
    console_error_stderr("fatal %d", 3);
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    // The stream gets a line feed after the message, while the channel gets the bare text.
    EXPECT_EQ(read_stream(f), "fatal 3\n");
    std::fclose(f);
    EXPECT_EQ(cap.error.back(), "fatal 3");

    console_output_set(nullptr);
    std::string info;
    log_add_callback(LOG_INFO, collect, &info);
    console_info("back");
    EXPECT_EQ(info, "back\n");
    // Still the three entries from before, so the removed table was not called for "back".
    EXPECT_EQ(cap.info.size(), 3u);
}

}  // namespace
