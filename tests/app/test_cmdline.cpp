// Command-line parsing: each argument vector gives its settings, its console
// messages and whether the program ends right away.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "base/resolution.h"
#include "base/console_out.h"

namespace {

// Both callbacks below append here through the user pointer. Each text becomes a std::string of
// its own, so a message need not outlive the call that reported it.
struct Captured {
    std::vector<std::string> errors;
    std::vector<std::string> infos;
};

void capture_info(void* user, const char* text, bool) {
    static_cast<Captured*>(user)->infos.push_back(text);
}
// Kept apart from the info callback so that a test can demand an exact list of errors, whatever
// else the parser prints.
void capture_error(void* user, const char* text, bool) {
    static_cast<Captured*>(user)->errors.push_back(text);
}

// Files the parser may ask about; everything else is missing.
bool fake_exists(const char* path) {
    // The odd names are bait. "-x" exists as a file, yet it must still be refused as an unknown
    // option, and "a.lev.txt" has ".lev" only in the middle. The match is exact and
    // case-sensitive, so "missing.lev" is reported as absent.
    for (const char* f : {"bar.lev", "level.LEV", "run.rec", "Run.Rec", "notes.txt", "-x", "a.lev.txt"}) {
        if (std::strcmp(path, f) == 0) return true;
    }
    return false;
}

struct Parsed {
    CmdlineResult result;
    StartSettings settings;
    std::vector<std::string> errors;
    std::string usage;        // what went to the usage stream (-h)
    std::string usage_error;  // what went to the error stream's usage
};

// Takes over the stream: the temporary file is closed here, which also deletes it, so the caller
// must not use it again. At most 2048 bytes come back, so a longer usage text would fail the
// comparisons.
std::string read_back(FILE* file) {
    std::rewind(file);
    char buffer[2048];
    size_t n = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    // The buffer has no terminating null, so the count sets the length; a stream nothing was
    // written to gives an empty string.
    return std::string(buffer, n);
}

class CmdlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two callbacks have the same type, so swapping them would still compile and errors
        // would land among the infos.
        output_ = {&captured_, capture_info, capture_error};
        console_output_set(&output_);
    }
    // The registered output is a member of the fixture, which GoogleTest destroys after each test,
    // so the console must let go of it first.
    void TearDown() override { console_output_set(nullptr); }

    // The settings point into the argument vector, which lives in the fixture
    // until the next parse.
    Parsed parse(std::vector<std::string> args) {
        args_ = std::move(args);
        args_.insert(args_.begin(), "/opt/vurix/vurix");
        argv_.clear();
        // The pointers are taken only after the program name has been inserted. The insertion
        // moves the strings, and a short string keeps its characters inside the object, so earlier
        // pointers would dangle.
        for (std::string& a : args_) argv_.push_back(a.data());
        // As for main, a null follows the last argument but is not counted: for {"-r"} the parser
        // gets a count of 2 while argv_ holds 3 entries.
        argv_.push_back(nullptr);
        // One test parses many times, so messages from the previous run must not carry over.
        captured_ = {};
        Parsed p{};
        FILE* usage = std::tmpfile();
        FILE* usage_error = std::tmpfile();
        if (!usage || !usage_error) {
            // ADD_FAILURE records the failure without returning; the ASSERT macros cannot be used
            // in a function that returns a value.
            ADD_FAILURE() << "no temporary file";
            return p;
        }
        p.result = cmdline_parse(int(args_.size()), argv_.data(), &p.settings, fake_exists, usage, usage_error);
        p.usage = read_back(usage);
        p.usage_error = read_back(usage_error);
        p.errors = captured_.errors;
        return p;
    }

    Captured captured_;
    ConsoleOutput output_{};
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

// One row of the table, filled by position, so a new field has to go into every row at the same
// place.
struct Case {
    std::vector<std::string> args;
    CmdlineResult result;
    std::vector<std::string> errors;
    // In the rows, 0 goes with no start file, 1 with a .lev file and 2 with a .rec file.
    int start_mode;
    const char* start_path;  // null: none
    const char* config;
    // -1 when neither option is given, 1 after -f and 0 after -w; with both, the later one wins.
    int fullscreen;
    // Both stay -1 unless a resolution was accepted.
    int width, height;
    // 0 when not given or when no number can be read, as with "fast". Leading digits suffice, so
    // "30x" gives 30, and a number too large for an int gives 2147483647.
    int constfps;
    bool dump, exit_after_replay;
};

const char* const kDefaultConfig = "cfg/autoexec.cfg";

// An error need not end the run: "-r 800x" is reported and parsing goes on, so with "notes.txt"
// after it two errors are expected, in that order.
TEST_F(CmdlineTest, ArgumentVectors) {
    const Case cases[] = {
        {{}, CMDLINE_CONTINUE, {}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"-c", "60", "run.rec"}, CMDLINE_CONTINUE, {}, 2, "run.rec", kDefaultConfig, -1, -1, -1, 60, false, false},
        {{"-r"}, CMDLINE_BAD_USAGE, {"missing resolution after -r"}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"-r", "800x"}, CMDLINE_CONTINUE, {"failed to parse resolution \"800x\""}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"-r", "800x600"}, CMDLINE_CONTINUE, {}, 0, nullptr, kDefaultConfig, -1, 800, 600, 0, false, false},
        // A later bad -r resets an earlier good one.
        {{"-r", "800x600", "-r", "x600"}, CMDLINE_CONTINUE, {"failed to parse resolution \"x600\""}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"-r", " 1024x 768junk"}, CMDLINE_CONTINUE, {}, 0, nullptr, kDefaultConfig, -1, 1024, 768, 0, false, false},
        {{"foo", "bar.lev"}, CMDLINE_BAD_USAGE, {"unrecognized argument: \"foo\""}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"missing.lev"}, CMDLINE_FAILED, {"file doesn't exist: \"missing.lev\""}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        // Options the program does not have, wherever they stand.
        {{"--bogus"}, CMDLINE_BAD_USAGE, {"unrecognized option: \"--bogus\""}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"-x", "run.rec"}, CMDLINE_BAD_USAGE, {"unrecognized option: \"-x\""}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"-q"}, CMDLINE_BAD_USAGE, {"unrecognized option: \"-q\""}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"level.LEV"}, CMDLINE_CONTINUE, {}, 1, "level.LEV", kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"Run.Rec"}, CMDLINE_CONTINUE, {}, 2, "Run.Rec", kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"notes.txt"}, CMDLINE_FAILED, {"unknown file type: \"notes.txt\" (a .lev or .rec file is played)"}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"a.lev.txt"}, CMDLINE_FAILED, {"unknown file type: \"a.lev.txt\" (a .lev or .rec file is played)"}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"-r", "800x", "notes.txt"}, CMDLINE_FAILED, {"failed to parse resolution \"800x\"", "unknown file type: \"notes.txt\" (a .lev or .rec file is played)"}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"-a", "other.cfg", "-f", "-d", "-o", "run.rec"}, CMDLINE_CONTINUE, {}, 2, "run.rec", "other.cfg", 1, -1, -1, 0, true, true},
        // An option's value is consumed even when it looks like a path or an option.
        {{"-a", "bar.lev"}, CMDLINE_CONTINUE, {}, 0, nullptr, "bar.lev", -1, -1, -1, 0, false, false},
        {{"-a", "-x"}, CMDLINE_CONTINUE, {}, 0, nullptr, "-x", -1, -1, -1, 0, false, false},
        {{"-a"}, CMDLINE_BAD_USAGE, {"missing config file path after -a"}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"-f", "-w"}, CMDLINE_CONTINUE, {}, 0, nullptr, kDefaultConfig, 0, -1, -1, 0, false, false},
        {{"-w", "-f"}, CMDLINE_CONTINUE, {}, 0, nullptr, kDefaultConfig, 1, -1, -1, 0, false, false},
        {{"-c"}, CMDLINE_BAD_USAGE, {"missing framerate after -c"}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        // A missing value ends parsing with the usage.
        {{"-d", "-c"}, CMDLINE_BAD_USAGE, {"missing framerate after -c"}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, true, false},
        {{"-c", "fast"}, CMDLINE_CONTINUE, {}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
        {{"-c", "30x"}, CMDLINE_CONTINUE, {}, 0, nullptr, kDefaultConfig, -1, -1, -1, 30, false, false},
        {{"-c", "-5"}, CMDLINE_CONTINUE, {}, 0, nullptr, kDefaultConfig, -1, -1, -1, -5, false, false},
        {{"-c", "99999999999"}, CMDLINE_CONTINUE, {}, 0, nullptr, kDefaultConfig, -1, -1, -1, 2147483647, false, false},
        // Options are case-sensitive.
        {{"-F", "bar.lev"}, CMDLINE_BAD_USAGE, {"unrecognized option: \"-F\""}, 0, nullptr, kDefaultConfig, -1, -1, -1, 0, false, false},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        Parsed p = parse(c.args);
        EXPECT_EQ(p.result, c.result);
        // Compares whole lists, so an extra, missing or reordered message fails.
        EXPECT_EQ(p.errors, c.errors);
        EXPECT_TRUE(p.usage.empty());
        EXPECT_EQ(p.usage_error, c.result == CMDLINE_BAD_USAGE ? CMDLINE_USAGE : "");
        // Only a run that goes on has its settings compared; for the other results the remaining
        // columns are not checked.
        if (c.result != CMDLINE_CONTINUE) continue;
        EXPECT_EQ(p.settings.start_mode, c.start_mode);
        if (c.start_path) {
            // ASSERT leaves the whole test at once, rows still to come included; the EXPECT checks
            // carry on.
            ASSERT_NE(p.settings.start_path, nullptr);
            EXPECT_STREQ(p.settings.start_path, c.start_path);
        } else {
            EXPECT_EQ(p.settings.start_path, nullptr);
        }
        EXPECT_STREQ(p.settings.startup_config, c.config);
        EXPECT_EQ(p.settings.fullscreen_override, c.fullscreen);
        EXPECT_EQ(p.settings.resolution_width, c.width);
        EXPECT_EQ(p.settings.resolution_height, c.height);
        EXPECT_EQ(p.settings.constfps, c.constfps);
        EXPECT_EQ(p.settings.dump_frames, c.dump);
        EXPECT_EQ(p.settings.exit_after_replay, c.exit_after_replay);
    }
}

// Alone, "missing.lev" would fail and a bare "-r" would be bad usage. Neither is reported, because
// help ends the parse, and the text goes to the usage stream, not the error one.
TEST_F(CmdlineTest, HelpPrintsUsageAndIgnoresTheRest) {
    for (const char* help : {"-h", "--help"}) {
        SCOPED_TRACE(help);
        Parsed p = parse({"-d", help, "missing.lev", "-r"});
        EXPECT_EQ(p.result, CMDLINE_EXIT);
        EXPECT_TRUE(p.errors.empty());
        EXPECT_EQ(p.usage, CMDLINE_USAGE);
        EXPECT_TRUE(p.usage_error.empty());
    }
}

// For example, "--bogus" ends with 2 and "missing.lev" with 1.
TEST(CmdlineExitCodes, UsageTwoFailureOneHelpZero) {
    EXPECT_EQ(cmdline_exit_code(CMDLINE_BAD_USAGE), 2);
    EXPECT_EQ(cmdline_exit_code(CMDLINE_FAILED), 1);
    EXPECT_EQ(cmdline_exit_code(CMDLINE_EXIT), 0);
}

// The usage and the parser agree: every option the usage lists is taken
// (with a value when the usage names one), and every option the parser takes
// is listed; an option it does not list is refused.
TEST_F(CmdlineTest, TheUsageListsExactlyTheOptionsTaken) {
    const std::string usage = CMDLINE_USAGE;
    // Searching backwards from position 0 can match only there, which makes this a test of the
    // prefix.
    EXPECT_EQ(usage.rfind("usage: vurix ", 0), 0u);
    std::vector<std::string> listed;
    size_t at = 0;
    while ((at = usage.find("\n  -", at)) != std::string::npos) {
        // Skips the newline and the two spaces, landing on the dash.
        const size_t start = at + 3;
        const size_t end = usage.find('\n', start);
        // If the last line has no newline, end is npos: substr then stops at the end of the text,
        // and the next find ends the loop.
        const std::string line = usage.substr(start, end - start);  // "-r reso   set resolution"
        const std::string option = line.substr(0, line.find(' '));
        listed.push_back(option);
        const size_t n = option.size();
        // One space and then a word means a value; more spaces lead straight to the description.
        // In "-r reso   set resolution" n is 2, line[2] is a space and line[3] is 'r', so -r takes
        // a value.
        const bool has_value = line.size() > n + 1 && line[n] == ' ' && line[n + 1] != ' ';
        SCOPED_TRACE(line);
        Parsed p = has_value ? parse({option, option == "-r" ? "640x480" : "30"}) : parse({option});
        // Not compared with CMDLINE_CONTINUE, since -h rightly gives CMDLINE_EXIT. An option
        // listed without a value that needs one would fail here.
        EXPECT_NE(p.result, CMDLINE_BAD_USAGE) << p.usage_error;
        // Stays on the newline, not past it, because the next option's pattern begins with it.
        at = end;
    }
    // Order counts too, so an option added to the usage must be added here at the same place.
    EXPECT_EQ(listed, (std::vector<std::string>{"-a", "-r", "-f", "-w", "-d", "-c", "-o", "-h", "--edit"}));
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string option = std::string("-") + letter;
        if (std::find(listed.begin(), listed.end(), option) != listed.end()) continue;
        SCOPED_TRACE(option);
        EXPECT_EQ(parse({option}).result, CMDLINE_BAD_USAGE);
    }
}

// Signs are accepted and the range is not checked, so "-1x-1" succeeds. A space before the x
// fails, as does a sign without digits in "800x-".
TEST(CmdlineResolution, NeedsBothNumbers) {
    struct R {
        const char* text;
        bool ok;
        int w, h;
    };
    const R rows[] = {
        {"800x600", true, 800, 600}, {"-1x-1", true, -1, -1}, {"+640x+480", true, 640, 480},
        {"800X600", false, 0, 0},    {"800", false, 0, 0},    {"x600", false, 0, 0},
        {"800 x600", false, 0, 0},   {"", false, 0, 0},       {"800x-", false, 0, 0},
    };
    for (const R& r : rows) {
        SCOPED_TRACE(r.text);
        int w = 0, h = 0;
        EXPECT_EQ(parse_resolution(r.text, &w, &h), r.ok);
        // What a failed parse leaves in w and h is not checked, so the zeros in those rows are
        // only fillers.
        if (r.ok) {
            EXPECT_EQ(w, r.w);
            EXPECT_EQ(h, r.h);
        }
    }
}

// A saved fullscreen size the display lacks gives way to the display's
// current mode; one it has is kept, and 0 asks for the current mode.
TEST(FullscreenSize, TheDisplaysCurrentModeUnlessItHasTheSizeAsked) {
    const DisplaySize modes[] = {{1920, 1080}, {1280, 720}, {800, 600}};
    const DisplaySize current{1920, 1080};
    const struct {
        DisplaySize asked;
        // An empty span stands for a display without modes; the current mode is then chosen
        // although no list contains it.
        std::span<const DisplaySize> modes;
        DisplaySize chosen;
    } rows[] = {
        {{1280, 720}, modes, {1280, 720}},
        {{800, 600}, modes, {800, 600}},
        {{1366, 768}, modes, {1920, 1080}},
        {{720, 1280}, modes, {1920, 1080}},  // turned round is another size
        {{0, 0}, modes, {1920, 1080}},
        {{1280, 0}, modes, {1920, 1080}},
        {{1280, 720}, {}, {1920, 1080}},  // a display that lists no modes
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.asked.width) + "x" + std::to_string(r.asked.height));
        // Width and height must both match one mode: 1280x0 shares its width with 1280x720 but
        // still gives 1920x1080.
        EXPECT_EQ(fullscreen_size(r.asked, r.modes, current), r.chosen);
    }
}

}  // namespace
