// Tab completion of console lines, by table: what a line becomes and which
// candidates it names, over a fixed set of names and argument kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/cmd_game.h"
#include "console/complete.h"
#include "console_fixture.h"

namespace {

using console_test::ConsoleFixture;

// The window-free commands and the game's table, as the program has them.
ErrorCode register_tables(Csys* cs) {
    TRY(console_register_headless_commands(cs));
    return game_register_commands(cs);
}

// The lists are out of order and mix cases on purpose of the table: rec comes before lev here, yet
// the expected candidates run lev, merge, rec and end with Zulu, so sorting without regard to case
// is checked too. Adding a name can change the candidates or the common beginning of several rows
// in kCases.
std::vector<std::string> names_of(int kind) {
    switch (kind) {
        case CSYS_ARG_NAME: return {"zoom", "zoomin", "zoomout", "rec", "recdir", "recloop", "lev", "merge", "throttle", "Zulu"};
        case CSYS_ARG_CVAR: return {"zoom", "recdir", "recloop"};
        case CSYS_ARG_REPLAY:
            return {"my run 1", "my run 2", "mirror", "say \"hi\"", "back\\slash", "Alpha", "alps", "e2erun"};
        case CSYS_ARG_LEVEL: return {"hill", "Hills"};
        // Any other kind has no names, which is why "lev hill 12" stays as typed with no
        // candidates.
        default: return {};
    }
}

// Arguments count from 1, the first word after the command. A command not listed here gets
// CSYS_ARG_NONE for each argument, so "bogus zo" completes to nothing although "zo" begins several
// command names.
int kind_of(const char* command, int index) {
    if (std::strcmp(command, "rec") == 0 && index == 1) return CSYS_ARG_REPLAY;
    if (std::strcmp(command, "merge") == 0 && index <= 2) return CSYS_ARG_REPLAY;
    if (std::strcmp(command, "lev") == 0 && index == 1) return CSYS_ARG_LEVEL;
    if (std::strcmp(command, "toggle") == 0 && index == 1) return CSYS_ARG_CVAR;
    return CSYS_ARG_NONE;
}

// Both callbacks capture nothing and ignore their void* context, so the source needs no console
// and can be returned by value. The names callback appends to the list it is given and does not
// clear it.
CompleteSource fake_source() {
    CompleteSource source;
    source.names = [](void*, int kind, std::vector<std::string>* out) {
        for (const std::string& name : names_of(kind)) out->push_back(name);
    };
    source.arg_kind = [](void*, const char* command, int index) { return kind_of(command, index); };
    return source;
}

// The field after holds the whole line, not just the added part, and its trailing space matters:
// it marks a word completed to a single candidate. The candidates are compared in order.
struct Case {
    const char* what;
    const char* line;
    const char* after;
    std::vector<std::string> candidates;
};

// Names that match in the case typed win; only when there are none is the case ignored. "rec AL"
// matches nothing as typed, so Alpha and alps both count; they share three letters, spelled as in
// the first candidate, giving "Alp". With "lev HIL" the shared part is all of "hill", but two
// candidates remain, so no space follows.
const Case kCases[] = {
    {"a unique command gets a space", "thr", "throttle ", {"throttle"}},
    {"several share a longer beginning", "zo", "zoom", {"zoom", "zoomin", "zoomout"}},
    {"several share no more than typed", "zoom", "zoom", {"zoom", "zoomin", "zoomout"}},
    {"no match leaves the line", "qqq", "qqq", {}},
    {"an empty line lists every name", "", "", {"lev", "merge", "rec", "recdir", "recloop", "throttle", "zoom", "zoomin", "zoomout", "Zulu"}},
    {"a hold sign stays in front", "+thr", "+throttle ", {"throttle"}},
    {"the case as typed wins", "Z", "Zulu ", {"Zulu"}},
    {"no match as typed: the case is ignored", "THR", "throttle ", {"throttle"}},
    {"only the last command of a line", "echo a; zoomo", "echo a; zoomout ", {"zoomout"}},
    {"a replay name", "rec e2", "rec e2erun ", {"e2erun"}},
    {"a name with spaces gets quotes, open while it is not complete", "rec my", "rec \"my run ", {"my run 1", "my run 2"}},
    {"an open quote goes on and closes", "rec \"my run 2", "rec \"my run 2\" ", {"my run 2"}},
    {"the common beginning inside quotes", "rec \"my r", "rec \"my run ", {"my run 1", "my run 2"}},
    {"quotes and backslashes are escaped", "rec sa", "rec \"say \\\"hi\\\"\" ", {"say \"hi\""}},
    {"a backslash in a name", "rec ba", "rec \"back\\\\slash\" ", {"back\\slash"}},
    {"files: no match as typed, the case is ignored", "rec al", "rec alps ", {"alps"}},
    {"files ignoring the case share a beginning", "rec AL", "rec Alp", {"Alpha", "alps"}},
    {"a level name as typed", "lev hil", "lev hill ", {"hill"}},
    {"a level name ignoring the case", "lev HIL", "lev hill", {"hill", "Hills"}},
    {"the second replay of a merge", "merge e2erun Al", "merge e2erun Alpha ", {"Alpha"}},
    {"an argument the command does not name", "lev hill 12", "lev hill 12", {}},
    {"a new word after a space", "toggle ", "toggle ", {"recdir", "recloop", "zoom"}},
    {"a new word: the common beginning", "toggle r", "toggle rec", {"recdir", "recloop"}},
    {"an unknown command's arguments", "bogus zo", "bogus zo", {}},
    {"a quoted semicolon does not start a command", "echo \";\" thr", "echo \";\" thr", {}},
};

// EXPECT lets the remaining rows run after a mismatch, and the row's description names the one
// that failed.
TEST(ConsoleComplete, Table) {
    CompleteSource source = fake_source();
    for (const Case& c : kCases) {
        Completion got = console_complete(c.line, source);
        EXPECT_EQ(got.line, c.after) << c.what;
        EXPECT_EQ(got.candidates, c.candidates) << c.what;
    }
}

// What a completed line runs: the tokeniser reads the quoted name back as
// the file name it was made from.
class ConsoleCompleteTables : public ConsoleFixture {};

TEST_F(ConsoleCompleteTables, CompletedNamesReadBackAsTheName) {
    std::string got;
    // The command's callback captures nothing, so it reaches the result through a static pointer,
    // which is set anew on each run because got is a local.
    static std::string* sink = nullptr;
    sink = &got;
    ASSERT_EQ(csys_add_command(cs, "take",
                               [](Csys*, int argc, const char* const* argv) {
                                   // Two words means the command and one argument. A name split at
                                   // its spaces would give more, leave got empty and fail the
                                   // comparison.
                                   if (argc == 2) *sink = argv[1];
                               },
                               0),
              ERR_OK);
    CompleteSource source = fake_source();
    // kind_of does not know "take", so every argument is made a replay name here.
    source.arg_kind = [](void*, const char*, int) { return int(CSYS_ARG_REPLAY); };
    for (const char* typed : {"take sa", "take ba", "take \"my run 1", "take mir"}) {
        Completion c = console_complete(typed, source);
        // This has to stop the test on failure, since candidates[0] is read below.
        ASSERT_EQ(c.candidates.size(), 1u) << typed;
        // Without clearing, a line that stored nothing could be judged by the name from the round
        // before.
        got.clear();
        run(c.line);
        EXPECT_EQ(got, c.candidates[0]) << typed;
    }
}

TEST(ConsoleCompleteProgram, TheProgramsTablesNameTheirArguments) {
    // The capture is installed before the console is created and removed only after it is
    // destroyed.
    console_output_set(&console_test::kCapture);
    auto console = std::make_unique<Console>();
    ASSERT_EQ(console_create(console.get(), register_tables), 0);
    Csys* cs = &console->csys;
    EXPECT_EQ(csys_arg_kind(cs, "rec", 1), CSYS_ARG_REPLAY);
    EXPECT_EQ(csys_arg_kind(cs, "merge", 2), CSYS_ARG_REPLAY);
    EXPECT_EQ(csys_arg_kind(cs, "merge", 3), CSYS_ARG_NONE);
    EXPECT_EQ(csys_arg_kind(cs, "lev", 1), CSYS_ARG_LEVEL);
    EXPECT_EQ(csys_arg_kind(cs, "lev", 2), CSYS_ARG_NONE);  // the hash
    EXPECT_EQ(csys_arg_kind(cs, "deletelgr", 1), CSYS_ARG_PACK);
    EXPECT_EQ(csys_arg_kind(cs, "exec", 1), CSYS_ARG_CONFIG);
    EXPECT_EQ(csys_arg_kind(cs, "toggle", 1), CSYS_ARG_CVAR);
    EXPECT_EQ(csys_arg_kind(cs, "help", 1), CSYS_ARG_NAME);
    EXPECT_EQ(csys_arg_kind(cs, "reset", 1), CSYS_ARG_NONE);
    EXPECT_EQ(csys_arg_kind(cs, "nosuchthing", 1), CSYS_ARG_NONE);

    // An alias defined at run time must be listed among the names, but neither it nor a command
    // such as lev may appear among the cvars.
    ASSERT_EQ(csys_define_alias(cs, "myalias", "echo x", 0), ERR_OK);
    std::vector<std::string> names, cvars;
    csys_list_names(cs, CSYS_ARG_NAME, &names);
    csys_list_names(cs, CSYS_ARG_CVAR, &cvars);
    auto has = [](const std::vector<std::string>& v, const char* n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    };
    EXPECT_TRUE(has(names, "zoom") && has(names, "lev") && has(names, "myalias"));
    EXPECT_TRUE(has(cvars, "zoom"));
    EXPECT_FALSE(has(cvars, "lev") || has(cvars, "myalias"));
    console_destroy(console.get());
    console_output_set(nullptr);
}

// At width 12, "alpha  beta" takes 11 characters and "gamma  delta" exactly 12, so the limit is
// inclusive. With two lines allowed, the first shows two of five names and the last counts the
// other three; that closing line has 14 characters, so the width does not bind it.
TEST(ConsoleComplete, ListingLines) {
    std::vector<std::string> names = {"alpha", "beta", "gamma", "delta", "epsilon"};
    // Two spaces apart, at most 12 characters a line.
    EXPECT_EQ(completion_lines(names, 12, 10), (std::vector<std::string>{"alpha  beta", "gamma  delta", "epsilon"}));
    // Two lines at most: the second says what is left out.
    EXPECT_EQ(completion_lines(names, 12, 2), (std::vector<std::string>{"alpha  beta", "... and 3 more"}));
    // A name longer than the width has a line of its own.
    EXPECT_EQ(completion_lines({"averyveryverylongname", "b"}, 8, 10),
              (std::vector<std::string>{"averyveryverylongname", "b"}));
}

}  // namespace
