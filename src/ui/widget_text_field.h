// Text fields: a line the user types into, shown in a label as the text
// followed by the cursor character. A text too wide for the field shows only
// its tail, right-aligned, so the cursor stays in view. Typed and pasted text
// is appended byte by byte, skipping the bytes the field's character set
// refuses, up to the field's maximum length; copy and cut take the whole
// text to the clipboard.
#pragma once
#include <cstdint>

#include "base/ui_queue.h"

#include "ui/charsets.h"
#include "ui/widget_label.h"

constexpr int TEXT_FIELD_MAX_LENGTH = 256;  // characters held + 1
constexpr char TEXT_FIELD_CURSOR = '_';

struct TextField {
    Label label;
    TextStyle normal_style;
    TextStyle tail_style;  // the same, right-aligned
    int32_t max_length = TEXT_FIELD_MAX_LENGTH;
    const Charset* charset = nullptr;  // null: any byte
    // Byte 0 is the cursor character, the text follows from byte 1.
    char buffer[TEXT_FIELD_MAX_LENGTH + 1] = {TEXT_FIELD_CURSOR};
};

void text_field_init(TextField& field, int32_t x, int32_t y, int32_t width, const TextStyle& style);
inline const char* text_field_text(const TextField& field) { return field.buffer + 1; }
int32_t text_field_length(const TextField& field);

// Holds at most n characters from now on (255 when n is larger); a longer
// text is cut.
void text_field_set_max_length(TextField& field, int32_t n);
// The set the field accepts (null: any byte). The text already held stays.
void text_field_set_charset(TextField& field, const Charset* charset);
// '\0' shows no cursor (an unfocused field, for instance).
void text_field_set_cursor(TextField& field, char cursor);
void text_field_set_style(TextField& field, const TextStyle& style);
void text_field_set_pos(TextField& field, int32_t x, int32_t y);
void text_field_set_width(TextField& field, int32_t width);

// Replaces the text, filtered and cut as typed text is.
void text_field_set_text(TextField& field, const char* text);
// Appends typed or pasted text; false when no byte was taken.
bool text_field_type(TextField& field, const char* text);
// Removes the last character; false when empty.
bool text_field_backspace(TextField& field);
void text_field_clear(TextField& field);

// The clipboard: copy puts the whole text there; cut does so and empties a
// non-empty field; paste appends the clipboard's text. Each is false when
// the field did not change (copy: when there was nothing to copy).
bool text_field_copy(const TextField& field);
bool text_field_cut(TextField& field);
bool text_field_paste(TextField& field);

// The editing requests a field answers (UI_REQ_BACKSPACE, UI_REQ_COPY,
// UI_REQ_CUT, UI_REQ_PASTE): true when the code is one of them.
bool text_field_handle_request(TextField& field, int code);
// Typed text (UI_IN_TEXT) and the editing requests; false for anything else.
bool text_field_handle_message(TextField& field, const UiMessage& message);

void text_field_draw(TextField& field, const Mat4& projection);
