/*
 * Drives the console and chat input models without a window: text goes into the input's field, a
 * panel event is sent, and the returned answer says whether the keyboard focus is given back. What
 * the event asked for lands in a PanelRecorder, whose take() joins the requests and empties the
 * list, so each check covers only what came since the last one. The console tests share a fixture
 * that makes a new input for each test, while the chat test builds its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/output_capture.h"
#include "panel_out_fixture.h"
#include "ui/console_model.h"

namespace {

class ConsolePanel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_LE(console_input_init(in_), 0); }
    void TearDown() override { console_input_free(in_); }
    // Typing adds to what the field already holds, so the line arrives as given only if the event
    // before it left the field empty, as Return does.
    int send(const char* line, int event = PANEL_EV_RETURN, bool alt_send = false) {
        console_input_type(in_, line);
        return console_input_event(in_, event, alt_send, rec_.out);
    }
    int event(int ev) { return console_input_event(in_, ev, false, rec_.out); }
    ConsoleInput in_;
    PanelRecorder rec_;
};

TEST_F(ConsolePanel, ReturnRunsTheLineAndGivesTheKeysBack) {
    EXPECT_EQ(send("echo hi"), PANEL_RELEASE_FOCUS);
    EXPECT_EQ(rec_.take(), "echo hi");
    EXPECT_STREQ(in_.field.text, "");
    EXPECT_TRUE(in_.follow_end);
    EXPECT_EQ(send("zoom 2", PANEL_EV_RETURNALT), PANEL_RELEASE_FOCUS);
    EXPECT_EQ(send("zoom 3", PANEL_EV_RETURNALT, true), PANEL_STAY);  // ui_altsend keeps the focus
    EXPECT_EQ(rec_.take(), "zoom 2 | zoom 3");
}

TEST_F(ConsolePanel, HistoryKeepsTheLast64AndWalksNewestFirst) {
    // With 64 places, the 65th line pushes out "echo 1"; index 0 is then "echo 65" and index 63
    // "echo 2".
    for (int i = 1; i <= 65; ++i) send(("echo " + std::to_string(i)).c_str());
    EXPECT_EQ(console_history_count(in_), 64);
    EXPECT_STREQ(console_history_entry(in_, 63), "echo 2");  // the first one was pushed out
    event(PANEL_EV_SELECTUP);
    EXPECT_STREQ(in_.field.text, "echo 65");
    event(PANEL_EV_SELECTUP);
    EXPECT_STREQ(in_.field.text, "echo 64");
    event(PANEL_EV_SELECTDN);
    EXPECT_STREQ(in_.field.text, "echo 65");
    event(PANEL_EV_SELECTDN);  // past the newest: empty
    EXPECT_STREQ(in_.field.text, "");
    EXPECT_EQ(in_.position, -1);
    // 70 steps are more than the 64 entries, which shows that the walk stops at the oldest line
    // instead of wrapping round.
    for (int i = 0; i < 70; ++i) event(PANEL_EV_SELECTUP);
    EXPECT_STREQ(in_.field.text, "echo 2");
    EXPECT_EQ(event(PANEL_EV_CANCEL), PANEL_RELEASE_FOCUS);
    EXPECT_EQ(in_.position, -1);
    EXPECT_STREQ(in_.field.text, "");
}

TEST_F(ConsolePanel, FieldEditing) {
    console_input_type(in_, "bind p x +throttle");
    event(PANEL_EV_BACKSPACE);
    event(PANEL_EV_CUT);
    EXPECT_EQ(rec_.clipboard, "bind p x +throttl");
    EXPECT_STREQ(in_.field.text, "");
    event(PANEL_EV_PASTE);
    EXPECT_STREQ(in_.field.text, "bind p x +throttl");
    event(PANEL_EV_DEACTIVATED);
    EXPECT_STREQ(in_.field.text, "");
    EXPECT_EQ(event(PANEL_EV_RETURN), PANEL_RELEASE_FOCUS);  // empty: nothing runs
    EXPECT_EQ(rec_.take(), "");
}

// Tab completes; when it can add nothing more, the next Tab lists the
// names in the console, and typing in between starts over.
TEST_F(ConsolePanel, TabCompletesAndASecondTabLists) {
    CompleteSource source;
    source.names = [](void*, int, std::vector<std::string>* out) {
        for (const char* name : {"zoom", "zoomin", "zoomout", "recloop"}) out->push_back(name);
    };
    // The input keeps a pointer to this local source, so Tab may be sent only while the test body
    // runs.
    in_.completer = &source;
    console_output_set(&test_output::kCapture);
    test_output::lines().clear();
    console_input_type(in_, "rec");
    event(PANEL_EV_COMPLETE);
    EXPECT_STREQ(in_.field.text, "recloop ");
    // Setting replaces the whole field, where typing would have added to "recloop ".
    dialog_field_set(in_.field, "z");
    event(PANEL_EV_COMPLETE);
    EXPECT_STREQ(in_.field.text, "zoom");
    EXPECT_TRUE(test_output::lines().empty());
    event(PANEL_EV_COMPLETE);  // nothing more to add: the names are listed
    EXPECT_EQ(test_output::lines(), (std::vector<std::string>{"zoom  zoomin  zoomout"}));
    EXPECT_TRUE(in_.follow_end);
    test_output::lines().clear();
    // The field becomes "zoomi", which only "zoomin" fits, so Tab completes the name and adds a
    // space; "zoom" got none because longer names share it.
    console_input_type(in_, "i");
    event(PANEL_EV_COMPLETE);
    EXPECT_STREQ(in_.field.text, "zoomin ");
    dialog_field_set(in_.field, "zoom");
    event(PANEL_EV_COMPLETE);  // a first Tab that adds nothing lists nothing yet
    EXPECT_TRUE(test_output::lines().empty());
    console_input_type(in_, "q");
    event(PANEL_EV_COMPLETE);  // no name fits
    event(PANEL_EV_COMPLETE);
    EXPECT_STREQ(in_.field.text, "zoomq");
    EXPECT_TRUE(test_output::lines().empty());
    console_output_set(nullptr);
}

TEST(ChatPanel, ReturnHandsTheLineToTheChatSender) {
    PanelRecorder rec;
    ChatInput in;
    chat_input_init(in);
    dialog_field_insert(in.field, "hi all");
    EXPECT_EQ(chat_input_event(in, PANEL_EV_RETURN, false, rec.out), PANEL_RELEASE_FOCUS);
    // The slash line also reaches the chat sender unchanged; the input itself does not run it as a
    // console command.
    dialog_field_insert(in.field, "/zoom 2");
    EXPECT_EQ(chat_input_event(in, PANEL_EV_RETURNALT, true, rec.out), PANEL_STAY);
    EXPECT_EQ(rec.take(), "chat hi all | chat /zoom 2");
    dialog_field_insert(in.field, "draft");
    EXPECT_EQ(chat_input_event(in, PANEL_EV_CANCEL, false, rec.out), PANEL_RELEASE_FOCUS);
    EXPECT_STREQ(in.field.text, "");
}

}  // namespace
