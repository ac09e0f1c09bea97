// The connect form of the Online entry without a window: where it opens, how
// the rows are moved through, what typing does, and the `online` command it
// sends (or why it does not).
#include <gtest/gtest.h>

#include <string>

#include "panel_out_fixture.h"
#include "ui/connect_form.h"

namespace {

struct Form {
    ConnectForm form;
    PanelRecorder rec;
    Form() { connect_form_init(form); }
    PanelAnswer ev(int event, int argument = 0) { return connect_form_event(form, event, argument, rec.out); }
    std::string value(int row) {
        char text[DIALOG_TEXT_SIZE];
        connect_form_value(form, row, text, sizeof text);
        return text;
    }
};

// It opens on the first row that needs typing.
TEST(ConnectForm, OpensOnTheFirstRowToType) {
    const struct {
        ConnectFormStart start;
        int row;
    } cases[] = {
        {{"", 4000, "bob", true}, CONNECT_ROW_HOST},
        {{"localhost", 4000, "", false}, CONNECT_ROW_NAME},
        {{"localhost", 4000, "bob", false}, CONNECT_ROW_PASSWORD},
        {{"localhost", 4000, "bob", true}, CONNECT_ROW_CONNECT},
    };
    for (const auto& c : cases) {
        Form f;
        connect_form_open(f.form, c.start);
        EXPECT_EQ(f.form.selected, c.row) << c.start.host << "/" << c.start.name;
        EXPECT_EQ(f.value(CONNECT_ROW_PORT), "4000");
    }
}

TEST(ConnectForm, RowsAreWalkedByTabArrowsAndReturnAndTypingGoesToTheRow) {
    Form f;
    connect_form_open(f.form, {"localhost", 4000, "", false});
    ASSERT_EQ(f.form.selected, CONNECT_ROW_NAME);
    connect_form_type(f.form, "b o");  // no spaces in a name: said, not dropped silently
    EXPECT_EQ(f.value(CONNECT_ROW_NAME), "bo");
    EXPECT_STREQ(connect_form_hint(f.form), "spaces cannot be used here");
    f.ev(PANEL_EV_BACKSPACE);
    connect_form_type(f.form, "bob");
    EXPECT_EQ(f.value(CONNECT_ROW_NAME), "bbob");
    f.ev(PANEL_EV_SELECTUP);
    connect_form_type(f.form, "x1");  // the port takes digits only
    EXPECT_EQ(f.value(CONNECT_ROW_PORT), "40001");
    f.ev(PANEL_EV_BACKSPACE);
    EXPECT_EQ(f.ev(PANEL_EV_RETURN), PANEL_STAY);  // Return on a field: the next row
    EXPECT_EQ(f.form.selected, CONNECT_ROW_NAME);
    f.ev(PANEL_EV_COMPLETE);  // Tab
    EXPECT_EQ(f.form.selected, CONNECT_ROW_PASSWORD);
    connect_form_type(f.form, "pass word");
    EXPECT_EQ(f.value(CONNECT_ROW_PASSWORD), "*********");
    f.ev(PANEL_EV_COPY);  // a password never reaches the clipboard
    EXPECT_EQ(f.rec.clipboard, "");
    f.ev(PANEL_EV_COMPLETE);
    f.ev(PANEL_EV_COMPLETE);
    EXPECT_EQ(f.form.selected, CONNECT_ROW_CANCEL);
    f.ev(PANEL_EV_COMPLETE);  // round to the first row
    EXPECT_EQ(f.form.selected, CONNECT_ROW_HOST);
    f.ev(PANEL_EV_SELECT, CONNECT_ROW_CANCEL);  // the pointer
    f.ev(PANEL_EV_RETURN);
    EXPECT_EQ(f.rec.take(), "focus main");
    EXPECT_EQ(f.ev(PANEL_EV_CANCEL), PANEL_STAY);
    EXPECT_EQ(f.rec.take(), "focus main");
}

// Connect sends the `online` command with everything typed, quoted; the
// password is forgotten once sent; what is missing is said and selected.
TEST(ConnectForm, ConnectSendsTheOnlineCommandOrSaysWhatIsMissing) {
    const struct {
        ConnectFormStart start;
        const char* password;
        const char* said;
        int row;  // selected afterwards
        const char* hint;
    } cases[] = {
        {{"localhost", 4000, "bob", false}, "se\"cret", "online \"localhost:4000\" \"bob\" \"se\\\"cret\" | focus main",
         CONNECT_ROW_CONNECT, ""},
        {{"::1", 4100, "bob", false}, "pw", "online \"[::1]:4100\" \"bob\" \"pw\" | focus main", CONNECT_ROW_CONNECT, ""},
        {{"localhost", 4000, "bob", true}, "", "online \"localhost:4000\" \"bob\" | focus main", CONNECT_ROW_CONNECT, ""},
        {{"localhost", 4000, "bob", false}, "", "", CONNECT_ROW_PASSWORD, "Type your password"},
        {{"", 4000, "bob", false}, "pw", "", CONNECT_ROW_HOST, "Type the server's host name or address"},
        {{"localhost", 0, "bob", false}, "pw", "", CONNECT_ROW_PORT, "The port is a number from 1 to 65535"},
        {{"localhost", 4000, "", false}, "pw", "", CONNECT_ROW_NAME, "Type your name on the server"},
    };
    for (const auto& c : cases) {
        Form f;
        connect_form_open(f.form, c.start);
        dialog_field_set(f.form.fields[CONNECT_ROW_PASSWORD], c.password);
        f.ev(PANEL_EV_SELECT, CONNECT_ROW_CONNECT);
        EXPECT_EQ(f.ev(PANEL_EV_RETURN), PANEL_STAY);
        EXPECT_EQ(f.rec.take(), c.said) << c.start.host << "/" << c.start.name;
        EXPECT_EQ(f.form.selected, c.row) << c.start.host << "/" << c.start.name;
        EXPECT_EQ(std::string(f.form.hint), c.hint);
        if (c.said[0]) {
            EXPECT_EQ(f.form.fields[CONNECT_ROW_PASSWORD].text[0], '\0') << "the password stays after sending";
        }
    }
}

// What was typed stays for the next time, even where the settings were
// cleared (a refused login clears the name); the password does not.
TEST(ConnectForm, WhatWasTypedIsThereAgainButNotThePassword) {
    Form f;
    connect_form_open(f.form, {"localhost", 4000, "", false});
    connect_form_type(f.form, "ann");
    f.ev(PANEL_EV_SELECTUP);
    f.ev(PANEL_EV_BACKSPACE);
    connect_form_type(f.form, "1");
    f.ev(PANEL_EV_SELECT, CONNECT_ROW_PASSWORD);
    connect_form_type(f.form, "pw");
    f.ev(PANEL_EV_CANCEL);
    connect_form_open(f.form, {"localhost", 4000, "", false});
    EXPECT_EQ(f.value(CONNECT_ROW_HOST), "localhost");
    EXPECT_EQ(f.value(CONNECT_ROW_PORT), "4001");
    EXPECT_EQ(f.value(CONNECT_ROW_NAME), "ann");
    EXPECT_EQ(f.value(CONNECT_ROW_PASSWORD), "");
    EXPECT_EQ(f.form.selected, CONNECT_ROW_PASSWORD);
    // A kept hash for the name shows as such and lets the password be empty.
    connect_form_open(f.form, {"localhost", 4000, "ann", true});
    EXPECT_EQ(f.value(CONNECT_ROW_PASSWORD), "(kept)");
    EXPECT_EQ(f.form.selected, CONNECT_ROW_CONNECT);
}

}  // namespace
