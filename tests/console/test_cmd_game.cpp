// The game's commands against a real game controller: held inputs through
// key bindings, level loading, runs, saving and playing replays, the
// deleting commands, the settings bound to their cvars, and the test-mode
// start of play, all without a window.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../common/temp_dir.h"
#include "base/app_state.h"
#include "base/clock.h"
#include "base/console_out.h"
#include "base/stream.h"
#include "console/cmd_config.h"
#include "console/cmd_game.h"
#include "console/config.h"
#include "console/game_start.h"
#include "console/settings_bind.h"
#include "console_fixture.h"
#include "sim/game.h"
#include "sim/playback.h"

namespace {

using console_test::take_output;
namespace fs = std::filesystem;

// Taken from the source path given at build time, so the tests find their levels from any working
// directory.
const std::string kLevelData = std::string(VURIX_SOURCE_DIR) + "/tests/cli/data/";

// A file that can't be opened gives an empty string, not an error.
std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The internal levels of these tests: every name is served shortflat's bytes.
ErrorCode fixture_resource(Stream* stream, const char*) {
    // Static because the stream is handed a pointer to these bytes and is read after this function
    // has returned.
    static std::string bytes = read_bytes(kLevelData + "shortflat.lev");
    return stream_open_memory(stream, bytes.data(), bytes.size(), bytes.size(), STREAM_READ);
}

// What the dialogs were asked.
struct DialogLog {
    // One line for each hook call, in call order; dialog() joins and empties them.
    std::vector<std::string> lines;
};

// Writes the question and its options on one line, such as "choice Delete replay: old?
// [Yes:deleterec "old" y] [No:-] selected 1". A dash stands for an option without a command, and
// the selected index counts from 0.
void log_choice(void* user, const char* question, const ChoiceOption* options, int count, int selected) {
    std::string line = std::string("choice ") + question;
    for (int i = 0; i < count; ++i) line += std::string(" [") + options[i].label + ":" + (options[i].command ? options[i].command : "-") + "]";
    line += " selected " + std::to_string(selected);
    static_cast<DialogLog*>(user)->lines.push_back(line);
}

// The last word tells whether the prompt limits its characters: "names" when an accepted set was
// passed, "any" when it was null.
void log_text(void* user, const char* prompt, const char* default_text, const char* command_template, int max_length,
              const char* accepted, bool) {
    static_cast<DialogLog*>(user)->lines.push_back(std::string("text ") + prompt + " [" + default_text + "] " +
                                                   command_template + " " + std::to_string(max_length) +
                                                   (accepted ? " names" : " any"));
}

void log_refresh(void* user, int window, int panel) {
    static_cast<DialogLog*>(user)->lines.push_back("refresh " + std::to_string(window) + " " + std::to_string(panel));
}

// A null failure means the pick is on show; otherwise the text is the error the list would
// display.
void log_pick(void* user, int panel, const char* failure) {
    static_cast<DialogLog*>(user)->lines.push_back("pick " + std::to_string(panel) + " " +
                                                   (failure ? std::string("failed: ") + failure : "shown"));
}

// Passed to console_create, which calls it while the console is being built. It reads
// game_settings from the console, so that pointer must be set beforehand. The game's commands go
// in last, and the table order test depends on that.
ErrorCode register_game_console(Csys* cs) {
    TRY(settings_bind(cs, console_of(cs)->game_settings));
    TRY(console_register_headless_commands(cs));
    return game_register_commands(cs);
}

// Holds a console and a game controller working on copied levels in a scratch folder. The
// settings, app state and clock belong to the fixture and outlive a console, so a test can stop
// the console, change app.start and start another one. Commands go in through run() and key(),
// time passes through frames(), and results come back through run(), dialog() and the game's own
// fields.
class GameCommands : public ::testing::Test {
protected:
    std::unique_ptr<Console> console = std::make_unique<Console>();
    Csys* cs = nullptr;
    DialogLog dialogs;
    // Copied once when the fixture is constructed; start_console gives this same copy to both the
    // settings and the console.
    CvarHooks cvar_hooks = *cvar_hooks_pending();
    ScratchDir scratch;
    std::string dir;
    GameSettings settings;
    Game* game = nullptr;
    AppState app;  // the start settings and run flags the console reads and sets
    FrameClock clock;  // whose rate limit `fps` is

    // The levels are copied because some tests delete or damage them. Shortflat goes into the
    // external folder and longflat into the offline one, which lets a test tell which folder was
    // searched.
    void SetUp() override {
        ASSERT_FALSE(scratch.path.empty());
        dir = scratch.path.string();
        fs::create_directories(dir + "/lev/offline");
        fs::create_directories(dir + "/rec");
        fs::copy_file(kLevelData + "shortflat.lev", dir + "/lev/shortflat.lev");
        fs::copy_file(kLevelData + "longflat.lev", dir + "/lev/offline/longflat.lev");
        console_output_set(&console_test::kCapture);
        start_console();
    }

    void TearDown() override {
        // The console stops first, while its output still goes to the capture.
        stop_console();
        settings.level_dirs.open_resource = resource_open;
        console_output_set(nullptr);
    }

    // A console over a fresh game controller, its folders in the scratch
    // directory, in the start mode of app.start.
    void start_console() {
        ASSERT_EQ(game_init(&game, &settings), 0);
        // The test mode is worked out here once, so app.start has to be changed before this
        // function runs.
        game->test_mode = app_test_mode(app.start);
        console->game = game;
        console->game_settings = &settings;
        console->app = &app;
        console->clock = &clock;
        settings_set_cvar_hooks(&cvar_hooks);
        // Hooks start empty on each call, so nothing set for an earlier console remains.
        console->hooks = ConsoleHooks{};
        console->hooks.user = &dialogs;
        console->hooks.ask_choice = log_choice;
        console->hooks.ask_text = log_text;
        console->hooks.post_refresh = log_refresh;
        console->hooks.pick_result = log_pick;
        console->hooks.cvar_hooks = &cvar_hooks;
        ASSERT_EQ(console_create(console.get(), register_game_console), 0);
        cs = &console->csys;
        // The folders are set by command after creation, because a new console puts its settings
        // back to their defaults.
        run("extdir \"" + dir + "/lev\"");
        run("offlinedir \"" + dir + "/lev/offline\"");
        run("recdir \"" + dir + "/rec\"");
        take_output();
    }

    void stop_console() {
        // The console goes before the game it points to, then the game's hooks, then the game.
        // Both pointers are cleared so that start_console begins from nothing.
        console_destroy(console.get());
        game_set_hooks(game, nullptr);
        game_destroy(game);
        game = nullptr;
        console->game = nullptr;
    }

    // The result also holds lines printed since the last take, for instance by a key press, so a
    // test that compares output exactly must collect such lines first.
    std::string run(const std::string& line) {
        csys_execute(cs, line.c_str(), true, CSYS_SOURCE_NORMAL);
        return take_output();
    }
    std::string dialog() {
        std::string joined;
        for (const std::string& line : dialogs.lines) joined += (joined.empty() ? "" : "\n") + line;
        dialogs.lines.clear();
        return joined;
    }
    void key(int scancode, int state) { keymaps_key_event(&console->keymaps, scancode, state); }
    // Frames of 10 ms: five steps each.
    void frames(int count) {
        // Game time moves only by these calls, so a test's timing doesn't depend on how fast the
        // machine is.
        for (int i = 0; i < count; ++i) game_update(game, 0.01f);
    }
    std::string cvar(const char* name) {
        char text[300];
        cvar_format(csys_find_cvar(cs, name), text, sizeof text);
        return text;
    }
    // A short ride on shortflat with the throttle held, ended by a reset:
    // a run there is to save.
    void ride_a_little() {
        ASSERT_EQ(run("lev shortflat"), "");
        run("+throttle");
        // 30 frames of five steps give 150 simulation steps, enough of a run to record.
        frames(30);
        run("-throttle");
        run("reset");
        // The reset is followed by one update, after which the run counts as ended and can be
        // saved.
        frames(1);
    }
    // A finished or failed run on shortflat, saved as name.
    void record_run(const char* name) {
        ride_a_little();
        // A failed ASSERT returns only from the helper it is in, so the failure has to be looked
        // for here before going on.
        if (HasFatalFailure()) return;
        const std::string path = dir + "/rec/" + name + ".rec";
        // Saving over an existing file without y would ask a question instead of writing, so the
        // answer is added when the name is taken.
        const bool replaces = fs::exists(path);
        ASSERT_EQ(run(std::string("saverec ") + name + (replaces ? " y" : "")), "Saved " + path);
        ASSERT_TRUE(fs::exists(path));
    }
};

TEST_F(GameCommands, RegisteredAfterTheConsoleCommandsInTableOrderWithTheirFlags) {
    const char* expected[] = {
        "throttle", "brake",   "turn",    "left",     "right",   "alo",     "lev",     "spylev",  "lev2",
        "spylev2",  "int",     "ghost",   "addghost", "unghost",  "rec",     "rec2",    "merge",   "merge2",  "saverec",
        "reset",    "play",    "pause",   "rewind",   "fast2",   "fast4",   "fast8",   "fast16",  "fast32",
        "fast64",   "fast128", "slow2",   "slow4",    "slow8",   "slow16",  "slow32",  "slow64",  "slow128",
        "beg",      "end",     "spyup",   "spydown",  "spyleft", "spyright", "spyfast", "zoomin", "zoomout",
        "spynone",  "spynext", "spyprev", "deletelev", "deleterec", "deletelgr",
    };
    uint64_t first = 0;
    // Looks for autosave, the last command in front of the game's own. If it were absent, first
    // would equal the table size and the size check below would stop the test before any indexing.
    while (first < cs->commands.size() &&
           std::string(cs->commands[first].name) != "autosave") {
        ++first;
    }
    // The exact total proves that the game's commands follow directly and that nothing is
    // registered after them.
    ASSERT_EQ(cs->commands.size(), first + 1 + std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(cs->commands[first + 1 + i].name, expected[i]);
    }
    struct Flags {
        const char* name;
        uint32_t flags;
    };
    // A sample of each kind: held inputs, commands that belong to the menus, and plain ones with
    // no flags.
    for (Flags row : {Flags{"throttle", CMD_HOLD}, Flags{"alo", CMD_HOLD}, Flags{"fast128", CMD_HOLD},
                      Flags{"zoomout", CMD_HOLD}, Flags{"lev", CMD_UI}, Flags{"int", CMD_UI}, Flags{"rec", CMD_UI},
                      Flags{"merge2", CMD_UI}, Flags{"ghost", 0}, Flags{"saverec", 0}, Flags{"reset", 0},
                      Flags{"spynext", 0}, Flags{"deletelev", CMD_UI}, Flags{"deleterec", CMD_UI},
                      Flags{"deletelgr", CMD_UI}}) {
        EXPECT_EQ(csys_find_command(cs, row.name)->flags, row.flags) << row.name;
    }
}

TEST_F(GameCommands, ThrottleHeldByTwoKeysIsReleasedWithTheLastOne) {
    run("bind p up +throttle");
    run("bind p w +throttle");
    run("bind p space +alo");
    const GameKeys& keys = game->keys;
    key(KEY_UP, KEY_STATE_DOWN);
    EXPECT_TRUE(keys.throttle);
    key(KEY_W, KEY_STATE_DOWN);
    // The first key pressed is released while the second is still down, the order in which a
    // simple on and off flag would let go too early.
    key(KEY_UP, KEY_STATE_UP);
    EXPECT_TRUE(keys.throttle) << "one key still holds it";
    key(KEY_W, KEY_STATE_UP);
    EXPECT_FALSE(keys.throttle);

    // alo holds both volts; a volt key held on its own outlasts it.
    run("+right");
    key(KEY_SPACE, KEY_STATE_DOWN);
    EXPECT_TRUE(keys.left && keys.right);
    key(KEY_SPACE, KEY_STATE_UP);
    EXPECT_FALSE(keys.left);
    EXPECT_TRUE(keys.right);
    run("-right");
    EXPECT_FALSE(keys.right);

    struct Row {
        const char* command;
        const bool* flag;
    };
    // The speed arrays run in powers of two: fast2 is index 0 and fast128, two to the seventh, is
    // index 6. The slow ones follow the same pattern.
    for (Row row : {Row{"brake", &keys.brake}, Row{"turn", &keys.turn}, Row{"pause", &keys.pause},
                    Row{"rewind", &keys.rewind}, Row{"fast2", &keys.fast[0]}, Row{"fast128", &keys.fast[6]},
                    Row{"slow2", &keys.slow[0]}, Row{"slow128", &keys.slow[6]}, Row{"spyup", &keys.cam_up},
                    Row{"spydown", &keys.cam_down}, Row{"spyleft", &keys.cam_left},
                    Row{"spyright", &keys.cam_right}, Row{"spyfast", &keys.cam_fast},
                    Row{"zoomin", &keys.zoom_in}, Row{"zoomout", &keys.zoom_out}}) {
        run(std::string("+") + row.command);
        EXPECT_TRUE(*row.flag) << row.command;
        run(std::string("-") + row.command);
        EXPECT_FALSE(*row.flag) << row.command;
    }
    // A held command needs a sign, because a plain run would never say when to let go.
    EXPECT_EQ(run("throttle"), "error: need +- for command \"throttle\"");
}

TEST_F(GameCommands, LevelCommandsLoadFromTheirSourcesAndReportFailures) {
    EXPECT_EQ(run("lev shortflat"), "");
    const Game& g = *game;
    EXPECT_TRUE(g.level_loaded);
    EXPECT_STREQ(g.level_ref.name, "shortflat");
    EXPECT_EQ(g.mode, GAME_MODE_PLAY);
    EXPECT_TRUE(g.playing);
    EXPECT_EQ(cvar("lastext"), "shortflat");
    EXPECT_EQ(cvar("lastlevsrc"), "0");
    // Kept as a hash that fits shortflat but not longflat. Asking for longflat with it shows that
    // the file was found in the offline folder and then refused.
    uint32_t identity = g.level_ref.identity;

    // The offline folder is searched after the external one.
    EXPECT_EQ(run("lev longflat " + std::to_string(identity)),
              "error: Level hash mismatch for level: \"" + dir + "/lev/offline/longflat.lev\"\n"
              "error: Failed to load level: \"longflat.lev\"");
    EXPECT_STREQ(g.level_ref.name, "shortflat") << "a failed load keeps the level";
    EXPECT_EQ(run("lev longflat"), "");
    EXPECT_EQ(cvar("lastoff"), "longflat");
    // The remembered source numbers are 0 for external, 1 for internal and 2 for offline.
    EXPECT_EQ(cvar("lastlevsrc"), "2");

    EXPECT_EQ(run("lev nosuch"), "error: Failed to load level: \"nosuch.lev\"");
    EXPECT_EQ(run("lev a b c"), "error: usage: lev [name [hash]]");
    EXPECT_EQ(run("spylev a b c"), "error: usage: spylev [name [hash]]");
    // The path would lead to a file that exists, so the failure comes from the name having folder
    // parts.
    EXPECT_EQ(run("lev ../lev/shortflat"), "error: Failed to load level: \"../lev/shortflat.lev\"");
    EXPECT_EQ(run("lev"), "");
    // Without a name the command asks for one; the typed text takes the place of %s in the command
    // that runs next.
    EXPECT_EQ(dialog(), "text Enter level name: [] lev \"%s\" 16 names");

    // lev2 takes the source as given, spylev opens the free camera.
    EXPECT_EQ(run("lev2 shortflat " + std::to_string(identity) + " 0"), "");
    EXPECT_STREQ(g.level_ref.name, "shortflat");
    // Longflat is only in the offline folder, and source 0 looks in the external one without going
    // on to the next. The hash 0 asks for no check, as the successful spylev2 below shows.
    EXPECT_EQ(run("lev2 longflat 0 0"), "error: Failed to load level: \"longflat.lev\"");
    EXPECT_EQ(run("lev2 longflat 0 7"), "") << "other sources do nothing";
    // With the source left out, nothing is printed and the level stays as it was.
    EXPECT_EQ(run("lev2 longflat 0"), "");
    EXPECT_STREQ(g.level_ref.name, "shortflat");
    EXPECT_EQ(run("spylev2 longflat 0 2"), "");
    EXPECT_EQ(g.mode, GAME_MODE_FREE_CAMERA);
    EXPECT_EQ(cvar("freespy"), "1");
    EXPECT_EQ(run("spylev shortflat"), "");
    EXPECT_EQ(g.mode, GAME_MODE_FREE_CAMERA);
    EXPECT_EQ(run("lev shortflat"), "");
    EXPECT_EQ(g.mode, GAME_MODE_PLAY);
    // The cvar follows the mode, although no command here set it directly.
    EXPECT_EQ(cvar("freespy"), "0");
}

// A level picked from a list that cannot be loaded says so where the player
// looks: the failure is also shown as an error notification, and so is a
// damaged replay.
TEST_F(GameCommands, LevelsAndReplaysThatFailToLoadAreShownAsNotifications) {
    std::ofstream(dir + "/lev/broken.lev") << "not a level";
    std::ofstream(dir + "/rec/broken.rec") << "not a replay";
    // Static because the lambdas below become plain function pointers and can't capture a local.
    static std::vector<std::string> notified;
    // A static list survives the test, so a repeated run in the same process would otherwise start
    // with old lines.
    notified.clear();
    static const ConsoleOutput kNotified = {
        nullptr, [](void*, const char* text, bool notify) { if (notify) notified.push_back(text); },
        [](void*, const char* text, bool notify) { if (notify) notified.push_back(std::string("error: ") + text); }};
    // Replaces the usual capture with one that keeps only lines marked as notifications, and the
    // capture is put back before the comparison.
    console_output_set(&kNotified);
    run("lev2 broken 0 0");
    run("lev nosuch");
    run("rec2 broken");
    console_output_set(&console_test::kCapture);
    // One notification for each failure. The damaged level also prints a line about reading the
    // file, but only the general line is marked; the replay's single line carries its reason.
    EXPECT_EQ(notified, (std::vector<std::string>{"error: Failed to load level: \"broken.lev\"",
                                                  "error: Failed to load level: \"nosuch.lev\"",
                                                  "error: Failed to read replay: \"" + dir +
                                                      "/rec/broken.rec\": not a replay file (no \"VRR\" at its start)"}));
}

// The list a pick came from hears how it went: on show (the list closes),
// or the first error line of the failure (the list stays open with it).
TEST_F(GameCommands, PicksFromAListTellTheListHowTheyWent) {
    std::ofstream(dir + "/lev/broken.lev") << "not a level";
    std::ofstream(dir + "/rec/broken.rec") << "not a replay";
    record_run("good");
    // Drops the list refresh logged by saving the replay, so the first case starts with an empty
    // log.
    dialog();
    // Panel 8 lists external levels, 9 offline levels and 11 replays. The order matters: the last
    // case leaves a merge on show, which the final check relies on.
    const struct {
        std::string command, told;
    } cases[] = {
        {"lev2 shortflat 0 0", "pick 8 shown"},
        {"lev2 broken 0 0", "pick 8 failed: Failed to read level: \"" + dir + "/lev/broken.lev\": not a level file"},
        {"lev2 nosuch 0 2", "pick 9 failed: Failed to load level: \"nosuch.lev\""},
        {"spylev2 longflat 0 2", "pick 9 shown"},
        {"rec2 good", "pick 11 shown"},
        {"rec2 broken",
         "pick 11 failed: Failed to read replay: \"" + dir + "/rec/broken.rec\": not a replay file (no \"VRR\" at its start)"},
        {"merge2 good broken",
         "pick 11 failed: Failed to read replay: \"" + dir + "/rec/broken.rec\": not a replay file (no \"VRR\" at its start)"},
        {"merge2 good good", "pick 11 shown"},
    };
    for (const auto& c : cases) {
        run(c.command);
        EXPECT_EQ(dialog(), c.told) << c.command;
    }
    // The console's own commands tell no list.
    run("lev broken");
    // These are the same broken files as in the table, so the silence comes from the command used
    // and not from the kind of failure.
    run("rec broken");
    EXPECT_EQ(dialog(), "");
    // A failed pick keeps what was on show.
    EXPECT_EQ(game->mode, GAME_MODE_MERGE);
}

// A name with letters beyond ASCII ("my run ünï", typed in the program's
// code page) is saved under its UTF-8 name and played by the same name.
TEST_F(GameCommands, ReplayNamesWithAccentsAreUtf8FilesOnDisk) {
    ASSERT_NO_FATAL_FAILURE(ride_a_little());
    // In the code page \xFC is one byte for the letter that UTF-8 writes as \xC3\xBC. The message
    // and the stored replay name keep the one-byte form; only the name on disk is converted.
    EXPECT_EQ(run("saverec \"my run \xFCn\xEF\""), "Saved " + dir + "/rec/my run \xFCn\xEF.rec");
    EXPECT_TRUE(fs::exists(fs::path(dir + "/rec/my run \xC3\xBCn\xC3\xAF.rec")));
    EXPECT_EQ(run("rec \"my run \xFCn\xEF\""), "");
    EXPECT_EQ(game->mode, GAME_MODE_REPLAY);
    EXPECT_STREQ(game->replay_name_a, "my run \xFCn\xEF");
}

TEST_F(GameCommands, InternalLevelsByNumber) {
    // Serves internal levels from a test file, so the test needs no level resources of the
    // program.
    game->settings->level_dirs.open_resource = fixture_resource;
    // Internal numbers run from 1 to 55; 56 and 0 are the first values outside each end.
    EXPECT_EQ(run("int 56"), "error: invalid internal number: 56");
    EXPECT_EQ(run("int 0"), "error: invalid internal number: 0");
    EXPECT_EQ(run("int"), "error: usage: int number");
    EXPECT_EQ(run("int 7"), "");
    // The number is padded to three digits, so 7 becomes QWQUU007.
    EXPECT_STREQ(game->level_ref.name, "QWQUU007");
    EXPECT_EQ(game->level_source, LEVEL_SOURCE_INTERNAL);
    EXPECT_EQ(cvar("lastint"), "QWQUU007");
    EXPECT_EQ(cvar("lastlevsrc"), "1");
    // With no resource opener the level can't be opened, which gives the detailed error first and
    // the general one after it.
    game->settings->level_dirs.open_resource = nullptr;
    EXPECT_EQ(run("int 1"),
              "error: Failed to open file: \"QWQUU001.lev\"\nerror: Failed to load level: \"QWQUU001.lev\"");
}

TEST_F(GameCommands, RunsAreSavedReplayedGhostedAndMerged) {
    ASSERT_EQ(run("lev shortflat"), "");
    run("+throttle");
    frames(30);
    // The throttle is still held and the run is going on, so there is no finished recording to
    // save.
    EXPECT_EQ(run("saverec early"), "error: Run must end before replay can be saved");
    EXPECT_FALSE(fs::exists(dir + "/rec/early.rec"));
    run("-throttle");
    run("reset");
    frames(1);
    EXPECT_FALSE(game->playing);
    // Clears whatever the steps so far have logged, so that the refresh checked below can only
    // come from the save.
    dialog();
    EXPECT_EQ(run("saverec first"), "Saved " + dir + "/rec/first.rec");
    EXPECT_TRUE(fs::exists(dir + "/rec/first.rec"));
    EXPECT_EQ(dialog(), "refresh 2 11");
    // The prompt takes exactly what saving accepts: 31 characters.
    EXPECT_EQ(run("saverec"), "");
    const std::string prompt = dialog();
    // Only the start of the suggested name is compared, as the rest is not fixed by this test.
    EXPECT_EQ(prompt.rfind("text Enter replay name: [shortflat_", 0), 0u) << prompt;
    EXPECT_NE(prompt.find("saverec \"%s\" 31 names"), std::string::npos) << prompt;
    EXPECT_EQ(run("saverec ../first"), "error: invalid replay name: \"../first\"");
    EXPECT_EQ(run("saverec a b c"), "error: usage: saverec [name [y]]");
    EXPECT_EQ(run("saverec \"my first run\""), "Saved " + dir + "/rec/my first run.rec");
    // 31 characters, the longest name accepted; the next one has 32 and is refused whole, not
    // shortened.
    EXPECT_EQ(run("saverec 0123456789012345678901234567890"),
              "Saved " + dir + "/rec/0123456789012345678901234567890.rec");
    EXPECT_EQ(run("saverec 01234567890123456789012345678901"),
              "error: invalid replay name: \"01234567890123456789012345678901\"");
    dialog();

    // An existing name: the question first, starting on No; the file stays
    // until Yes runs the command with y.
    fs::resize_file(dir + "/rec/first.rec", 3);
    // The file was just cut to 3 bytes, which serves as a marker: if it still has that size,
    // nothing has written to it.
    EXPECT_EQ(run("saverec first"), "");
    EXPECT_EQ(dialog(), "choice Replace " + dir + "/rec/first.rec? [Yes:saverec \"first\" y] [No:-] selected 1");
    EXPECT_EQ(fs::file_size(dir + "/rec/first.rec"), 3u);
    // An explicit n is taken as the answer and neither saves nor asks again.
    EXPECT_EQ(run("saverec first n"), "");
    EXPECT_EQ(fs::file_size(dir + "/rec/first.rec"), 3u);
    EXPECT_EQ(run("saverec first y"), "Saved " + dir + "/rec/first.rec");
    EXPECT_GT(fs::file_size(dir + "/rec/first.rec"), 3u);
    EXPECT_EQ(dialog(), "refresh 2 11");

    // The saved replay on show, then rec2 from the list, which a new run forgets.
    EXPECT_EQ(run("rec first"), "");
    EXPECT_EQ(game->mode, GAME_MODE_REPLAY);
    EXPECT_STREQ(game->replay_name_a, "first");
    // rec and rec2 show the same replay; they differ in whether the game remembers that it came
    // from a list.
    EXPECT_FALSE(game->replay_from_list);
    EXPECT_EQ(run("rec2 first"), "");
    EXPECT_TRUE(game->replay_from_list);
    EXPECT_EQ(run("rec nosuch").find("error: "), 0u);
    EXPECT_EQ(game->mode, GAME_MODE_REPLAY) << "a failed load keeps the replay";
    EXPECT_EQ(run("rec a b"), "error: usage: rec [name]");

    // Replay speed keys and positions.
    frames(10);
    int64_t before = replay_frame(game_viewed_replay(game));
    run("+fast8");
    frames(1);
    // One 10 ms frame is five steps, and at eight times the speed that is 40 replay frames. The
    // tolerance of one allows for rounding.
    EXPECT_NEAR(double(replay_frame(game_viewed_replay(game))), double(before + 40), 1.0);
    run("-fast8");
    // Jumps to the end first, so that beg has the whole replay to go back over.
    run("end");
    run("beg");
    EXPECT_EQ(replay_frame(game_viewed_replay(game)), 0);

    // Merged with itself: spynext follows the other replay, spynone returns.
    EXPECT_EQ(run("merge first first"), "");
    EXPECT_EQ(game->mode, GAME_MODE_MERGE);
    run("spynext");
    EXPECT_EQ(game->merge_view, 1);
    run("spynone");
    EXPECT_EQ(game->merge_view, 0);
    EXPECT_EQ(run("merge"), "error: usage: merge [rec a [rec b]]");

    // reset and play drive again; ghost races the saved run; unghost drops it.
    run("reset;play");
    // Both commands came in one line, separated by a semicolon, and this update lets the game act
    // on them.
    frames(1);
    EXPECT_EQ(game->mode, GAME_MODE_PLAY);
    EXPECT_FALSE(game->replay_from_list) << "cleared by the new run";
    EXPECT_EQ(run("ghost first"), "");
    EXPECT_EQ(game->mode, GAME_MODE_GHOST);
    EXPECT_TRUE(game->playing);
    // Removing the ghost goes back to ordinary play without another level command.
    run("unghost");
    EXPECT_EQ(game->mode, GAME_MODE_PLAY);
    EXPECT_EQ(run("ghost a b"), "error: usage: ghost [rec name]");
    // addghost says how many ride (what the replay list's ghost key runs).
    EXPECT_EQ(run("addghost first"), "Ghost added: first (1 of 8)");
    EXPECT_EQ(run("addghost first"), "Ghost added: first (2 of 8)");
    // The count in the message includes the main ghost, while extra_count leaves it out: two
    // ghosts give one extra. The same replay may ride more than once.
    EXPECT_EQ(game->extra_count, 1);
    EXPECT_EQ(run("addghost"), "error: usage: addghost <rec name>");
}

TEST_F(GameCommands, DeletingAsksFirstAndRemovesOnlyInsideItsFolder) {
    EXPECT_EQ(run("deletelev shortflat 0"), "");
    // Index 1 is No, so confirming at once deletes nothing. The Yes command is the same line with
    // y added, which skips the question.
    EXPECT_EQ(dialog(), "choice Delete level: shortflat? [Yes:deletelev \"shortflat\" 0 y] [No:-] selected 1");
    EXPECT_TRUE(fs::exists(dir + "/lev/shortflat.lev"));
    run("deletelev shortflat 0 n");
    EXPECT_TRUE(fs::exists(dir + "/lev/shortflat.lev"));
    // Source 1 is internal levels, which have no file to delete; the next line tries to leave the
    // folder by a path. Both carry y, so the missing confirmation is not what stops them.
    run("deletelev shortflat 1 y");
    run("deletelev ../lev/shortflat 0 y");
    EXPECT_EQ(dialog(), "") << "internal levels and paths do nothing";
    EXPECT_TRUE(fs::exists(dir + "/lev/shortflat.lev"));
    run("deletelev shortflat 0 y");
    EXPECT_FALSE(fs::exists(dir + "/lev/shortflat.lev"));
    run("deletelev longflat 2 y");
    EXPECT_FALSE(fs::exists(dir + "/lev/offline/longflat.lev"));
    // Each deletion refreshes the list of its own folder, 8 for external and 9 for offline; the
    // refused ones added nothing.
    EXPECT_EQ(dialog(), "refresh 2 8\nrefresh 2 9");

    // Any content will do, because deleting goes by name and doesn't read the replay.
    std::ofstream(dir + "/rec/old.rec") << "x";
    EXPECT_EQ(run("deleterec old"), "");
    EXPECT_EQ(dialog(), "choice Delete replay: old? [Yes:deleterec \"old\" y] [No:-] selected 1");
    // A replay name with a path is reported as an error, whereas the level and LGR commands ignore
    // one silently.
    EXPECT_EQ(run("deleterec ../rec/old y"), "error: invalid replay name: \"../rec/old\"");
    EXPECT_TRUE(fs::exists(dir + "/rec/old.rec"));
    run("deleterec old y");
    EXPECT_FALSE(fs::exists(dir + "/rec/old.rec"));
    EXPECT_EQ(dialog(), "refresh 2 11");

    // Points the LGR folder at the replay folder, so the file created below is inside the folder
    // the command works on.
    run("lgrdir \"" + dir + "/rec\"");
    std::ofstream(dir + "/rec/Pack.lgr") << "x";
    EXPECT_EQ(run("deletelgr Pack"), "");
    EXPECT_EQ(dialog(), "choice Delete LGR: Pack? [Yes:deletelgr \"Pack\" y] [No:-] selected 1");
    run("deletelgr ../rec/Pack y");
    run("deletelgr \"\" y");
    run("deletelgr Pack no");
    EXPECT_EQ(dialog(), "") << "paths, the built-in pack and other answers do nothing";
    EXPECT_TRUE(fs::exists(dir + "/rec/Pack.lgr"));
    run("deletelgr Pack y");
    EXPECT_FALSE(fs::exists(dir + "/rec/Pack.lgr"));
    EXPECT_EQ(dialog(), "refresh 2 12");
}

TEST_F(GameCommands, BoundSettingsAreTheModulesOwnVariables) {
    // Without this the rows below could pass or fail on a different record from the one the game
    // uses.
    ASSERT_EQ(game->settings, &settings);  // the game reads the fixture's record
    struct Row {
        const char* line;
        bool (*check)(const GameSettings&);
    };
    // Pairs a console line with a check on the C++ field. The lambdas capture nothing, so they fit
    // the plain function pointer and receive the settings as an argument.
    const Row rows[] = {
        {"zoom 2.5", [](const GameSettings& s) { return s.zoom == 2.5f; }},
        {"noescrestart 1", [](const GameSettings& s) { return s.noescrestart == 1; }},
        {"turndebnc 7", [](const GameSettings& s) { return s.turndebnc == 7; }},
        {"recloop 0", [](const GameSettings& s) { return s.recloop == 0; }},
        {"spymulslow 2", [](const GameSettings& s) { return s.spymulslow == 2.0f; }},
        {"spymulfast 9", [](const GameSettings& s) { return s.spymulfast == 9.0f; }},
        {"timerms 1", [](const GameSettings& s) { return s.timerms == 1; }},
        {"recfmt \"%n-%l\"", [](const GameSettings& s) { return std::string(s.recfmt) == "%n-%l"; }},
        {"lastext abc", [](const GameSettings& s) { return std::string(s.lastext) == "abc"; }},
        {"lastoff def", [](const GameSettings& s) { return std::string(s.lastoff) == "def"; }},
        {"lastint QWQUU009", [](const GameSettings& s) { return std::string(s.lastint) == "QWQUU009"; }},
        {"lastlevsrc 2", [](const GameSettings& s) { return s.lastlevsrc == 2; }},
        {"extdir other", [](const GameSettings& s) { return std::string(s.level_dirs.extdir) == "other"; }},
        {"offlinedir off2", [](const GameSettings& s) { return std::string(s.level_dirs.offlinedir) == "off2"; }},
        {"recdir recs", [](const GameSettings& s) { return std::string(s.recdir) == "recs"; }},
    };
    for (const Row& row : rows) {
        run(row.line);
        EXPECT_TRUE(row.check(settings)) << row.line;
    }
    run("fps 250");
    // The frame rate is kept in the clock and bgchill in the app state, so these are checked apart
    // from the table.
    EXPECT_EQ(clock.fps, 250);
    run("bgchill 0");
    EXPECT_EQ(app.bgchill, 0);
    run("toggle bgchill");
    EXPECT_EQ(app.bgchill, 1);
    run("inc fps 5");
    // inc adds to the current value, 250 + 5, and doesn't start again from the default.
    EXPECT_EQ(clock.fps, 255);
    run("default zoom");
    EXPECT_EQ(settings.zoom, 1.0f);

    // The other way: what the game writes is what the cvar shows and saves.
    run("extdir \"" + dir + "/lev\"");
    // Loads because extdir was just pointed back to the scratch folder; the table had set it to
    // "other".
    run("lev shortflat");
    run("+zoomin");
    // One update of 0.1 seconds with the key held takes zoom from 1.0 to 1.15, and the cvar shows
    // it with three decimals.
    game_update(game, 0.1f);
    run("-zoomin");
    EXPECT_FLOAT_EQ(settings.zoom, 1.15f);
    EXPECT_EQ(cvar("zoom"), "1.150");
    EXPECT_EQ(cvar("lastext"), "shortflat");
    EXPECT_EQ(cvar("lastlevsrc"), "0");

    // freespy switches the free camera, and follows the mode the game sets.
    run("freespy 1");
    EXPECT_EQ(game->mode, GAME_MODE_FREE_CAMERA);
    // Turning the camera off returns to a driven run, not just to the play mode with nothing
    // moving.
    run("freespy 0");
    EXPECT_EQ(game->mode, GAME_MODE_PLAY);
    EXPECT_TRUE(game->playing);
    run("toggle freespy");
    EXPECT_EQ(game->mode, GAME_MODE_FREE_CAMERA);
    run("lev shortflat");
    EXPECT_EQ(cvar("freespy"), "0");

    // A new console starts them at their defaults again.
    stop_console();
    // The settings record is the same object as before, so the defaults checked below were written
    // by creating the console.
    start_console();
    EXPECT_EQ(settings.zoom, 1.0f);
    EXPECT_EQ(clock.fps, CLOCK_FPS_DEFAULT);
    EXPECT_STREQ(settings.lastext, "");
}

TEST_F(GameCommands, PlayRestartsOnlyWhenAllowedAndResetQuitsAnIdleTestMode) {
    run("lev shortflat");
    run("+throttle");
    frames(10);
    // Ten frames into the run, this frame number tells continuing apart from starting over.
    int64_t frame = game->live.frame;
    run("play");
    frames(1);
    EXPECT_GT(game->live.frame, frame) << "a run in progress goes on";
    run("noescrestart 1");
    run("play");
    frames(1);
    // One frame holds five steps, so a restarted run can't be beyond step 5, while the old one was
    // far past it.
    EXPECT_LE(game->live.frame, 5) << "restarted";
    run("-throttle");

    // Set first so that a quit would be visible as the flag going false.
    app.run.running = true;
    run("reset");
    EXPECT_TRUE(app.run.running) << "outside test mode reset never quits";
}

TEST_F(GameCommands, TestModeStartsTheCommandLineFileAndIgnoresMenuCommands) {
    // The replay is made in an ordinary start, because saverec and lev are needed to produce it.
    record_run("drive");
    std::string replay = dir + "/rec/drive.rec";
    std::string level = dir + "/lev/shortflat.lev";
    // The mode is read when a console starts, so the running one has to go before app.start is
    // changed.
    stop_console();

    // rec mode: the replay plays on its level (found in extdir), and ends.
    app.start.start_mode = START_MODE_REC;
    // Keeps a pointer into the string, which therefore has to live as long as the start settings
    // are used.
    app.start.start_path = replay.c_str();
    start_console();
    EXPECT_EQ(cs->disabled_mask, 3);
    ASSERT_EQ(game_start_play(game, app.start), 0);
    EXPECT_EQ(game->mode, GAME_MODE_REPLAY);
    EXPECT_STREQ(game->replay_name_a, "drive");
    // In test mode the menu commands print nothing and change nothing. The unchanged mode and the
    // two files still on disk show this, even for deletions already confirmed with y.
    EXPECT_EQ(run("lev shortflat"), "");
    EXPECT_EQ(run("rec drive"), "");
    EXPECT_EQ(run("deleterec drive y;deletelgr drive y;deletelev shortflat 0 y"), "");
    EXPECT_TRUE(fs::exists(replay));
    EXPECT_TRUE(fs::exists(level));
    EXPECT_EQ(game->mode, GAME_MODE_REPLAY);
    // The limit of 1000 frames, 10 seconds of game time, makes a replay that never ends fail the
    // check below instead of hanging the test.
    for (int i = 0; i < 1000 && !game_replay_finished(game); ++i) frames(1);
    EXPECT_TRUE(game_replay_finished(game));
    // Escape while nothing is driven quits.
    app.run.running = true;
    run("reset");
    EXPECT_FALSE(app.run.running);
    stop_console();

    // A replay whose level is nowhere: the start fails with the level named.
    fs::remove(level);
    // The start path still names the replay; only its level has been removed from the folder.
    start_console();
    EXPECT_GT(game_start_play(game, app.start), 0);
    EXPECT_EQ(take_output(), "error: Failed to load level: \"shortflat.lev\"");
    stop_console();

    // lev mode: the file by its path, playing at once.
    fs::copy_file(kLevelData + "shortflat.lev", level);
    // The level file was copied back just above, since the previous part deleted it.
    app.start.start_mode = START_MODE_LEV;
    app.start.start_path = level.c_str();
    start_console();
    ASSERT_EQ(game_start_play(game, app.start), 0);
    EXPECT_TRUE(game->playing);
    EXPECT_STREQ(game->level_ref.name, "shortflat");
    EXPECT_EQ(cvar("lastext"), "") << "a command-line level is not remembered";
    run("+throttle");
    // Puts a run in progress, the case in which reset must not quit even in test mode.
    frames(5);
    app.run.running = true;
    run("reset");
    EXPECT_TRUE(app.run.running) << "reset during a run restarts it";
    run("-throttle");
    stop_console();

    std::string missing = dir + "/nosuch.lev";
    app.start.start_path = missing.c_str();
    start_console();
    EXPECT_GT(game_start_play(game, app.start), 0);
    // Nothing else is loaded in place of the missing file, so the fresh game stays without a
    // level.
    EXPECT_FALSE(game->level_loaded);
}

TEST_F(GameCommands, OrdinaryStartRestoresTheLastLevel) {
    run("lastext shortflat");
    // Together with lastext this is the state an earlier session would have left behind.
    run("lastlevsrc 0");
    ASSERT_EQ(game_start_play(game, app.start), 0);
    EXPECT_STREQ(game->level_ref.name, "shortflat");
    EXPECT_TRUE(game->playing);
    EXPECT_EQ(game->level_source, LEVEL_SOURCE_EXTERNAL);

    // Already loaded: left alone. A lost level is reported, and play goes on.
    run("lastext nosuch");
    EXPECT_EQ(game_start_play(game, app.start), 0);
    // The level from the first start is still there, so the unknown name in lastext is not even
    // tried.
    EXPECT_STREQ(game->level_ref.name, "shortflat");
    stop_console();
    start_console();
    run("lastext nosuch");
    run("lastlevsrc 0");
    // Succeeds although the level can't be found; unlike a file named on the command line, a lost
    // last level doesn't stop the start.
    EXPECT_EQ(game_start_play(game, app.start), 0);
    EXPECT_EQ(take_output(), "error: Failed to load level: \"nosuch.lev\"");
}

}  // namespace
