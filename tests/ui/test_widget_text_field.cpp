// Text fields: what each character set lets through, the maximum length,
// backspace and clear, the label showing the text and cursor (the tail,
// right-aligned, when too wide), and copy, cut and paste through the real
// clipboard of a hidden window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../common/clipboard_lock.h"
#include "../render/gl_fixture.h"
#include "platform/clipboard.h"
#include "ui/widget_text_field.h"
#include "widget_fixture.h"

namespace {

TextField make_field(int32_t width = -1) {
    TextField f;
    text_field_init(f, 4, 2, width, widget_test::style());
    return f;
}

TEST(TextField, TypingThroughEachCharacterSet) {
    struct Case {
        const char* name;
        const Charset* set;
        int32_t max;  // -1: the default
        const char* typed;
        const char* held;
    } cases[] = {
        {"any byte", nullptr, -1, "a b.c/\x80", "a b.c/\x80"},
        {"names: no spaces or dots", &charset_names(), -1, "my lev.el-2!", "mylevel-2!"},
        {"text: spaces, commas, dots", &charset_text(), -1, "a b,c.d/e\"f?", "a b,c.def"},
        {"user: no space, some high bytes", &charset_user(), 20, "k u\xE2\xE9\x80~", "ku\xE2~"},
        {"user: 20 characters", &charset_user(), 20, "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
        {"password: space and high bytes", &charset_password(), 65, "p w\xE2\x80\x7F", "p w\xE2"},
        {"refused bytes do not count", &charset_names(), 3, ". . a.b.c.d", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextField f = make_field();
        text_field_set_charset(f, c.set);
        if (c.max >= 0) text_field_set_max_length(f, c.max);
        text_field_type(f, c.typed);
        EXPECT_STREQ(text_field_text(f), c.held);
        // Replacing the text filters the same way.
        text_field_set_text(f, c.typed);
        EXPECT_STREQ(text_field_text(f), c.held);
    }
}

TEST(TextField, MaximumLengthBackspaceAndClear) {
    TextField f = make_field();
    EXPECT_EQ(f.max_length, 256);
    const std::string many(300, 'x');
    EXPECT_TRUE(text_field_type(f, many.c_str()));
    EXPECT_EQ(text_field_length(f), 255);
    EXPECT_FALSE(text_field_type(f, "y"));  // full

    text_field_set_max_length(f, 20);
    EXPECT_EQ(f.max_length, 21);
    EXPECT_EQ(text_field_length(f), 20);  // cut
    text_field_set_max_length(f, 1000);
    EXPECT_EQ(f.max_length, 256);

    text_field_set_text(f, "ab");
    EXPECT_TRUE(text_field_backspace(f));
    EXPECT_STREQ(text_field_text(f), "a");
    EXPECT_TRUE(text_field_backspace(f));
    EXPECT_FALSE(text_field_backspace(f));  // empty
    text_field_set_text(f, "abc");
    text_field_clear(f);
    EXPECT_STREQ(text_field_text(f), "");
    EXPECT_STREQ(f.label.text, "_");

    // Typing nothing the set takes changes nothing.
    text_field_set_charset(f, &charset_names());
    EXPECT_FALSE(text_field_type(f, " ."));
    EXPECT_STREQ(text_field_text(f), "");
}

// The label shows text and cursor; a text too wide shows its tail,
// right-aligned, so that the cursor stays in view.
TEST(TextField, ShowsTheTailWhenTooWide) {
    TextField f = make_field(40);  // five glyphs
    text_field_type(f, "abc");
    EXPECT_STREQ(f.label.text, "abc_");
    EXPECT_EQ(f.label.style.flags, 0);
    text_field_type(f, "defgh");
    EXPECT_STREQ(f.label.text, "efgh_");
    EXPECT_EQ(f.label.style.flags, TEXT_STYLE_RIGHT);
    text_field_backspace(f);
    text_field_backspace(f);
    text_field_backspace(f);
    text_field_backspace(f);
    EXPECT_STREQ(f.label.text, "abcd_");
    EXPECT_EQ(f.label.style.flags, 0);

    widget_test::Recorder rec;
    text_field_type(f, "xyz");
    text_field_draw(f, widget_test::projection());
    ASSERT_EQ(rec.texts(), std::vector<std::string>{"dxyz_"});
    EXPECT_EQ(rec.ops.back().x, 4 + 40);  // the right end of the field
    rec.take();
    text_field_draw(f, widget_test::projection());
    EXPECT_TRUE(rec.ops.empty());

    // Without a cursor only the text shows.
    text_field_set_cursor(f, '\0');
    EXPECT_STREQ(f.label.text, "cdxyz");
}

// The real clipboard needs the window system, and this process alone on it.
class TextFieldClipboard : public gl_test::GlTest {
    ClipboardLock lock_;
};

TEST_F(TextFieldClipboard, CopyCutAndPaste) {
    TextField f = make_field();
    text_field_set_charset(f, &charset_names());
    text_field_set_text(f, "level1");
    EXPECT_TRUE(text_field_copy(f));
    char* got = clipboard_get();
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "level1");
    clipboard_release(got);
    EXPECT_STREQ(text_field_text(f), "level1");  // copy keeps the text

    EXPECT_TRUE(text_field_cut(f));
    EXPECT_STREQ(text_field_text(f), "");
    EXPECT_FALSE(text_field_cut(f));  // nothing left to cut
    EXPECT_FALSE(text_field_copy(f));

    // Pasted text is typed text: appended, filtered and cut to the length.
    clipboard_set("my lev.el\xE9");
    text_field_set_text(f, "x");
    text_field_set_max_length(f, 6);
    EXPECT_TRUE(text_field_paste(f));
    EXPECT_STREQ(text_field_text(f), "xmylev");
    EXPECT_FALSE(text_field_paste(f));  // full
}

// What a panel hands on: typed text and the editing requests.
TEST_F(TextFieldClipboard, MessagesAPanelPassesOn) {
    TextField f = make_field();
    UiMessage typed = ui_message(UI_ANY, UI_ANY, UI_IN_TEXT);
    std::memset(typed.payload, 'k', UI_TEXT_SIZE);  // no terminator in the payload
    EXPECT_TRUE(text_field_handle_message(f, typed));
    EXPECT_EQ(std::string(text_field_text(f)), std::string(UI_TEXT_SIZE, 'k'));

    struct Case {
        int code;
        const char* after;
    } cases[] = {
        {UI_REQ_BACKSPACE, "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
        {UI_REQ_COPY, "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
        {UI_REQ_CUT, ""},
        {UI_REQ_PASTE, "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
        {UI_REQ_PASTE, "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(text_field_handle_message(f, ui_request(UI_ANY, UI_ANY, c.code)));
        EXPECT_STREQ(text_field_text(f), c.after);
    }
    EXPECT_FALSE(text_field_handle_message(f, ui_request(UI_ANY, UI_ANY, UI_REQ_RETURN)));
    EXPECT_FALSE(text_field_handle_message(f, ui_message(UI_ANY, UI_ANY, UI_IN_TITLE)));
}

}  // namespace
