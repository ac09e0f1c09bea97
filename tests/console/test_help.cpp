// help and find over the real command and cvar tables: every row carries a
// description, help NAME shows a setting's type, range, default and value,
// and find searches names and descriptions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/cmd_game.h"
#include "console/cvar_table.h"
#include "console_fixture.h"

namespace {

// A command body for rows that are registered but never run.
void nothing(Csys*, int, const char* const*) {}

// The window-free commands and the game's table, as the program has them.
ErrorCode register_tables(Csys* cs) {
    TRY(console_register_headless_commands(cs));
    return game_register_commands(cs);
}

// Builds a whole console over the real tables for each test and sends its output to the capture,
// so the expected texts here are those a player would read. Changing a description in the tables
// can therefore break a test.
class HelpTest : public ::testing::Test {
protected:
    std::unique_ptr<Console> console = std::make_unique<Console>();
    // Points into console, so it is valid only from a successful console_create until TearDown.
    Csys* cs = nullptr;

    void SetUp() override {
        // The capture is installed before the console is created so that messages printed during
        // creation land there too. They are cleared at the end, which leaves the first run() of a
        // test with its own output only.
        console_output_set(&console_test::kCapture);
        ASSERT_EQ(console_create(console.get(), register_tables), 0);
        cs = &console->csys;
        console_test::lines().clear();
    }
    void TearDown() override {
        // Destroyed while the capture is still installed; the output is put back only when the
        // console can no longer print.
        console_destroy(console.get());
        console_output_set(nullptr);
    }
    std::string run(const std::string& line, bool quiet = false) {
        csys_execute(cs, line.c_str(), quiet, CSYS_SOURCE_NORMAL);
        return console_test::take_output();
    }
};

TEST_F(HelpTest, EveryCommandAndCvarOfTheTablesHasADescription) {
    for (const CsysCommand* c = cs->commands.begin();
         c != cs->commands.end(); ++c) {
        // The two texts have different rules: help must hold something, while args only has to be
        // non-null, as an empty string says that the command takes no arguments.
        EXPECT_TRUE(c->help && c->help[0] && c->args) << c->name;
    }
    // Walks the rows of the table and not the registered cvars, so a row that never reached the
    // console fails here instead of being passed over.
    for (const CvarRow& row : cvar_table_rows()) {
        const Cvar* cvar = csys_find_cvar(cs, row.name);
        ASSERT_NE(cvar, nullptr) << row.name;
        EXPECT_TRUE(cvar->help && cvar->help[0]) << row.name;
    }
}

TEST_F(HelpTest, ARowWithoutHelpIsRefused) {
    // Each row breaks one rule: quiet1 has an empty description, quiet2 has null arguments. The
    // third is complete and shows that the others weren't refused for something else.
    const CsysCommandRow undocumented[] = {{"quiet1", nothing, 0, "", ""}};
    const CsysCommandRow no_args[] = {{"quiet2", nothing, 0, nullptr, "does nothing"}};
    const CsysCommandRow documented[] = {{"quiet3", nothing, 0, "", "does nothing"}};
    EXPECT_EQ(csys_add_commands(cs, undocumented), ERR_INVALID);
    EXPECT_EQ(csys_add_commands(cs, no_args), ERR_INVALID);
    // A refused row must not stay behind in the command table.
    EXPECT_EQ(csys_find_command(cs, "quiet1"), nullptr);
    EXPECT_EQ(csys_add_commands(cs, documented), 0);
    EXPECT_STREQ(csys_find_command(cs, "quiet3")->help, "does nothing");
}

TEST_F(HelpTest, HelpAloneListsEveryCommandWithItsLine) {
    const std::string out = run("help");
    EXPECT_NE(out.find("Commands (help NAME"), std::string::npos) << out;
    // Names are padded to 16 characters after an indent of two. The plus of a hold command stands
    // in front of the padded name, so its description starts one column further right.
    EXPECT_NE(out.find("  exec            runs the commands of cfg/FILE.cfg\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  find            "), std::string::npos) << out;
    EXPECT_NE(out.find("  +zoomin          zooms in while held\n"), std::string::npos) << out;
}

TEST_F(HelpTest, HelpNameShowsUsageOrTypeRangeDefaultValueAndDescription) {
    // The values are moved away from their defaults so that "default" and "now" can't be mixed up:
    // fps must show 1000 and 60. Quiet runs keep this setup out of the captured output.
    run("fps 60", true);
    run("zoom 2.5", true);
    run("name \"abc\"", true);
    run("pwdhash \"00ff\"", true);
    // The quotes keep the semicolon inside the alias; without them play would be a command of its
    // own on this line.
    run("alias go \"lev foo;play\"", true);
    struct Case {
        const char* line;
        const char* expected;
    };
    // One row for each kind of name: plain and hold commands, every cvar type, a secret, an
    // unsaved cvar and an alias. The hash still prints as stars here, so help is no way around the
    // mask.
    const Case cases[] = {
        {"help exec", "usage: exec file\n  runs the commands of cfg/FILE.cfg"},
        {"help lev", "usage: lev [name [hash]]\n  plays the level lev/NAME.lev (no name: asks for it)"},
        {"help +throttle",
         "usage: +throttle\n  accelerates while held\n  held while its key is down: bind a key to +throttle"},
        {"help fps", "fps: whole number from 0 to 100000; default 1000, now 60\n  frame rate limit; 0 for none"},
        {"help zoom", "zoom: number from 0.010 to 100.000; default 1.000, now 2.500\n  camera zoom"},
        {"help timer", "timer: on/off (1 or 0); default 1, now 1\n  show the run timer"},
        {"help timercol", "timercol: colour RRGGBB(AA) or RGB(A); default FFFFFFFF, now FFFFFFFF\n  timer colour"},
        {"help name", "name: text of up to 19 characters; default \"\", now \"abc\"\n  your player name"},
        {"help pwdhash",
         "pwdhash: text of up to 64 characters; default \"\", now \"********\"\n  stored password hash"},
        {"help freespy", "freespy: on/off (1 or 0); default 0, now 0 (not saved)\n"
                         "  free camera while spying or watching (not saved)"},
        {"help go", "go: alias for \"lev foo;play\""},
        {"help nosuch", "error: help: nothing is named \"nosuch\"; find nosuch searches the descriptions"},
        {"help a b", "error: usage: help [name]"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.expected) << c.line;
}

TEST_F(HelpTest, FindSearchesNamesAndDescriptionsIgnoringCase) {
    run("alias quick \"int 1\"", true);
    struct Case {
        const char* line;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // The names are searched with a blank on both sides, so that only a whole name counts: " bind
    // " isn't found inside "unbind" or "defaultbinds".
    const Case cases[] = {
        // "autosave" is a command's name and part of cfgdir's description.
        {"find AUTOSAVE", {" autosave ", " cfgdir "}, {" bind "}},
        // Descriptions only: no name holds "vertical sync".
        {"find \"vertical sync\"", {" vsync "}, {" fps "}},
        {"find quick", {"alias for \"int 1\""}, {}},
        {"find fps", {" fps ", "(now 1000)"}, {}},
    };
    for (const Case& c : cases) {
        const std::string out = run(c.line);
        // Prints the whole output on failure, since a missing piece says little without the lines
        // around it.
        for (const char* p : c.present) EXPECT_NE(out.find(p), std::string::npos) << c.line << ":\n" << out;
        for (const char* a : c.absent) EXPECT_EQ(out.find(a), std::string::npos) << c.line << ":\n" << out;
    }
    // Finding nothing is reported as an error that names the text, not as an empty list.
    EXPECT_EQ(run("find xyzzy"), "error: find: nothing matches \"xyzzy\"");
    EXPECT_EQ(run("find"), "error: usage: find text");
}

}  // namespace
