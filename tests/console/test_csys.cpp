// The interpreter: line syntax, limits, dispatch by source, hold commands and
// aliases, the alias commands and the nesting limit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cmd_core.h"
#include "console/csys.h"
#include "console/cvar.h"
#include "csys_fixture.h"

namespace {

using csys_test::take_output;

// Handlers are plain function pointers and cannot capture a test's locals, so the count lives
// here. SetUp zeroes it, and a test that measures twice has to reset it in between.
int g_count = 0;

// Puts each argument in brackets so that empty arguments and inner blanks can be told apart,
// starting at 1 to skip the command name. The text is passed through "%s", so percent signs in it
// are printed and not taken as a format.
void cmd_args(Csys* cs, int argc, const char* const* argv) {
    std::string out;
    for (int i = 1; i < argc; i++) out += "[" + std::string(argv[i]) + "]";
    cs->print("%s", out.c_str());
}

// Prints "<name> down" or "<name> up" from the pressed state.
void cmd_hold(Csys* cs, int, const char* const* argv) {
    // The handler may be invoked under a signed name, so one leading sign is skipped: "+left" and
    // "-left" both report as left, and the direction comes from cs->pressed.
    const char* name = argv[0];
    if (name[0] == '+' || name[0] == '-') name++;
    cs->print("%s %s", name, cs->pressed ? "down" : "up");
}

// Printing argv[0] shows both that the command was dispatched and under which name.
void cmd_named(Csys* cs, int, const char* const* argv) { cs->print("%s", argv[0]); }
void cmd_count(Csys*, int, const char* const*) { g_count++; }

// Registers a small set of commands covering each flag the tests need, plus one cvar of each type.
// The cvars are bound to the members below, so a test can read a value or change it behind the
// interpreter's back.
class Interpreter : public csys_test::CsysFixture {
protected:
    int fps = 0;
    float zoom = 0;
    int timer = 0;
    // 19 characters, the maximum length registered for this cvar, plus the terminator.
    char name[20] = {};

    void SetUp() override {
        CsysFixture::SetUp();
        g_count = 0;
        ASSERT_EQ(csys_add_command(&cs, "echo", cmd_echo, 0), 0);
        ASSERT_EQ(csys_add_command(&cs, "args", cmd_args, 0), 0);
        ASSERT_EQ(csys_add_command(&cs, "count", cmd_count, 0), 0);
        for (const char* hold : {"left", "right", "rewind", "fast8", "throttle"})
            ASSERT_EQ(csys_add_command(&cs, hold, cmd_hold, CMD_HOLD), 0);
        ASSERT_EQ(csys_add_command(&cs, "spynext", cmd_named, 0), 0);
        ASSERT_EQ(csys_add_command(&cs, "selectdn", cmd_named, CMD_REPEAT), 0);
        ASSERT_EQ(csys_add_command(&cs, "lev", cmd_named, CMD_UI), 0);
        ASSERT_EQ(csys_add_command(&cs, "connect", cmd_named, CMD_ONLINE), 0);
        // The bounds given at registration are the ones quoted in range errors: 0 and 100000 here,
        // and 0.01 for zoom, which is printed with three decimals as 0.010.
        ASSERT_EQ(csys_add_cvar_int(&cs, "fps", &fps, 1000, 0, 100000, CVAR_SAVED, nullptr), 0);
        ASSERT_EQ(csys_add_cvar_float(&cs, "zoom", &zoom, 1.0f, 0.01f, 100.0f, CVAR_SAVED, nullptr), 0);
        ASSERT_EQ(csys_add_cvar_bool(&cs, "timer", &timer, 1, CVAR_SAVED, nullptr), 0);
        ASSERT_EQ(csys_add_cvar_string(&cs, "name", name, "", 0, 19, CVAR_SAVED, nullptr), 0);
    }
};

// The source tells how a line was triggered: 1 is a key press or typed input, 0 a key release, 2 a
// re-selection after a modifier change, and 3 a key repeat.
struct LineCase {
    const char* line;
    int source;
    const char* output;
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

TEST_F(Interpreter, LineSyntaxAndMessages) {
    // Read the rows after C++ unescaping: the console sees args "a\"b" a\"b and yields [a"b][a"b].
    // Unknown names and plain commands are silent for sources 0, 2 and 3, so a bad binding is
    // reported once on the press and not again on release or repeat.
    const LineCase cases[] = {
        // Splitting at ';' outside quotes; escapes.
        {"echo a;echo b", 1, "a\nb"},
        {"echo \"a;b\"", 1, "a;b"},
        {"echo a\\;b", 1, "a;b"},
        {"echo a;;echo b;", 1, "a\nb"},
        {"  ;\t; ", 1, ""},
        {"", 1, ""},
        // Comments only at the first character.
        {"# echo x", 1, ""},
        {"#", 1, ""},
        {"args x # y", 1, "[x][#][y]"},
        {" # x", 1, "error: invalid name \"#\""},
        // Tokens.
        {"args a\tb   c", 1, "[a][b][c]"},
        {"args \"a b\" \"\" \"c\td\"", 1, "[a b][][c\td]"},
        {"args \"a\\\"b\" a\\\"b", 1, "[a\"b][a\"b]"},
        {"args a\\ b", 1, "[a b]"},
        {"args abc\\", 1, "[abc]"},
        {"args \\\\x", 1, "[\\x]"},
        {"args %s%n", 1, "[%s%n]"},
        {"echo %s%n%d", 1, "%s%n%d"},
        // Parse failures; later commands still run.
        {"args \"a b\"c;echo next", 1, "error: failed to parse command\nnext"},
        {"args a\"b\"", 1, "error: failed to parse command"},
        {"args a\x01", 1, "error: failed to parse command"},
        {"args \"a\\\x01\"", 1, "error: failed to parse command"},
        {"args \\\t", 1, "error: failed to parse command"},
        // Unterminated quotes: earlier commands have run, the last one does not.
        {"echo \"abc", 1, "error: string not terminated"},
        {"echo a;echo \"b;c", 1, "a\nerror: string not terminated"},
        {"echo \"abc\\\"", 1, "error: string not terminated"},
        // Names.
        {"abcdefghijklmnop", 1, "error: invalid name \"abcdefghijklmnop\""},
        {"a.b", 1, "error: invalid name \"a.b\""},
        {"+a.b", 1, "error: invalid name \"+a.b\""},
        {"+", 1, "error: invalid name \"+\""},
        {"\"\"", 1, "error: invalid name \"\""},
        {"Echo x", 1, "error: unknown command or variable \"Echo\""},
        {"nosuch", 1, "error: unknown command or variable \"nosuch\""},
        {"+nosuch", 1, "error: unknown command or variable \"+nosuch\""},
        {"nosuch", 0, ""},
        {"nosuch", 2, ""},
        {"nosuch", 3, ""},
        // Plain and hold commands by invocation.
        {"left", 1, "error: need +- for command \"left\""},
        {"+echo x", 1, "error: can't +- for command \"echo\""},
        {"-echo x", 1, "error: can't +- for command \"echo\""},
        {"spynext", 1, "spynext"},
        {"spynext", 0, ""},
        {"spynext", 2, ""},
        {"spynext", 3, ""},
        {"selectdn", 3, "selectdn"},
        {"selectdn", 0, ""},
        {"+left", 3, ""},
        {"-left", 1, ""},  // not held: nothing to release
        // Cvars by name.
        {"fps", 1, "fps = 1000"},
        {"fps 200000;fps", 1, "error: value for \"fps\" must be in range [0,100000]\nfps = 1000"},
        {"fps 60;fps", 1, "fps = 60\nfps = 60"},
        {"fps 1 2", 1, "error: usage: <cvar> (<value>)"},
        {"zoom 0", 1, "error: value for \"zoom\" must be in range [0.010,100.000]"},
        {"name", 1, "name = \"\""},
        {"name \"a\\\"b\";name", 1, "name = \"a\\\"b\"\nname = \"a\\\"b\""},
        {"name a b", 1, "error: usage: <cvar> (<value>)"},
        {"+fps 5", 1, "error: unknown command or variable \"+fps\""},
        {"fps 5", 0, ""},
        {"fps 5", 2, ""},
        {"fps 5", 3, ""},
    };
    for (const LineCase& c : cases) {
        // Each case starts from the registered values.
        fps = 1000;
        // Rows that assign, such as "fps 60;fps", would otherwise leak into later rows. zoom needs
        // no reset because its one assignment in the table is refused.
        name[0] = '\0';
        // The result is 0 even for rows that print an error: parse failures, unknown names and
        // refused values are reported on the console and do not fail the call.
        EXPECT_EQ(csys_execute(&cs, c.line, false, c.source), 0) << c.line;
        EXPECT_EQ(take_output(), c.output) << "line: " << c.line << " source " << c.source;
    }
}

TEST_F(Interpreter, Limits) {
    struct LimitCase {
        std::string line;
        std::string output;
    };
    // The command name plus 15 words makes exactly 16 arguments; the row that appends one more
    // word is the first to exceed the limit.
    std::string args16 = "args";
    for (int i = 0; i < 15; i++) args16 += " w";
    // "echo x" has 6 characters, so 1017 leading blanks bring the command to 1023, which shows
    // that blanks count. For arguments the raw text is measured without its quotes: 125 letters
    // plus \; are 127 characters and fit, while 126 plus \; are 128 and fail, although they would
    // decode to 127.
    const LimitCase cases[] = {
        // A command of exactly 1023 characters runs; 1024 is refused.
        {repeat(' ', 1023 - 6) + "echo x", "x"},
        {repeat(' ', 1024 - 6) + "echo x;echo y", "error: max command length exceeded (1023)\ny"},
        {repeat(' ', 2000) + "echo x", "error: max command length exceeded (1023)"},
        // The name counts as an argument: 16 in all run, 17 are refused.
        {args16, "[w][w][w][w][w][w][w][w][w][w][w][w][w][w][w]"},
        {args16 + " w", "error: max arg count exceeded (16)"},
        {"args " + repeat('x', 127), "[" + repeat('x', 127) + "]"},
        {"args " + repeat('x', 128), "error: max arg length exceeded (127)"},
        {"args \"" + repeat('x', 127) + "\"", "[" + repeat('x', 127) + "]"},
        {"args \"" + repeat('x', 128) + "\"", "error: max arg length exceeded (127)"},
        // Backslashes count towards the limit.
        {"args " + repeat('x', 125) + "\\;", "[" + repeat('x', 125) + ";]"},
        {"args " + repeat('x', 126) + "\\;", "error: max arg length exceeded (127)"},
    };
    for (const LimitCase& c : cases) {
        EXPECT_EQ(csys_execute(&cs, c.line.c_str(), false, 1), 0);
        EXPECT_EQ(take_output(), c.output) << "line of " << c.line.size();
    }
}

TEST_F(Interpreter, HoldCommandCountsPresses) {
    // Two keys bound to +left: the command is pressed once and released only
    // when both keys are up. A release arrives as source 0 with the '+'.
    EXPECT_EQ(run("+left", 1), "left down");
    // The count goes 1, 2, 1, 0 over these four lines. The handler runs on the first step up from
    // 0 and on the last step back to 0; the two steps in between are silent.
    EXPECT_EQ(run("+left", 1), "");
    EXPECT_EQ(run("+left", 0), "");
    EXPECT_EQ(csys_find_command(&cs, "left")->hold_count, 1u);
    EXPECT_EQ(run("+left", 0), "left up");
    // A release with nothing held is ignored. The count stays at 0 and does not wrap, which
    // matters because it is unsigned.
    EXPECT_EQ(run("+left", 0), "");
    EXPECT_EQ(csys_find_command(&cs, "left")->hold_count, 0u);
    // Typed halves, and a modifier re-selection (source 2) presses too.
    EXPECT_EQ(run("+left"), "left down");
    EXPECT_EQ(run("-left"), "left up");
    EXPECT_EQ(run("+left", 2), "left down");
    // A repeat must not count as a second press. If it did, the single release below would leave
    // the count at 1 and print nothing.
    EXPECT_EQ(run("+left", 3), "");
    EXPECT_EQ(run("-left", 2), "left up");
    // One binding, two hold commands: released together.
    EXPECT_EQ(run("+rewind;+fast8", 1), "rewind down\nfast8 down");
    // A key release runs the same binding text again with source 0, and each +command in it is
    // then treated as its own release, in the order written.
    EXPECT_EQ(run("+rewind;+fast8", 0), "rewind up\nfast8 up");
}

TEST_F(Interpreter, DisabledMaskIgnoresFlaggedCommands) {
    // A command is skipped when its flag is in the mask. The value 2 silences connect, and adding
    // 1 silences lev as well; spynext was registered without flags and keeps running. Skipped
    // commands print no error, and each call replaces the previous mask.
    csys_set_disabled_mask(&cs, 2);  // constfps
    EXPECT_EQ(run("lev;connect;spynext"), "lev\nspynext");
    csys_set_disabled_mask(&cs, 3);  // test mode
    EXPECT_EQ(run("lev;connect;spynext"), "spynext");
    csys_set_disabled_mask(&cs, 0);
    EXPECT_EQ(run("lev;connect"), "lev\nconnect");
}

TEST_F(Interpreter, KeyBoundToCvarAssignment) {
    // The key map runs bindings quietly: press sets, release does nothing.
    EXPECT_EQ(run("zoom 2", 1, true), "");
    EXPECT_EQ(zoom, 2.0f);
    // Changes the value directly so that the release can be judged: if source 0 ran the assignment
    // again, zoom would go back to 2.
    zoom = 3.0f;
    EXPECT_EQ(run("zoom 2", 0, true), "");
    EXPECT_EQ(zoom, 3.0f);
    // Errors are reported even when quiet.
    EXPECT_EQ(run("zoom 0", 1, true), "error: value for \"zoom\" must be in range [0.010,100.000]");
}

TEST_F(Interpreter, HoldAlias) {
    // The two definitions fill one alias, stored under fwd without a sign, with a press text and a
    // release text. That is why the lookup below uses the bare name.
    EXPECT_EQ(run("alias +fwd +throttle;alias -fwd -throttle"), "+fwd = \"+throttle\"\n-fwd = \"-throttle\"");
    EXPECT_EQ(csys_find_alias(&cs, "fwd")->flags, ALIAS_HOLD);
    // A key bound to +fwd holds the throttle while it is down.
    EXPECT_EQ(run("+fwd", 1, true), "throttle down");
    EXPECT_EQ(run("+fwd", 3, true), "");
    EXPECT_EQ(run("+fwd", 0, true), "throttle up");
    // Two keys.
    EXPECT_EQ(run("+fwd", 1, true), "throttle down");
    EXPECT_EQ(run("+fwd", 1, true), "");
    // Two presses need two releases: the first one is silent because the other key still holds the
    // alias. The extra -fwd after the second finds nothing held and prints nothing.
    EXPECT_EQ(run("+fwd", 0, true), "");
    EXPECT_EQ(run("+fwd", 0, true), "throttle up");
    EXPECT_EQ(run("-fwd", 0, true), "");
    // A hold alias has no plain form, so its bare name is refused in the same way as the bare name
    // of a hold command.
    EXPECT_EQ(run("fwd"), "error: need +- for alias \"fwd\"");
}

TEST_F(Interpreter, PlainAliasBySource) {
    // Defines one alias of each kind: sn reacts to source 1 alone among the four, while sd carries
    // the repeat mark and also runs on source 3. The command inside sd is itself marked as
    // repeating.
    EXPECT_EQ(run("alias sn spynext;aliasrep sd selectdn", 1, true), "");
    EXPECT_EQ(run("sn"), "spynext");
    EXPECT_EQ(run("sn", 0), "");
    EXPECT_EQ(run("sn", 2), "");
    EXPECT_EQ(run("sn", 3), "");
    EXPECT_EQ(run("sd", 3), "selectdn");
    EXPECT_EQ(run("+sn"), "error: can't +- for alias \"sn\"");
    // A "+x" inside an alias always presses, even on a released key's line.
    EXPECT_EQ(run("alias fwd2 \"+throttle;-throttle\"", 1, true), "");
    EXPECT_EQ(run("fwd2"), "throttle down\nthrottle up");
}

TEST_F(Interpreter, AliasCommands) {
    // Unlike the syntax table, these rows build on each other: "alias a" shows what the row before
    // defined, and "alias h" needs both halves set earlier. Moving or removing a row can break
    // later ones. A sign is accepted by unalias even after h has become a plain alias, since both
    // forms name the same entry.
    const LineCase cases[] = {
        {"alias", 1, "error: usage: alias name [cmd]"},
        {"alias a b c", 1, "error: usage: alias name [cmd]"},
        {"alias a \"echo hi\"", 1, "a = \"echo hi\""},
        {"alias a", 1, "a = \"echo hi\""},
        {"a", 1, "hi"},
        {"alias +a", 1, "error: can't +- for alias \"+a\""},
        {"alias q \"echo \\\"x\\\"\"", 1, "q = \"echo \\\"x\\\"\""},
        {"q", 1, "x"},
        {"aliasrep r spynext", 1, "r (rep) = \"spynext\""},
        {"alias r", 1, "r (rep) = \"spynext\""},
        {"aliasrep r", 1, "error: usage: aliasrep name cmd"},
        {"aliasrep +r x", 1, "error: invalid name \"+r\""},
        {"alias +h +left", 1, "+h = \"+left\""},
        {"alias -h -left", 1, "-h = \"-left\""},
        {"alias h", 1, "+h = \"+left\"\n-h = \"-left\""},
        {"alias -h", 1, "-h = \"-left\""},
        {"alias +h", 1, "+h = \"+left\""},
        {"alias echo x", 1, "error: name already exists \"echo\""},
        {"alias +fps x", 1, "error: name already exists \"+fps\""},
        {"alias a.b x", 1, "error: invalid name \"a.b\""},
        {"alias nosuch", 1, "error: unknown alias \"nosuch\""},
        // A plain definition clears the hold and repeat marks.
        {"alias r spynext;alias r", 1, "r = \"spynext\"\nr = \"spynext\""},
        {"alias h spynext;h", 1, "h = \"spynext\"\nspynext"},
        // The name of an alias is taken for commands and cvars.
        {"unalias", 1, "error: usage: unalias name"},
        {"unalias +h", 1, ""},
        {"unalias h", 1, "error: unknown alias \"h\""},
        {"unaliasall x y;alias a", 1, "error: unknown alias \"a\""},
    };
    for (const LineCase& c : cases) {
        csys_execute(&cs, c.line, false, c.source);
        EXPECT_EQ(take_output(), c.output) << "line: " << c.line;
    }
    // Quiet definitions and shows print nothing.
    EXPECT_EQ(run("alias z spynext;alias z;alias +y x;alias y", 1, true), "");
    // Aliases, commands and cvars share one set of names. z is taken by a plain alias and y by the
    // one defined as +y, so both registrations are refused with 1 and fps is not bound a second
    // time.
    EXPECT_EQ(csys_add_command(&cs, "z", cmd_count, 0), 1);
    EXPECT_EQ(csys_add_cvar_int(&cs, "y", &fps, 0, 0, 1, 0, nullptr), 1);
}

TEST_F(Interpreter, NestingLimitStopsTheWholeChain) {
    // "count;a" calls itself: 62 nested bodies run, then the limit ends it.
    EXPECT_EQ(run("alias a \"count;a\"", 1, true), "");
    // The limit ends the calling line too: "echo after" does not run and the call returns 1. Each
    // body counts once before going one level deeper, so g_count is the number of bodies that ran,
    // and depth must be back at 0 once they have unwound.
    EXPECT_EQ(csys_execute(&cs, "a;echo after", false, 1), 1);
    EXPECT_EQ(take_output(), "error: max execution depth reached");
    EXPECT_EQ(g_count, 62);
    EXPECT_EQ(cs.depth, 0);
    // A body that calls itself twice would branch at every level; the limit
    // stops all of it with one message.
    g_count = 0;
    // If the limit ended just the innermost body, each level would go on to its second b, and the
    // work would double with every level. A count of 62 again shows that no second branch was
    // started.
    EXPECT_EQ(run("alias b \"count;b;b\"", 1, true), "");
    EXPECT_EQ(csys_execute(&cs, "b", false, 1), 1);
    EXPECT_EQ(take_output(), "error: max execution depth reached");
    EXPECT_EQ(g_count, 62);
    // The interpreter is usable afterwards.
    EXPECT_EQ(run("echo ok"), "ok");
    // Lines stop at the limit.
    const char* lines[] = {"echo 1", "a", "echo 2"};
    // The first line prints 1, the second hits the limit, and the third is not run. The error is
    // returned to the caller.
    EXPECT_EQ(csys_exec_lines(&cs, lines, 3, false), 1);
    EXPECT_EQ(take_output(), "1\nerror: max execution depth reached");
}

// Fan-out within the depth limit: e1 runs e0 four times, e2 runs e1 four
// times, ... e39 would run 4^39 commands. One line gets a budget of
// commands; when it runs out the whole line stops with one message, and the
// next line has a full budget again.
TEST_F(Interpreter, OneLineRunsAtMostItsBudgetOfCommands) {
    EXPECT_EQ(run("alias e0 count", 1, true), "");
    for (int i = 1; i <= 39; ++i) {
        const std::string body = "e" + std::to_string(i - 1);
        const std::string line = "alias e" + std::to_string(i) + " \"" + body + ";" + body + ";" + body + ";" + body + "\"";
        ASSERT_EQ(run(line.c_str(), 1, true), "");
    }
    g_count = 0;
    EXPECT_EQ(csys_execute(&cs, "e39;echo after", false, 1), 1);
    EXPECT_EQ(take_output(), "error: too many commands from one line (more than 100000): stopped");
    EXPECT_LT(g_count, CSYS_LINE_BUDGET);
    EXPECT_GT(g_count, CSYS_LINE_BUDGET / 3);  // the alias calls count too
    EXPECT_EQ(cs.depth, 0);
    // A fan-out within the budget runs whole: 4^7 = 16384 counts.
    g_count = 0;
    EXPECT_EQ(csys_execute(&cs, "e7", false, 1), 0);
    EXPECT_EQ(g_count, 16384);
    EXPECT_EQ(run("echo ok"), "ok");
}

TEST_F(Interpreter, ExecFile) {
    // A writable array is required, since mkstemp replaces the X characters in place. The same
    // array then holds the real path for exec and unlink.
    char path[] = "/tmp/vurix_csys_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Covers a CRLF line ending, a comment, an empty line, two commands on one line and a bad name
    // in the middle. The carriage return must not reach the output, and the bad name must not stop
    // "echo three".
    const char text[] = "echo one\r\n# comment\n\nfps 60;echo \"two\"\nbad.name\necho three\n";
    // The minus one leaves out the terminating zero, which would otherwise be written as part of
    // the file.
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    // Returns 0 although one line fails, since errors within lines are printed and not returned.
    // The quiet flag hides the "fps = 60" message, so the value is checked separately.
    EXPECT_EQ(csys_exec_file(&cs, path, true), 0);
    EXPECT_EQ(take_output(), "one\ntwo\nerror: invalid name \"bad.name\"\nthree");
    EXPECT_EQ(fps, 60);
    unlink(path);
    // With the file gone the call returns an error. The exact code and the wording are left open,
    // and the message is drained so that it does not linger in the capture.
    EXPECT_GT(csys_exec_file(&cs, path, true), 0);
    take_output();
}

TEST_F(Interpreter, Registration) {
    EXPECT_EQ(csys_add_command(&cs, "echo", cmd_echo, 0), 1);
    EXPECT_EQ(csys_add_command(&cs, "fps", cmd_echo, 0), 1);
    EXPECT_EQ(csys_add_command(&cs, "", cmd_echo, 0), 1);
    EXPECT_EQ(csys_add_command(&cs, "abcdefghijklmnop", cmd_echo, 0), 1);
    EXPECT_EQ(csys_add_command(&cs, "abcdefghijklmno", cmd_echo, 0), 0);
    EXPECT_EQ(csys_add_command(&cs, "a-b", cmd_echo, 0), 1);
    EXPECT_EQ(csys_add_command(&cs, "Echo", cmd_echo, 0), 0);  // case-sensitive
    EXPECT_EQ(csys_command_handler(&cs, "echo"), cmd_echo);
    EXPECT_EQ(csys_command_handler(&cs, "nosuch"), nullptr);
    // The built-in commands come first, in order.
    const char* builtins[] = {"alias", "aliasrep", "unalias", "unaliasall", "default",
                              "toggle", "inc", "dec", "incs", "decs"};
    for (size_t i = 0; i < 10; i++)
        EXPECT_STREQ(cs.commands[i].name, builtins[i]);
    EXPECT_EQ(csys_define_alias(&cs, "echo", "x", 0), 1);
    EXPECT_EQ(csys_define_alias(&cs, "+k", "x", 0), 0);
    EXPECT_EQ(csys_define_alias(&cs, "k", std::string(2000, 'y').c_str(), ALIAS_REPEAT), 0);
    EXPECT_EQ(strlen(csys_find_alias(&cs, "k")->text), 1023u);
    EXPECT_EQ(csys_find_alias(&cs, "k")->flags, ALIAS_REPEAT);
    EXPECT_EQ(csys_remove_alias(&cs, "k"), 0);
    EXPECT_EQ(csys_remove_alias(&cs, "k"), 14);
}

// Storage that refuses to grow: every allocation fails, release is the heap's.
void* refuse(void*, size_t) { return nullptr; }
void* refuse_realloc(void*, void*, size_t) { return nullptr; }
// Must really release, because the blocks the tables hold at the moment of the switch came from
// the heap.
void release_heap(void* user, void* ptr) { heap_allocator()->release(user, ptr); }
Allocator refusing_allocator() {
    // Starts as a copy of the heap allocator so that every field not replaced below keeps a valid
    // value.
    Allocator al = *heap_allocator();
    al.allocate = refuse;
    al.allocate_zeroed = refuse;
    al.reallocate = refuse_realloc;
    al.release = release_heap;
    return al;
}

TEST_F(Interpreter, OutOfMemoryLeavesTablesAsTheyWere) {
    Allocator refusing = refusing_allocator();
    Allocator* heap = cs.aliases.raw.allocator;
    cs.aliases.raw.allocator = &refusing;
    cs.commands.raw.allocator = &refusing;
    // Fill what the tables already hold, then the next definition fails.
    ErrorCode err = 0;
    int defined = 0;
    char alias_name[16];
    while (defined < 1000) {
        snprintf(alias_name, sizeof alias_name, "a%d", defined);
        err = csys_define_alias(&cs, alias_name, "echo x", 0);
        if (err > 0) break;
        defined++;
    }
    EXPECT_EQ(err, 2);
    EXPECT_EQ(cs.aliases.size(), static_cast<uint64_t>(defined));
    EXPECT_EQ(csys_find_alias(&cs, alias_name), nullptr);
    // The command reports nothing to the console and defines nothing.
    EXPECT_EQ(run("alias zz \"echo y\""), "");
    EXPECT_EQ(csys_find_alias(&cs, "zz"), nullptr);
    EXPECT_EQ(run("a0"), "x");
    int added = 0;
    while (added < 1000) {
        snprintf(name, sizeof name, "c%d", added);
        err = csys_add_command(&cs, name, cmd_count, 0);
        if (err > 0) break;
        added++;
    }
    EXPECT_EQ(err, 2);
    EXPECT_EQ(csys_find_command(&cs, name), nullptr);
    cs.aliases.raw.allocator = heap;
    cs.commands.raw.allocator = heap;
}

TEST_F(Interpreter, EchoOption) {
    EXPECT_EQ(run("echo"), "error: usage: echo string");
    EXPECT_EQ(run("echo a b"), "error: usage: echo string");
    // Joined output cannot tell one empty line from no line at all, as both give an empty string.
    // The captured list is checked directly, to show that exactly one empty line was printed.
    csys_execute(&cs, "echo \"\"", false, 1);
    ASSERT_EQ(csys_test::captured().size(), 1u);
    EXPECT_EQ(csys_test::captured()[0], "");
    take_output();
    // The line echo logs every line; output is unchanged.
    cs.echo = true;
    EXPECT_EQ(run("echo x"), "x");
}

}  // namespace
