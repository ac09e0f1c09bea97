// Cvars: parsing and printing per type, stepping, the cvar commands and the
// program's cvar table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/log.h"
#include "console/cmd_core.h"
#include "console/cvar.h"
#include "console/cvar_table.h"
#include "csys_fixture.h"
#include "net/proto/login_hash.h"

namespace {

using csys_test::take_output;

// A counter at file scope is needed because the callback gets nothing but a Csys pointer and so
// can't reach the fixture. SetUp zeroes it, and the command test zeroes it again before each line
// it runs.
int g_changes = 0;
void count_change(Csys*) { g_changes++; }

// Registers one cvar per type, plus a second int, each bound to a plain member of the fixture. A
// test can therefore write the storage directly to set up any state, even one that parsing would
// refuse, and can read back what the console stored.
class Cvars : public csys_test::CsysFixture {
protected:
    int flag = 0;
    int number = 0;
    int wide = 0;
    float real = 0;
    float color[4] = {};
    // Twenty bytes hold the longest text that SetUp allows, 19 characters, and the terminator. The
    // two numbers have to change together.
    char text[20] = {};

    // The base SetUp runs first because the registrations below work on the Csys it prepares. The
    // asserts stop a test at once if a registration fails, since cvar() would then have nothing to
    // find.
    void SetUp() override {
        CsysFixture::SetUp();
        g_changes = 0;
        const float white[4] = {1, 1, 1, 1};
        ASSERT_EQ(csys_add_cvar_bool(&cs, "flag", &flag, 1, CVAR_SAVED, count_change), 0);
        ASSERT_EQ(csys_add_cvar_int(&cs, "number", &number, 1000, 0, 100000, CVAR_SAVED, count_change), 0);
        // Unlike number, wide reaches below zero. That lets the step tests tell a wrap from a
        // clamp: 0 minus 1 with modulus 3 must give 2 here, while number going from 5 down by 10
        // must stop at its lower limit of 0.
        ASSERT_EQ(csys_add_cvar_int(&cs, "wide", &wide, 0, -1000, 1000, 0, count_change), 0);
        ASSERT_EQ(csys_add_cvar_float(&cs, "real", &real, 1.0f, 0.001f, 100.0f, CVAR_SAVED, count_change), 0);
        ASSERT_EQ(csys_add_cvar_color(&cs, "color", color, white, CVAR_SAVED, count_change), 0);
        ASSERT_EQ(csys_add_cvar_string(&cs, "text", text, "abc", 1, 19, CVAR_SAVED, count_change), 0);
    }
    Cvar* cvar(const char* name) { return csys_find_cvar(&cs, name); }
    // Returning a std::string copies the characters before the local buffer goes away, so callers
    // may keep the result.
    std::string formatted(const char* name) {
        char buffer[64];
        cvar_format(cvar(name), buffer, sizeof buffer);
        return buffer;
    }
};

// The good registrations of SetUp must have written their defaults to the bound variables. Each
// bad one must return 1 and leave its variable as it was.
TEST_F(Cvars, RegistrationSetsDefaultsAndChecksRanges) {
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(number, 1000);
    EXPECT_EQ(real, 1.0f);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(color[3], 1.0f);
    int v = 7;
    float f = 7;
    char s[8] = "keep";
    const float c[4] = {0, 0, 0, 0};
    // An on/off default has to be 0 or 1; the 2 isn't turned into 1 here, although parsing does
    // turn a typed 5 into 1.
    EXPECT_EQ(csys_add_cvar_bool(&cs, "b2", &v, 2, 0, nullptr), 1);
    EXPECT_EQ(csys_add_cvar_int(&cs, "i2", &v, 11, 0, 10, 0, nullptr), 1);
    EXPECT_EQ(csys_add_cvar_float(&cs, "f2", &f, 0.0f, 0.01f, 100.0f, 0, nullptr), 1);
    // NaN compares false with both limits, so a check that only asks "below the minimum or above
    // the maximum" would let it through. It has to be refused explicitly.
    EXPECT_EQ(csys_add_cvar_float(&cs, "f3", &f, NAN, 0.0f, 1.0f, 0, nullptr), 1);
    // The default has 8 characters against a maximum of 7; with its terminator it would need 9
    // bytes and overrun s. The next line tests the other end, an empty default where at least 1
    // character is required.
    EXPECT_EQ(csys_add_cvar_string(&cs, "s2", s, "too long", 0, 7, 0, nullptr), 1);
    EXPECT_EQ(csys_add_cvar_string(&cs, "s3", s, "", 1, 7, 0, nullptr), 1);
    // These would show a default that was written before the checks ran: v would hold 2 or 11, and
    // s would no longer read "keep".
    EXPECT_EQ(v, 7);
    EXPECT_EQ(f, 7.0f);
    EXPECT_STREQ(s, "keep");
    // Names: valid, unique across the tables.
    EXPECT_EQ(csys_add_cvar_color(&cs, "flag", color, c, 0, nullptr), 1);
    // No cvar is called alias, but a command is. Commands and cvars share one set of names,
    // because the first word of a line has to mean one thing.
    EXPECT_EQ(csys_add_cvar_color(&cs, "alias", color, c, 0, nullptr), 1);
    // Sixteen plain letters: refused for length alone, while the next name is short and refused
    // for its dot.
    EXPECT_EQ(csys_add_cvar_color(&cs, "abcdefghijklmnop", color, c, 0, nullptr), 1);
    EXPECT_EQ(csys_add_cvar_color(&cs, "x.y", color, c, 0, nullptr), 1);
    // The clash is checked in this direction too: an alias can't take the name of an existing
    // cvar.
    EXPECT_EQ(csys_define_alias(&cs, "flag", "x", 0), 1);
}

// One input with everything it should cause. Every case starts from the default, so a refused text
// must show the default in formatted: "200000" for number leaves "1000".
struct ParseCase {
    const char* cvar;
    const char* text;
    // The expected return value of cvar_parse: true when the text was accepted and the variable
    // written.
    bool stored;
    const char* formatted;  // value afterwards
    const char* error;      // "" when none
};

// Calls cvar_parse directly, without the command line in between, so blanks and empty texts reach
// the parser exactly as written in the table.
TEST_F(Cvars, ParseAndFormatPerType) {
    // Some rows differ by type on purpose. "1e9" is no whole number, but "1e1" is a fine float and
    // gives 10.000. Twenty nines don't fit 64 bits and still count as a number out of range. Short
    // colours double each digit, so F00A becomes FF0000AA, and a colour without alpha gets FF.
    const ParseCase cases[] = {
        {"flag", "0", true, "0", ""},
        {"flag", "5", true, "1", ""},
        {"flag", "-1", true, "1", ""},
        {"flag", "abc", false, "1", "error: flag: not on/off (1 or 0)"},
        {"flag", " 0 ", true, "0", ""},
        {"number", "60", true, "60", ""},
        {"number", "100000", true, "100000", ""},
        {"number", "200000", false, "1000", "error: value for \"number\" must be in range [0,100000]"},
        {"number", "-1", false, "1000", "error: value for \"number\" must be in range [0,100000]"},
        {"number", "99999999999999999999", false, "1000",
         "error: value for \"number\" must be in range [0,100000]"},
        // Only a whole number is one: no prefix is taken from anything else.
        {"number", "abc", false, "1000", "error: number: not a number"},
        {"number", "1e9", false, "1000", "error: number: not a number"},
        {"number", "nan", false, "1000", "error: number: not a number"},
        {"number", "2abc", false, "1000", "error: number: not a number"},
        {"number", "", false, "1000", "error: number: not a number"},
        {"number", " 60 ", true, "60", ""},
        {"real", "abc", false, "1.000", "error: real: not a number"},
        {"real", "2.5", true, "2.500", ""},
        {"real", "0.001", true, "0.001", ""},  // the lowest value as written
        {"real", "0", false, "1.000", "error: value for \"real\" must be in range [0.001,100.000]"},
        {"real", "nan", false, "1.000", "error: value for \"real\" must be in range [0.001,100.000]"},
        {"real", "2abc", false, "1.000", "error: real: not a number"},
        {"real", "1e1", true, "10.000", ""},
        {"real", "1e300", false, "1.000", "error: value for \"real\" must be in range [0.001,100.000]"},
        {"color", "F00", true, "FF0000FF", ""},
        {"color", "F00A", true, "FF0000AA", ""},
        {"color", "12ab34", true, "12AB34FF", ""},
        {"color", "11111100", true, "11111100", ""},
        {"color", "12345", false, "FFFFFFFF", "error: color: colour must be RRGGBB(AA) or RGB(A)"},
        {"color", "GG0000", false, "FFFFFFFF", "error: color: colour must be RRGGBB(AA) or RGB(A)"},
        {"color", "", false, "FFFFFFFF", "error: color: colour must be RRGGBB(AA) or RGB(A)"},
        {"text", "hello", true, "hello", ""},
        {"text", "", false, "abc", "error: length of \"text\" must be in range [1,19]"},
        {"text", "01234567890123456789", false, "abc", "error: length of \"text\" must be in range [1,19]"},
    };
    for (const ParseCase& c : cases) {
        // Resetting first keeps the rows independent; otherwise a refused text would show the
        // value left by the row before it.
        cvar_reset(cvar(c.cvar));
        EXPECT_EQ(cvar_parse(cvar(c.cvar), c.text, csys_test::capture_error), c.stored) << c.cvar << " " << c.text;
        EXPECT_EQ(formatted(c.cvar), c.formatted) << c.cvar << " " << c.text;
        // Rows with an empty error check something as well: an accepted value must print nothing
        // at this level.
        EXPECT_EQ(take_output(), c.error) << c.cvar << " " << c.text;
    }
}

TEST_F(Cvars, FormatClampsAndTruncates) {
    // Traced per channel: 2.0 is cut to 1 and gives FF, -1.0 gives 00, 0.5 times 255 is 127.5 and
    // drops to 127 or 7F, and NaN counts as 0. Together that is FF007F00.
    const float out_of_range[4] = {2.0f, -1.0f, 0.5f, NAN};
    // Copying into the bound storage goes around cvar_parse, which is how values outside 0 to 1
    // get there at all.
    memcpy(color, out_of_range, sizeof color);
    EXPECT_EQ(formatted("color"), "FF007F00");
    EXPECT_EQ(color_to_rgba(color), 0xFF007F00u);
    float parsed[4];
    // Going to floats and back must not lose a step. 0x68 is 104, and if 104/255 times 255 came
    // out a hair under 104, plain truncation would give 103. The same holds for 0x60 in the alpha.
    color_from_rgba(parsed, 0x68680060u);
    EXPECT_EQ(color_to_rgba(parsed), 0x68680060u);
    char small[4];
    // The result counts the characters really written, not those needed: snprintf would return 4
    // for "1000", this returns 3. The fourth byte of small is kept for the terminator.
    EXPECT_EQ(cvar_format(cvar("number"), small, sizeof small), 3);
    EXPECT_STREQ(small, "100");
    strcpy(text, "abcdef");
    EXPECT_EQ(cvar_format(cvar("text"), small, sizeof small), 3);
    EXPECT_STREQ(small, "abc");
}

// Only text values are put in quotes, with an inner quote escaped by a backslash so that the
// printed value can be typed back in. Numbers are printed bare.
TEST_F(Cvars, PrintStyles) {
    strcpy(text, "a\"b");
    cvar_print(&cs, cvar("text"));
    cvar_print(&cs, cvar("number"));
    // Style 1 pads the name to 16 characters before " = ", which lines up the values of successive
    // prints. Style 0 prints the name as it is.
    csys_set_print_style(&cs, 1);
    cvar_print(&cs, cvar("text"));
    cvar_print(&cs, cvar("real"));
    EXPECT_EQ(take_output(),
              "text = \"a\\\"b\"\n"
              "number = 1000\n"
              "text             = \"a\\\"b\"\n"
              "real             = 1.000");
}

// The numbers are doubles so that one table serves int and float cvars. A null step or modulus
// stands for an argument left out; the step is then 1 and nothing wraps.
struct StepCase {
    const char* cvar;
    double start;
    CvarStepOp op;
    const char* step;
    const char* modulus;
    bool stored;
    double expected;
};

// INC and DEC add or subtract the step; INCS and DECS go to the next multiple of it. From 7 with
// step 5 they reach 10 and 5, while from 10, already a multiple, they move a whole step to 15 and
// 5.
TEST_F(Cvars, StepArithmetic) {
    // A modulus wraps the result into 0 up to its size less one, and its sign doesn't matter: 0
    // minus 1 gives 2 for both 3 and -3. Without one the result is clamped to the cvar's range.
    // The rows with -2147483648 matter because that value can't be negated in a 32-bit int.
    const StepCase cases[] = {
        {"number", 7, CVAR_INC, nullptr, nullptr, true, 8},
        {"number", 7, CVAR_DEC, "2", nullptr, true, 5},
        {"number", 5, CVAR_DEC, "10", nullptr, true, 0},  // clamped, no wrap
        {"number", 99999, CVAR_INC, "10", nullptr, true, 100000},
        {"number", 7, CVAR_INCS, "5", nullptr, true, 10},
        {"number", 7, CVAR_DECS, "5", nullptr, true, 5},
        {"number", 10, CVAR_DECS, "5", nullptr, true, 5},
        {"number", 10, CVAR_INCS, "5", nullptr, true, 15},
        {"number", 7, CVAR_INC, "0", nullptr, false, 7},
        {"number", 7, CVAR_INC, "abc", nullptr, false, 7},
        {"number", 0, CVAR_INC, "1", "3", true, 1},
        {"number", 2, CVAR_INC, "1", "3", true, 0},
        {"number", 2, CVAR_INC, "1", "0", true, 3},  // a modulus of 0 is none
        {"number", 7, CVAR_INC, "99999999999", nullptr, true, 100000},
        {"wide", 0, CVAR_DEC, "1", "3", true, 2},
        {"wide", 0, CVAR_DEC, "1", "-3", true, 2},
        {"wide", -3, CVAR_DECS, "5", nullptr, true, -5},
        {"wide", 0, CVAR_DEC, "-99999999999", "-99999999999", true, 0},
        {"wide", 0, CVAR_INC, "-2147483648", "-2147483648", true, 0},
        {"real", 1.1, CVAR_INCS, "0.25", nullptr, true, 1.25},
        {"real", 1.1, CVAR_DECS, "0.25", nullptr, true, 1.0},
        {"real", 1.0, CVAR_INC, nullptr, nullptr, true, 2.0},
        {"real", 1.0, CVAR_DEC, "5", nullptr, true, 0.001f},
        {"real", 1.0, CVAR_INC, "0.5", "1", true, 0.5},
        {"real", 1.0, CVAR_INC, "0", nullptr, false, 1.0},
        {"real", 1.0, CVAR_INC, "nan", nullptr, false, 1.0},
        {"real", 1.0, CVAR_INC, "1", "nan", false, 1.0},
        {"real", 1.0, CVAR_INC, "1e300", nullptr, true, 100.0},
        {"real", 1.0, CVAR_INCS, "1e300", nullptr, false, 1.0},
        {"flag", 1, CVAR_INC, nullptr, nullptr, false, 1},
    };
    for (const StepCase& c : cases) {
        Cvar* cv = cvar(c.cvar);
        // The start value goes straight to the storage, so no reset is needed between rows. The
        // only float cvar in the table is real, which is why the member is used by name; a row for
        // another float cvar would need to go through cv->value. On/off and whole number cvars are
        // both stored as int.
        if (cv->type == CVAR_FLOAT) {
            real = static_cast<float>(c.start);
        } else {
            *static_cast<int*>(cv->value) = static_cast<int>(c.start);
        }
        EXPECT_EQ(cvar_step(cv, c.op, c.step, c.modulus), c.stored)
            << c.cvar << " op " << c.op << " " << (c.step ? c.step : "-");
        double after = cv->type == CVAR_FLOAT ? real : *static_cast<int*>(cv->value);
        // The float comparison allows a few units in the last place, as 1.1 and 0.001 have no
        // exact binary form. The whole numbers in the table are small enough to be exact as
        // floats, so for them it is still an exact check.
        EXPECT_FLOAT_EQ(after, c.expected) << c.cvar << " op " << c.op << " " << (c.step ? c.step : "-");
    }
}

TEST_F(Cvars, FloatStepNeverStoresNegativeZero) {
    float offset = 0;
    ASSERT_EQ(csys_add_cvar_float(&cs, "camoffx", &offset, 0.0f, -100.0f, 100.0f, 0, nullptr), 0);
    // 0.4 divided by 0.5 is 0.8; one less is -0.2, which rounds up to a zero that keeps the minus
    // sign.
    offset = 0.4f;
    ASSERT_TRUE(cvar_step(cvar("camoffx"), CVAR_DECS, "0.5", nullptr));  // ceil(-0.2) is -0
    EXPECT_EQ(offset, 0.0f);
    // The comparison above can't see the difference, because -0 equals 0. Only the sign bit tells
    // them apart, and a stored -0 could be printed as "-0.000".
    EXPECT_FALSE(std::signbit(offset));
    offset = 0.0f;
    // 0 minus 0.25 wraps by the modulus 1 to 0.75. The range goes down to -100, so it is the
    // modulus and not the clamp that keeps the result from being negative.
    ASSERT_TRUE(cvar_step(cvar("camoffx"), CVAR_DEC, "0.25", "1"));
    EXPECT_FLOAT_EQ(offset, 0.75f);
}

// One console line, possibly of several commands, with all it prints joined by newlines. The
// changes field is compared in CvarCommands, where every cvar has the counting callback.
struct CommandCase {
    const char* line;
    const char* output;
    int changes;
};

// The callback has to run once for each stored change and not at all for a refused line. "toggle
// flag;toggle flag" counts 2 although flag ends where it began. "inc number 0" is the quiet case:
// no change, but no error either.
TEST_F(Cvars, CvarCommands) {
    const CommandCase cases[] = {
        {"default", "error: usage: default cvar", 0},
        {"default nosuch", "error: unknown cvar \"nosuch\"", 0},
        {"number 5;default number", "number = 5\nnumber = 1000", 2},
        {"toggle", "error: usage: toggle cvar", 0},
        {"toggle a b", "error: usage: toggle cvar", 0},
        {"toggle real", "error: real is not on/off", 0},
        {"toggle flag;toggle flag", "flag = 0\nflag = 1", 2},
        {"inc", "error: usage: inc cvar [n] [mod]", 0},
        {"dec a b c d", "error: usage: dec cvar [n] [mod]", 0},
        {"incs", "error: usage: incs cvar [n] [mod]", 0},
        {"decs", "error: usage: decs cvar [n] [mod]", 0},
        {"inc nosuch", "error: unknown cvar \"nosuch\"", 0},
        {"inc text", "error: text is not a number setting", 0},
        {"inc flag", "error: flag is not a number setting", 0},
        {"inc number 0", "", 0},
        {"inc wide 1 3;inc wide 1 3;inc wide 1 3", "wide = 1\nwide = 2\nwide = 0", 3},
        {"decs real 0.25", "real = 0.750", 1},
        {"number 1 2", "error: usage: <cvar> (<value>)", 0},
        {"number 200000", "error: value for \"number\" must be in range [0,100000]", 0},
        {"color 12345", "error: color: colour must be RRGGBB(AA) or RGB(A)", 0},
    };
    for (const CommandCase& c : cases) {
        for (const char* name : {"flag", "number", "wide", "real", "color", "text"}) cvar_reset(cvar(name));
        // Zeroed after the resets, so that only the line under test is counted.
        g_changes = 0;
        csys_execute(&cs, c.line, false, 1);
        EXPECT_EQ(take_output(), c.output) << c.line;
        EXPECT_EQ(g_changes, c.changes) << c.line;
    }
    // Quiet: the change happens and the callback runs, nothing is printed.
    g_changes = 0;
    // All four commands count, even "default real": real already holds 1.0 after the resets, and
    // setting it to its default still runs the callback.
    EXPECT_EQ(run("toggle flag;inc number;default real;number 3", 1, true), "");
    EXPECT_EQ(g_changes, 4);
}

// The program's table.
class CvarTable : public csys_test::CsysFixture {
protected:
    // The table binds each cvar to a field in here, so the struct has to stay in place for as long
    // as the console uses those cvars.
    CvarValues values;
};

TEST_F(CvarTable, RegistersEveryRowInOrderWithItsDefault) {
    // Fills every byte with something other than zero first. Without that, a field the
    // registration forgot could pass for a default of 0 or "".
    memset(&values, 0x5A, sizeof values);
    ASSERT_EQ(cvar_table_register(&cs, &values, nullptr), 0);
    std::span<const CvarRow> rows = cvar_table_rows();
    // An assert rather than an expect, because the loop below indexes both lists with the same i.
    ASSERT_EQ(cs.cvars.size(), rows.size());
    // The fixed count makes adding or dropping a row a deliberate act: this number has to change
    // with the table.
    EXPECT_EQ(rows.size(), 140u);
    for (size_t i = 0; i < rows.size(); i++) {
        const Cvar* cv = &cs.cvars[i];
        EXPECT_STREQ(cv->name, rows[i].name);
        const bool secret = strcmp(cv->name, "pwdhash") == 0 || strcmp(cv->name, "pwdsalt") == 0;
        // freespy is the one cvar that isn't saved. The two password cvars are saved and also
        // marked secret; all others are only saved. A new row with other flags has to be named
        // here.
        EXPECT_EQ(cv->flags, strcmp(cv->name, "freespy") == 0 ? 0 : (secret ? CVAR_SAVED | CVAR_SECRET : CVAR_SAVED))
            << cv->name;
    }
    EXPECT_STREQ(cs.cvars[0].name, "cfgdir");
    EXPECT_STREQ(cs.cvars.back().name, "tm_fullscreen");
    // Values are the defaults, bound to their fields.
    EXPECT_STREQ(values.cfgdir, "cfg");
    EXPECT_STREQ(values.offlinedir, "lev/offline");
    EXPECT_STREQ(values.recfmt, "%l%n%t");
    EXPECT_STREQ(values.lastint, "QWQUU001");
    EXPECT_STREQ(values.host, CVAR_DEFAULT_HOST);
    EXPECT_STREQ(values.name, "");
    EXPECT_STREQ(values.pwdsalt, LOGIN_SALT);
    EXPECT_EQ(values.width_win, 640);
    EXPECT_EQ(values.fps, 1000);
    EXPECT_EQ(values.port, 4000);
    EXPECT_EQ(values.pubrecs, 2);
    EXPECT_EQ(values.fullscreen, 1);
    EXPECT_EQ(values.freespy, 0);
    EXPECT_EQ(values.zoom, 1.0f);
    EXPECT_EQ(values.spymulfast, 4.0f);
    EXPECT_EQ(color_to_rgba(values.ghostcol), 0x11111100u);
    EXPECT_EQ(color_to_rgba(values.ui_selbg), 0x2F6CC9FFu);
    EXPECT_EQ(color_to_rgba(values.ui_errfg), 0xFF8A80FFu);
    EXPECT_EQ(values.ui_contime, 5.0f);
    EXPECT_EQ(color_to_rgba(values.tapplecol), 0xFFFFFF40u);
    // 64 characters and the terminator, the same limit that help prints for pwdhash.
    EXPECT_EQ(sizeof values.pwdhash, 65u);
    EXPECT_EQ(sizeof values.lgr, 32u);
    // Registering twice fails on the first name.
    EXPECT_EQ(cvar_table_register(&cs, &values, nullptr), 1);
}

// A password hash is a password equivalent: the console shows it masked and
// the echo to the log stops at its name.
TEST_F(CvarTable, SecretsAreMaskedInPrintsAndEcho) {
    ASSERT_EQ(cvar_table_register(&cs, &values, nullptr), 0);
    // An empty secret is shown as empty, so a user can still see that none is set.
    EXPECT_EQ(run("pwdhash"), "pwdhash = \"\"");
    // The mask is always eight stars and so doesn't give away the length: a hash of four
    // characters prints the same way in the help tests.
    EXPECT_EQ(run("pwdhash 0123ABCD"), "pwdhash = \"********\"");
    // Masking belongs to printing only; the variable keeps the full text.
    EXPECT_STREQ(values.pwdhash, "0123ABCD");
    EXPECT_EQ(run("pwdsalt"), "pwdsalt = \"********\"");
    ASSERT_EQ(log_init(), 0);
    std::string logged;
    // A lambda without captures can be passed as a plain function pointer, so the string travels
    // through the user argument. It has to outlive the callback, which log_free ends below.
    ASSERT_EQ(log_add_callback(LOG_INFO, [](void* user, const char* text) { *static_cast<std::string*>(user) += text; },
                               &logged),
              0);
    cs.echo = true;
    // The secret is the second command of the line, so the echo must look past the semicolon to
    // find it and still leave "fps 60" readable. Quiet mode silences the printed values but not
    // the echo.
    run("fps 60;pwdhash FEDC9876", CSYS_SOURCE_NORMAL, true);
    run("name bob", CSYS_SOURCE_NORMAL, true);
    cs.echo = false;
    log_free();
    EXPECT_EQ(logged.find("FEDC9876"), std::string::npos) << logged;
    EXPECT_NE(logged.find("[csys] fps 60;pwdhash ********"), std::string::npos) << logged;
    EXPECT_NE(logged.find("[csys] name bob"), std::string::npos) << logged;
}

TEST_F(CvarTable, TableEdgeCases) {
    ASSERT_EQ(cvar_table_register(&cs, &values, nullptr), 0);
    // These rows share one state, as nothing is reset between them, so their order matters: the
    // refused "fps 200000" leaves 1000, from which the later "dec fps 10" gets its 990.
    const CommandCase cases[] = {
        {"fps 200000;fps", "error: value for \"fps\" must be in range [0,100000]\nfps = 1000", 0},
        {"zoom 0", "error: value for \"zoom\" must be in range [0.010,100.000]", 0},
        {"timercol F00", "timercol = FF0000FF", 0},
        {"timercol 12345", "error: timercol: colour must be RRGGBB(AA) or RGB(A)", 0},
        {"dec fps 10", "fps = 990", 0},
        {"toggle zoom", "error: zoom is not on/off", 0},
        {"zoom abc", "error: zoom: not a number", 0},
        {"name", "name = \"\"", 0},
        {"name a b", "error: usage: <cvar> (<value>)", 0},
        {"port 80", "error: value for \"port\" must be in range [1024,49151]", 0},
        {"spymulslow 0.001", "spymulslow = 0.001", 0},
        {"camoffx -100", "camoffx = -100.000", 0},
    };
    for (const CommandCase& c : cases) {
        csys_execute(&cs, c.line, false, 1);
        EXPECT_EQ(take_output(), c.output) << c.line;
    }
    // 5 minus 10 stops at the lower limit 0. The direct write saves a command whose output would
    // otherwise have to be taken first.
    values.fps = 5;
    EXPECT_EQ(run("dec fps 10"), "fps = 0");
    // 0 goes to 1, 2 and back to 0. The line is quiet, so only the field itself can show the
    // result.
    EXPECT_EQ(run("inc hidden 1 3;inc hidden 1 3;inc hidden 1 3", 1, true), "");
    EXPECT_EQ(values.hidden, 0);
    // 1.1 divided by 0.25 is 4.4. Stepping up goes to 5 quarters, 1.25, and stepping down to 4
    // quarters, 1.0; hence the value is put back to 1.1 in between.
    values.zoom = 1.1f;
    EXPECT_EQ(run("incs zoom 0.25"), "zoom = 1.250");
    values.zoom = 1.1f;
    EXPECT_EQ(run("decs zoom 0.25"), "zoom = 1.000");
}

int g_hook_calls[CVAR_HOOK_COUNT];
// A hook is told only which Csys it runs for, not which hook it is. One instance per number
// carries the index in the function itself.
template <int Hook>
void record_hook(Csys*) {
    g_hook_calls[Hook]++;
}

TEST_F(CvarTable, HooksReachTheirCvars) {
    // The position in the list decides which hook is called. Slot 0 stays null, and slots 1 to 8
    // each get the recorder of their own number, so a count at index n means that slot n ran.
    CvarHooks hooks = {{nullptr, record_hook<1>, record_hook<2>, record_hook<3>, record_hook<4>,
                        record_hook<5>, record_hook<6>, record_hook<7>, record_hook<8>}};
    memset(g_hook_calls, 0, sizeof g_hook_calls);
    ASSERT_EQ(cvar_table_register(&cs, &values, &hooks), 0);
    struct HookCase {
        const char* line;
        int hook;
    };
    const HookCase cases[] = {
        {"fullscreen 0", CVAR_HOOK_WINDOW_MODE},  {"borderless 1", CVAR_HOOK_WINDOW_MODE},
        {"vsync 1", CVAR_HOOK_SWAP_INTERVAL},     {"ui_margin 3", CVAR_HOOK_RELAYOUT},
        {"navcenter 1", CVAR_HOOK_RELAYOUT},      {"timerms 1", CVAR_HOOK_RESTYLE},
        {"ui_scrollfg 000", CVAR_HOOK_RESTYLE},   {"ui_titlefont x", CVAR_HOOK_RESTYLE},
        {"ui_datefmt %d", CVAR_HOOK_RESTYLE},     {"ftimescale 20", CVAR_HOOK_RESTYLE},
        {"toggle nav", CVAR_HOOK_SHOW_WINDOW},    {"ftime 1", CVAR_HOOK_SHOW_WINDOW},
        {"lgr pack", CVAR_HOOK_LOAD_LGR},         {"freespy 1", CVAR_HOOK_FREE_SPY},
        {"inc hidden", CVAR_HOOK_ONLINE},         {"showothers 0", CVAR_HOOK_ONLINE},
    };
    for (const HookCase& c : cases) {
        // Both counts are needed: the hook's own count shows that the right one ran, the total
        // shows that no other ran with it.
        int before = g_hook_calls[c.hook];
        int total = 0;
        for (int n : g_hook_calls) total += n;
        csys_execute(&cs, c.line, true, 1);
        int total_after = 0;
        for (int n : g_hook_calls) total_after += n;
        EXPECT_EQ(g_hook_calls[c.hook], before + 1) << c.line;
        EXPECT_EQ(total_after, total + 1) << c.line;
    }
    // Cvars without a reaction call nothing.
    memset(g_hook_calls, 0, sizeof g_hook_calls);
    EXPECT_EQ(run("fps 60;zoom 2;ui_searchtime 2;timercol 000;host example.org", 1, true), "");
    for (int n : g_hook_calls) EXPECT_EQ(n, 0);
    // The pending hooks are harmless no-ops.
    Csys other;
    // A second console is needed because the names are already taken in cs, where registering
    // again would fail.
    ASSERT_EQ(csys_init_with_core(&other), 0);
    CvarValues other_values;
    ASSERT_EQ(cvar_table_register(&other, &other_values, cvar_hooks_pending()), 0);
    EXPECT_EQ(csys_execute(&other, "fullscreen 0;lgr x;freespy 1;hidden 1", true, 1), 0);
    EXPECT_EQ(other_values.hidden, 1);
    // Freed by hand, since the fixture only knows about cs.
    csys_free(&other);
}

}  // namespace
