/*
 * Checks the text prompt and the question dialog as plain models without a window: text and events
 * go in, and the results are read from the field, the returned panel answer and the recorder. A
 * prompt is opened with a command template, filters what is inserted, and on return puts the
 * field's text into the template and sends the line. A question sends the command of its selected
 * answer, if it has one. The answer PANEL_HIDE_BACK closes the dialog, while PANEL_STAY keeps it
 * open.
 */
#include <gtest/gtest.h>

#include "panel_out_fixture.h"
#include "sim/level_names.h"
#include "ui/dialog_model.h"

namespace {

// One insert into an empty prompt, with the text and hint expected after it. The hint names the
// first character refused in that insert and outlasts later ones that are taken: "my level.v2"
// reports the space, not the dot, although "v2" still goes in.
struct TypeCase {
    const char* accepted;  // null: any character
    int max_length;
    const char* typed;
    const char* field;
    const char* hint;  // what the prompt says about what it did not take
};

// A prompt refuses characters outside its set and stops at its length.
const TypeCase kTyping[] = {
    {LEVEL_NAME_CHARACTERS, 16, "my level.v2", "mylevelv2", "spaces cannot be used here"},
    {LEVEL_NAME_CHARACTERS, 16, "../../etc/passwd", "etcpasswd", "\".\" cannot be used here"},
    {LEVEL_NAME_CHARACTERS, 4, "abcdef", "abcd", "at most 4 characters"},
    {LEVEL_NAME_CHARACTERS, 16, "run\xE9", "run", "\"\xE9\" cannot be used here"},
    {nullptr, 255, "any \"thing\" at all", "any \"thing\" at all", ""},
    {"ab", 20, "abcabc\x01", "abab", "\"c\" cannot be used here"},
    {"ab", 20, "ab\x01", "ab", ""},  // a control byte is no character to report
};

TEST(TextPrompt, FieldKeepsOnlyAcceptedCharactersUpToItsLength) {
    for (const TypeCase& c : kTyping) {
        TextPrompt prompt;
        text_prompt_open(prompt, "Enter level name:", "", "lev \"%s\"", c.max_length, c.accepted);
        dialog_field_insert(prompt.field, c.typed);
        EXPECT_STREQ(prompt.field.text, c.field) << c.typed;
        EXPECT_STREQ(prompt.field.hint, c.hint) << c.typed;
    }
    // The hint goes with the next character taken or erased.
    TextPrompt prompt;
    text_prompt_open(prompt, "Enter level name:", "", "lev \"%s\"", 16, LEVEL_NAME_CHARACTERS);
    // A lone space is refused, so the field stays empty and only the hint changes.
    dialog_field_insert(prompt.field, " ");
    EXPECT_STRNE(prompt.field.hint, "");
    dialog_field_insert(prompt.field, "a");
    EXPECT_STREQ(prompt.field.hint, "");
    dialog_field_insert(prompt.field, " ");
    dialog_field_backspace(prompt.field);
    EXPECT_STREQ(prompt.field.hint, "");
}

// The prompt opens with text already in it. Backspace takes off the final 4 and the insert adds 9,
// which gives 01x1239 in the command. Running it also clears the field, so the second return meets
// an empty one.
TEST(TextPrompt, ReturnRunsTheTemplateAndHidesBack) {
    PanelRecorder rec;
    TextPrompt prompt;
    text_prompt_open(prompt, "Enter replay name:", "01x1234", "saverec \"%s\"", 32, LEVEL_NAME_CHARACTERS);
    EXPECT_STREQ(prompt.field.text, "01x1234");
    text_prompt_event(prompt, PANEL_EV_BACKSPACE, rec.out);
    dialog_field_insert(prompt.field, "9");
    EXPECT_EQ(text_prompt_event(prompt, PANEL_EV_RETURN, rec.out), PANEL_HIDE_BACK);
    EXPECT_EQ(rec.take(), "saverec \"01x1239\"");
    EXPECT_STREQ(prompt.field.text, "");
    // An empty field runs nothing and keeps the prompt open.
    EXPECT_EQ(text_prompt_event(prompt, PANEL_EV_RETURN, rec.out), PANEL_STAY);
    EXPECT_EQ(text_prompt_event(prompt, PANEL_EV_CANCEL, rec.out), PANEL_HIDE_BACK);
    EXPECT_EQ(rec.take(), "");
}

TEST(TextPrompt, TypedQuotesCannotLeaveTheTemplatesQuotes) {
    char command[256];
    // Each quote and backslash in the value gets a backslash before it, so the semicolons stay
    // inside the quoted argument and do not split the line. The backslash at the end needs this
    // too, or it would escape the template's closing quote.
    ASSERT_TRUE(dialog_format_command(command, sizeof command, "login \"bob\" \"%s\"", "pa\"ss;exit;\\"));
    EXPECT_STREQ(command, "login \"bob\" \"pa\\\"ss;exit;\\\\\"");
    // The template's %% becomes one percent sign, while %d and %n in the value are copied as plain
    // text: the value is never read as a format.
    ASSERT_TRUE(dialog_format_command(command, sizeof command, "say \"100%% %s\"", "%d%n"));
    EXPECT_STREQ(command, "say \"100% %d%n\"");
    char small[8];
    // The full line takes 12 characters and a terminator, which 8 bytes cannot hold, so the call
    // reports failure.
    EXPECT_FALSE(dialog_format_command(small, sizeof small, "lev \"%s\"", "abcdef"));
}

TEST(TextPrompt, ClipboardEditsTheField) {
    PanelRecorder rec;
    TextPrompt prompt;
    text_prompt_open(prompt, "Download level:", "abc", "dllev \"%s\"", 16, LEVEL_NAME_CHARACTERS);
    text_prompt_event(prompt, PANEL_EV_CUT, rec.out);
    EXPECT_EQ(rec.clipboard, "abc");
    EXPECT_STREQ(prompt.field.text, "");
    rec.clipboard = "x y/z";
    // Pasted text passes the same filter as typed text: "x y/z" leaves "xyz". The second paste
    // adds to the field and does not replace it.
    text_prompt_event(prompt, PANEL_EV_PASTE, rec.out);
    text_prompt_event(prompt, PANEL_EV_PASTE, rec.out);
    EXPECT_STREQ(prompt.field.text, "xyzxyz");
    text_prompt_event(prompt, PANEL_EV_COPY, rec.out);
    EXPECT_EQ(rec.clipboard, "xyzxyz");
    EXPECT_STREQ(prompt.field.text, "xyzxyz");
}

// The password prompt shows stars, keeps the password off the clipboard and
// still hands the real text to its command.
TEST(TextPrompt, SecretPromptShowsStarsAndKeepsTheClipboardOut) {
    PanelRecorder rec;
    TextPrompt prompt;
    // The null set accepts any character, as a password needs, and the last argument makes the
    // prompt secret.
    text_prompt_open(prompt, "Enter password:", "", "login \"bob\" \"%s\"", 65, nullptr, true);
    dialog_field_insert(prompt.field, "s3cret");
    char shown[256];
    text_prompt_shown(prompt, shown, sizeof shown);
    EXPECT_STREQ(shown, "******");
    rec.clipboard = "before";
    text_prompt_event(prompt, PANEL_EV_COPY, rec.out);
    // A cut that is kept off the clipboard must not empty the field either, or the text would be
    // lost.
    text_prompt_event(prompt, PANEL_EV_CUT, rec.out);
    EXPECT_EQ(rec.clipboard, "before");
    EXPECT_STREQ(prompt.field.text, "s3cret");
    EXPECT_EQ(text_prompt_event(prompt, PANEL_EV_RETURN, rec.out), PANEL_HIDE_BACK);
    EXPECT_EQ(rec.take(), "login \"bob\" \"s3cret\"");
    // An ordinary prompt opened afterwards shows its text again.
    text_prompt_open(prompt, "Enter level name:", "abc", "lev \"%s\"", 16, LEVEL_NAME_CHARACTERS);
    text_prompt_shown(prompt, shown, sizeof shown);
    EXPECT_STREQ(shown, "abc");
}

// The last argument of question_open picks the answer selected at first, here No, so a return
// pressed at once deletes nothing. A null command runs nothing but still closes the dialog.
TEST(QuestionDialog, ConfirmationRunsYesAndNothingForNo) {
    const char* labels[] = {"Yes", "No"};
    const char* commands[] = {"deleterec \"a\" y", nullptr};
    PanelRecorder rec;
    Question q;
    question_open(q, "Delete replay: a?", labels, commands, 2, 1);
    EXPECT_EQ(q.selected, 1);
    EXPECT_EQ(question_event(q, PANEL_EV_RETURN, 0, rec.out), PANEL_HIDE_BACK);
    EXPECT_EQ(rec.take(), "");
    question_open(q, "Delete replay: a?", labels, commands, 2, 1);
    question_event(q, PANEL_EV_SELECTUP, 1, rec.out);
    // The second step up finds the cursor already on row 0 and must leave it there, not wrap round
    // to No.
    question_event(q, PANEL_EV_SELECTUP, 1, rec.out);
    EXPECT_EQ(q.selected, 0);
    EXPECT_EQ(question_event(q, PANEL_EV_RETURN, 0, rec.out), PANEL_HIDE_BACK);
    EXPECT_EQ(rec.take(), "deleterec \"a\" y");
    // Five steps down in a list of two stop at the last answer, row 1.
    question_event(q, PANEL_EV_SELECTDN, 5, rec.out);
    EXPECT_EQ(q.selected, 1);
    EXPECT_EQ(question_event(q, PANEL_EV_CANCEL, 0, rec.out), PANEL_HIDE_BACK);
}

}  // namespace
