// autosave.cfg (layout, round trip into a fresh console, safe replacement and
// permissions), exec and autoexec, and the console start-up and shut-down
// steps that need no window.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "base/app_state.h"
#include "base/files.h"
#include "base/stream.h"
#include "console/cvar.h"
#include "console/keys.h"
#include "console_fixture.h"

namespace {

using console_test::ConsoleFixture;
using console_test::register_test_commands;
using console_test::take_output;

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// compare against text that is known to be non-empty. Binary mode keeps the bytes as they are.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces earlier content. The stream closes when the function returns, so the text is in place
// before the next statement runs or replaces the file.
void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Returns files and subdirectories alike. A directory that cannot be opened gives an empty set.
// The set drops readdir's unspecified order, so tests can compare a whole listing at once.
std::set<std::string> list_dir(const std::string& path) {
    std::set<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

// Writes the configuration to memory instead of to disk, giving the text a save should contain.
// The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::string config_text(Console* console) {
    // Static keeps the 1 MiB buffer off the stack. Each call overwrites it, which is why the
    // result is returned as a copy.
    static char block[1 << 20];
    Stream s;
    EXPECT_EQ(stream_open_memory(&s, block, sizeof block, 0, STREAM_WRITE), 0);
    EXPECT_EQ(console_write_config(console, &s), 0);
    // s.end is the number of bytes written; the rest of the block may still hold text from an
    // earlier call.
    std::string out(block, s.end);
    stream_close(&s);
    return out;
}

// Fills with spaces on the right up to width and returns longer strings uncut. pad("fps", 29) is
// "fps" and 26 spaces, so with the separating space a cvar's value starts at the 31st character.
std::string pad(const std::string& s, size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// Gives each test its own scratch directory and points cfgdir at it, so that autosave.cfg and the
// files named to exec are found there and listings hold only what the test made.
class ConfigTest : public ConsoleFixture {
protected:
    ScratchDir scratch;
    std::string dir;
    void SetUp() override {
        // The base set-up comes first because run() below needs a working console.
        ConsoleFixture::SetUp();
        ASSERT_FALSE(scratch.path.empty());
        dir = scratch.path.string();
        // Quoted so that a path with spaces stays one argument, and quiet so that no "cfgdir =
        // ..." line is left for a test's first output check.
        run("cfgdir \"" + dir + "\"", true);
    }
    void TearDown() override {
        ConsoleFixture::TearDown();
    }
    std::string autosave_path() const { return dir + "/autosave.cfg"; }

    // A bit of everything the file keeps, with quotes and backslashes.
    void make_settings() {
        // Two layers of escaping apply: C++ removes one, the interpreter the next. The name line
        // reaches the interpreter as "a\"b\\c" and is stored as a"b\c.
        const char* lines[] = {
            "name \"a\\\"b\\\\c\"",  // a"b\c
            "pwdhash 0123abcd",
            "zoom 2.5",
            "fps 250",
            "timercol F00",
            "hidden 2",
            "freespy 1",
            "alias plain \"echo one;echo two\"",
            "aliasrep rep selectdn",
            "alias +fwd +throttle",
            "alias -fwd -throttle",
            "alias +half +brake",
            "alias bs \"echo a\\\\;b\"",  // text: echo a\;b
            "alias q \"echo \\\"quoted\\\"\"",
            "defaultbinds y",
            "bind pr ctrl+shift+q \"echo \\\"q\\\"\"",
            "bind u alt+kp_enter \"bs\"",
            "bind f x \"echo back\\\\slash\"",
        };
        // Quiet mode hides the confirmations but not the errors, so the empty output checked below
        // means that every line was accepted. A failure there ends only this helper, not the test
        // that called it.
        for (const char* line : lines) csys_execute(cs, line, true, CSYS_SOURCE_NORMAL);
        ASSERT_EQ(take_output(), "");
    }
};

TEST_F(ConfigTest, LayoutOfTheFile) {
    make_settings();
    ASSERT_EQ(console_autosave(console.get()), 0);
    EXPECT_EQ(take_output(), "written config file: \"" + autosave_path() + "\"");
    std::string text = read_file(autosave_path());
    // Position 0 makes cfgdir the first line of the file, not merely one that is present.
    EXPECT_EQ(text.find(pad("cfgdir", 29) + " \"" + dir + "\"\n"), 0u);
    // Values are expected in their written form, not as typed: 2.5 becomes 2.500 and F00 becomes
    // FF0000FF. Each fragment ends in a newline, so nothing may follow the value. The search does
    // not check order, except inside the fragment that ties the empty line, unbindall and the
    // first binding together.
    for (const std::string& line : {
             pad("fps", 29) + " 250\n",
             pad("zoom", 29) + " 2.500\n",
             pad("timercol", 29) + " FF0000FF\n",
             pad("name", 29) + " \"a\\\"b\\\\c\"\n",
             pad("tm_fullscreen", 29) + " 0\n\n",  // last cvar, then an empty line
             std::string("alias     plain               \"echo one;echo two\"\n"),
             std::string("aliasrep  rep                 \"selectdn\"\n"),
             std::string("alias     +fwd                \"+throttle\"\n"),
             std::string("alias     -fwd                \"-throttle\"\n"),
             std::string("alias     +half               \"+brake\"\n"),
             std::string("alias     bs                  \"echo a\\\\;b\"\n"),
             std::string("\n\nunbindall\nbind pr   ctrl+shift+q        \"echo \\\"q\\\"\"\n"),
             std::string("bind prf  t                   \"toggle timer\"\n"),
             std::string("bind f    x                   \"echo back\\\\slash\"\n"),
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // make_settings() set freespy to 1, so it is not missing merely because it still had its
    // default.
    EXPECT_EQ(text.find("freespy"), std::string::npos);  // not a saved cvar
    EXPECT_EQ(text.find("-half"), std::string::npos);    // empty half not written
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), "\"\n\n") << "ends with the bindings and an empty line";
}

// Saves one console, loads the file into a second one and compares cvars, aliases and bindings one
// by one, then compares the text the second console would save.
TEST_F(ConfigTest, RoundTripIntoAFreshConsole) {
    make_settings();
    ASSERT_EQ(console_autosave(console.get()), 0);
    take_output();

    auto fresh = std::make_unique<Console>();
    ASSERT_EQ(console_create(fresh.get(), register_test_commands), 0);
    Csys* other = &fresh->csys;
    // cfgdir has to be set before the exec, because the name "autosave" is looked up in that
    // directory.
    csys_execute(other, ("cfgdir \"" + dir + "\"").c_str(), true, CSYS_SOURCE_NORMAL);
    ASSERT_EQ(console_exec(fresh.get(), "autosave", true), 0);
    EXPECT_EQ(take_output(), "");  // every line of the file was accepted

    // Cvars: every saved one formats the same; the unsaved freespy stayed.
    ASSERT_EQ(other->cvars.size(), cs->cvars.size());
    for (uint64_t i = 0; i < cs->cvars.size(); ++i) {
        const Cvar* a = &cs->cvars[i];
        const Cvar* b = &other->cvars[i];
        char va[300], vb[300];
        // Compares the formatted text, which is what the file stores, so one check serves
        // integers, floats, strings and colours.
        cvar_format(a, va, sizeof va);
        cvar_format(b, vb, sizeof vb);
        if (a->flags & CVAR_SAVED) {
            EXPECT_STREQ(va, vb) << a->name;
        }
    }
    EXPECT_STREQ(fresh->cvars.name, "a\"b\\c");
    // The two values differ, which shows that the loop above skipped a cvar that really was
    // changed.
    EXPECT_EQ(console->cvars.freespy, 1);
    EXPECT_EQ(fresh->cvars.freespy, 0);

    // Aliases: same names, texts and marks.
    ASSERT_EQ(other->aliases.size(), cs->aliases.size());
    for (uint64_t i = 0; i < cs->aliases.size(); ++i) {
        const CsysAlias* a = &cs->aliases[i];
        // Looked up by name, so this part does not depend on the order of the table.
        const CsysAlias* b = csys_find_alias(other, a->name);
        ASSERT_NE(b, nullptr) << a->name;
        EXPECT_STREQ(a->text, b->text) << a->name;
        EXPECT_STREQ(a->minus_text, b->minus_text) << a->name;
        EXPECT_EQ(a->flags, b->flags) << a->name;
    }
    // The backslash has to survive saving and loading. Without it the alias would split at the
    // semicolon and run "echo a" and then a command "b".
    EXPECT_STREQ(csys_find_alias(other, "bs")->text, "echo a\\;b");

    // Bindings: every slot of every map holds the same list.
    for (int m = 0; m < console->keymaps.map_count; ++m) {
        for (int code = 0; code < KEY_SLOT_COUNT; ++code) {
            const KeySlot& a = console->keymaps.maps[m].slots[code];
            const KeySlot& b = fresh->keymaps.maps[m].slots[code];
            ASSERT_EQ(a.bindings.size(), b.bindings.size()) << m << " " << code;
            for (uint64_t i = 0; i < a.bindings.size(); ++i) {
                // Bindings are compared by position, so their order within a slot has to survive
                // as well.
                const KeyBinding* x = &a.bindings[i];
                const KeyBinding* y = &b.bindings[i];
                EXPECT_EQ(x->modifiers, y->modifiers);
                EXPECT_STREQ(x->text, y->text);
            }
        }
    }
    // And the file it would write is the file it read.
    EXPECT_EQ(config_text(fresh.get()), read_file(autosave_path()));
    console_destroy(fresh.get());
}

TEST_F(ConfigTest, ReplacesTheOldFileThroughATemporaryOwnerOnlyFile) {
    write_file(autosave_path(), "old settings\n");
    // Set explicitly so that the starting mode does not depend on the umask. Ending with 0600 then
    // shows that the old file's wider mode was not carried over.
    chmod(autosave_path().c_str(), 0644);
    ASSERT_EQ(console_autosave(console.get()), 0);
    struct stat info;
    ASSERT_EQ(stat(autosave_path().c_str(), &info), 0);
    // The mask removes the file type bits and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file(autosave_path()), config_text(console.get()));
    EXPECT_EQ(list_dir(dir), std::set<std::string>{"autosave.cfg"});  // no temporary left
}

TEST_F(ConfigTest, FailedWritesReportAndLeaveNoTemporary) {
    // A directory that does not exist: nothing can be opened.
    std::string missing = dir + "/missing";
    run("cfgdir \"" + missing + "\"", true);
    EXPECT_EQ(console_autosave(console.get()), 14);
    EXPECT_EQ(take_output(),
              "error: failed to open file for writing: \"" + missing + "/autosave.cfg\": No such file or directory");

    // The final name cannot be replaced (a directory is in the way): the
    // write fails after the data went to the temporary, which is removed.
    run("cfgdir \"" + dir + "\"", true);
    ASSERT_EQ(mkdir(autosave_path().c_str(), 0700), 0);
    // A file inside lets the last check show that the failed save left the directory's content
    // alone.
    write_file(autosave_path() + "/keep", "x");
    EXPECT_GT(console_autosave(console.get()), 0);
    EXPECT_EQ(take_output(), "error: failed to write to file: \"" + autosave_path() + "\": Is a directory");
    EXPECT_EQ(list_dir(dir), std::set<std::string>{"autosave.cfg"});
    EXPECT_EQ(read_file(autosave_path() + "/keep"), "x");
}

// exec adds ".cfg" and looks in cfgdir. An unknown command in the file is reported and the
// following lines still run. Quiet mode drops "fps = 321" but keeps the error and the echo.
TEST_F(ConfigTest, ExecRunsCfgdirFiles) {
    write_file(dir + "/mine.cfg", "fps 321\nbogus\n# comment\necho done\n");
    EXPECT_EQ(run("exec mine"),
              "fps = 321\nerror: unknown command or variable \"bogus\"\ndone");
    EXPECT_EQ(run("exec mine", true), "error: unknown command or variable \"bogus\"\ndone");
    EXPECT_EQ(run("exec"), "error: usage: exec file");
    EXPECT_EQ(run("exec a b"), "error: usage: exec file");
    EXPECT_EQ(run("exec nothere"), "error: " + dir + "/nothere.cfg: no such file");
    std::string out;
    // A file that runs itself stops at the nesting limit instead of recursing forever.
    write_file(dir + "/loop.cfg", "exec loop\n");
    out = run("exec loop");
    EXPECT_NE(out.find("max execution depth reached"), std::string::npos) << out;
}

// A reader set on the interpreter serves exec's files (the fuzz target's
// files in memory); its "not found" is the same message as the disk's.
TEST_F(ConfigTest, ExecReadsThroughTheInterpretersFileReader) {
    // Holds the one file the reader knows and records each path it is asked for, in order.
    struct Served {
        std::string path, text;
        std::vector<std::string> asked;
    } served{dir + "/mem.cfg", "fps 77\nexec gone\n", {}};
    // The lambda captures nothing and reaches its state through the user pointer that is stored
    // beside it in cs->files.
    auto read = [](void* user, const char* path, TextLines* lines) -> ErrorCode {
        Served& s = *static_cast<Served*>(user);
        s.asked.push_back(path);
        // One side is a std::string, so this compares the characters and not the pointers.
        if (path != s.path) return ERR_NOT_FOUND;
        return textlines_parse(lines, s.text.data(), s.text.size());
    };
    cs->files = {read, &served};
    EXPECT_EQ(run("exec mem", true), "error: " + dir + "/gone.cfg: no such file");
    // The reader points at a local of this test, so it is removed before that goes away. The last
    // check depends on this too: mem.cfg exists only in memory, so the disk has no such file.
    cs->files = {};
    EXPECT_EQ(console->cvars.fps, 77);
    // The nested exec went through the same reader, and both names arrived as full paths with the
    // extension added.
    EXPECT_EQ(served.asked, (std::vector<std::string>{dir + "/mem.cfg", dir + "/gone.cfg"}));
    EXPECT_EQ(run("exec mem"), "error: " + dir + "/mem.cfg: no such file");  // the disk again
}

TEST_F(ConfigTest, AutoexecRunsTheStartupConfigWithTheGivenQuietFlag) {
    std::string path = dir + "/start.cfg";
    write_file(path, "fps 77\n");
    // Only the pointer is assigned, so path has to stay alive and unchanged while autoexec is used
    // below.
    console->startup_config = path.c_str();
    EXPECT_EQ(run("autoexec"), "executing config file: \"" + path + "\"");
    EXPECT_EQ(console->cvars.fps, 77);
    // Without an argument autoexec is quiet; 0 turns that off, so the cvar's confirmation follows
    // the header line. The header is printed in both cases.
    EXPECT_EQ(run("autoexec 0"), "executing config file: \"" + path + "\"\nfps = 77");
    std::remove(path.c_str());
    std::string out = run("autoexec");
    EXPECT_NE(out.find("error: failed to execute \"" + path + "\""), std::string::npos) << out;
    EXPECT_EQ(console_autoexec(console.get(), true), 1);
}

// Tries three stops: another startup file, the default file in a special start mode, and the
// default file in the ordinary mode. Only the last may write. The console is created again after
// each stop, and cfgdir is set again before the next one.
TEST_F(ConfigTest, StopWritesOnlyAfterAnOrdinaryStartWithTheDefaultConfig) {
    std::string other = dir + "/other.cfg";
    console->startup_config = other.c_str();
    console_stop(console.get());
    EXPECT_FALSE(list_dir(dir).count("autosave.cfg"));
    ASSERT_EQ(console_create(console.get(), register_test_commands), 0);

    run("cfgdir \"" + dir + "\"", true);
    // Only the start mode stands in the way here, since the startup file is the default one. The
    // mode is global state and is put back right after the stop.
    app.start.start_mode = START_MODE_REC;
    console->startup_config = DEFAULT_STARTUP_CONFIG;
    console_stop(console.get());
    app.start.start_mode = START_MODE_NONE;
    EXPECT_FALSE(list_dir(dir).count("autosave.cfg"));
    ASSERT_EQ(console_create(console.get(), register_test_commands), 0);

    run("cfgdir \"" + dir + "\"", true);
    console->startup_config = DEFAULT_STARTUP_CONFIG;
    console_stop(console.get());
    EXPECT_TRUE(list_dir(dir).count("autosave.cfg"));
    take_output();
    ASSERT_EQ(console_create(console.get(), register_test_commands), 0);  // for TearDown
}

// Runs a whole start and stop inside a scratch root. The working directory belongs to the process,
// so results are collected first and checked only after it is restored; a failed check then cannot
// strand later tests in the scratch directory.
TEST_F(ConfigTest, StartCreatesCfgCopiesDefaultsAndRunsThem) {
    char saved_cwd[4096];
    ASSERT_NE(getcwd(saved_cwd, sizeof saved_cwd), nullptr);
    std::string root = dir + "/root";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/res").c_str(), 0700), 0);
    write_file(root + "/res/autoexec.cfg", "exec autosave\n");
    // The chain under test: autoexec.cfg runs autosave.cfg, which sets fps and moves both the
    // recording and the configuration directories.
    write_file(root + "/res/autosave.cfg", "fps 77\nrecdir replays\ncfgdir conf\n");
    // Temporaries of saves killed in an earlier run, beside files to keep.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string stale = ".rec." + std::to_string(gone) + ".Xy12Zw.tmp";
    ASSERT_EQ(mkdir((root + "/conf").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/replays").c_str(), 0700), 0);
    write_file(root + "/conf/autosave.cfg.Ab12Cd", "torn");
    write_file(root + "/replays/ride" + stale, "torn");
    write_file(root + "/replays/keep.rec", "kept");
    ASSERT_EQ(chdir(root.c_str()), 0);

    // console_start creates the console itself, so the one made by the fixture has to go first.
    console_destroy(console.get());
    // Starts as false so that the last check can show that start-up sets it.
    app.run.window_focused = false;
    ErrorCode result = console_start(console.get(), register_test_commands);
    std::string out = take_output();
    std::set<std::string> made = list_dir(".");
    std::set<std::string> cfg = list_dir("cfg");
    // Listed before console_stop, so the leftover recording must have been removed during
    // start-up.
    std::set<std::string> replays = list_dir("replays");
    std::string copied = read_file("cfg/autosave.cfg");
    // An ordinary start with the default startup configuration: the settings
    // go to cfgdir at shut-down, while the defaults stay in "cfg".
    console_stop(console.get());
    // Listed after the stop, when the new save should be there and the torn temporary gone.
    std::set<std::string> conf = list_dir("conf");
    std::string saved = read_file("conf/autosave.cfg");
    ASSERT_EQ(chdir(saved_cwd), 0);
    ASSERT_EQ(console_create(console.get(), register_test_commands), 0);  // for TearDown

    ASSERT_EQ(result, 0);
    EXPECT_EQ(out, "executing config file: \"cfg/autoexec.cfg\"");
    EXPECT_EQ(made, (std::set<std::string>{"cache", "cfg", "conf", "lev", "lgr", "replays", "res"}));
    EXPECT_EQ(cfg, (std::set<std::string>{"autoexec.cfg", "autosave.cfg"}));
    EXPECT_EQ(copied, "fps 77\nrecdir replays\ncfgdir conf\n");
    EXPECT_TRUE(list_dir(root + "/lev").count("offline"));
    EXPECT_EQ(conf, std::set<std::string>{"autosave.cfg"});
    EXPECT_EQ(replays, std::set<std::string>{"keep.rec"});
    EXPECT_NE(saved.find(pad("fps", 29) + " 77\n"), std::string::npos);
    EXPECT_NE(saved.find(pad("recdir", 29) + " \"replays\"\n"), std::string::npos);
    EXPECT_TRUE(app.run.window_focused);
}

TEST_F(ConfigTest, DefaultKeysHoldBeforeAStartupFileThatRunsNoAutosave) {
    char saved_cwd[4096];
    ASSERT_NE(getcwd(saved_cwd, sizeof saved_cwd), nullptr);
    std::string root = dir + "/keys";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/res").c_str(), 0700), 0);
    write_file(root + "/res/autoexec.cfg", "exec autosave\n");
    // unbindall comes first, so a start that runs this file should end with x as the only throttle
    // key.
    write_file(root + "/res/autosave.cfg", "unbindall\nbind p x \"+throttle\"\n");
    write_file(root + "/mine.cfg", "fps 55\n");
    ASSERT_EQ(chdir(root.c_str()), 0);

    // -a mine.cfg: the file sets a cvar and binds nothing.
    console_destroy(console.get());
    std::string mine = root + "/mine.cfg";
    const char* before = app.start.startup_config;
    // The startup file is read from global state and restored straight after the start, so that
    // the second start below is an ordinary one.
    app.start.startup_config = mine.c_str();
    ErrorCode result = console_start(console.get(), register_test_commands);
    app.start.startup_config = before;
    int scancode = 0, modifiers = 0;
    // The fourth argument selects which match to return: 0 asks for the first key bound to the
    // text, and 1, used below, for a second. The result is kept because the console is destroyed
    // before the checks.
    const bool throttle = keymaps_find_binding(&console->keymaps, 'p', "+throttle", 0, &scancode, &modifiers);
    const int fps = console->cvars.fps;
    console_destroy(console.get());

    // The ordinary start: autosave.cfg's own bindings replace the defaults.
    ErrorCode ordinary = console_start(console.get(), register_test_commands);
    int x_scancode = 0;
    // Uses its own scancode variable so that the search for a second match cannot overwrite the
    // value compared at the end.
    const bool from_file = keymaps_find_binding(&console->keymaps, 'p', "+throttle", 0, &x_scancode, &modifiers);
    const bool second = keymaps_find_binding(&console->keymaps, 'p', "+throttle", 1, &scancode, &modifiers);
    console_destroy(console.get());
    ASSERT_EQ(chdir(saved_cwd), 0);
    ASSERT_EQ(console_create(console.get(), register_test_commands), 0);  // for TearDown
    take_output();

    ASSERT_EQ(result, 0);
    EXPECT_EQ(fps, 55);
    EXPECT_TRUE(throttle) << "no default throttle key after a startup file without bindings";
    ASSERT_EQ(ordinary, 0);
    EXPECT_TRUE(from_file);
    EXPECT_FALSE(second) << "the defaults stayed beside autosave.cfg's bindings";
    int x = 0;
    // Takes the expected scancode from the key parser instead of writing a number into the test.
    ASSERT_TRUE(key_combo_parse("x", &x, &modifiers));
    EXPECT_EQ(x_scancode, x);
}

TEST_F(ConfigTest, CreateSetsUpTheInterpreterAndMaps) {
    EXPECT_EQ(cs->print_style, 0);
    EXPECT_EQ(cs->user, console.get());
    EXPECT_EQ(console_of(cs), console.get());
    EXPECT_EQ(maps->map_count, 5);
    EXPECT_EQ(maps->current->id, 'p');
    for (char id : {'p', 'r', 'f', 'u', 'e'}) EXPECT_TRUE(keymaps_has_map(maps, id)) << id;
    EXPECT_TRUE(console->app_events.empty());
    EXPECT_EQ(console->app_events.raw.element_size, 36u);
    EXPECT_EQ(std::string(console->cvars.cfgdir), dir);
    // The ui-focus flag is left for the first frame to pick the key map.
    EXPECT_FALSE(console->ui_focus);
}

// The test hands over the address of its counter as the online object, so a rising count proves
// both that the hook ran and that it received that pointer.
void count_disconnect(void* online) { ++*static_cast<int*>(online); }

// Ordinary mode comes first: tm_exit does nothing and prints nothing, while exit stops the program
// and disconnects. In a test start mode tm_exit does so too, which brings the count to 2.
TEST_F(ConsoleFixture, ExitClearsRunningAndDisconnectsTmExitOnlyInTestMode) {
    int disconnects = 0;
    console->online = &disconnects;  // what the disconnect hook is handed
    console->hooks.disconnect = count_disconnect;
    app.run.running = true;
    EXPECT_EQ(run("tm_exit"), "");
    EXPECT_TRUE(app.run.running);
    EXPECT_EQ(disconnects, 0);
    EXPECT_FALSE(app.run.exit_requested);
    EXPECT_EQ(run("exit"), "");
    EXPECT_FALSE(app.run.running);
    EXPECT_TRUE(app.run.exit_requested);  // read by start-up after the config
    // app is shared by all tests in the program, so the flag is cleared once it has been checked.
    app.run.exit_requested = false;
    EXPECT_EQ(disconnects, 1);

    app.run.running = true;
    app.start.start_mode = START_MODE_LEV;
    run("tm_exit");
    app.start.start_mode = START_MODE_NONE;
    EXPECT_FALSE(app.run.running);
    EXPECT_EQ(disconnects, 2);
}

}  // namespace
