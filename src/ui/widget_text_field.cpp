// Text field editing and what its label shows.
#include "ui/widget_text_field.h"

#include <cstring>

#include "base/strings.h"
#include "platform/clipboard.h"
#include "render/font.h"

namespace {

// Edits one line of text and derives from it what the label shows. Changes go to the buffer first,
// and refresh_label then rebuilds the label from text and cursor, choosing the style by measured
// width. Typing, pasting and replacing share append_filtered, so the character set and length
// limit apply to them alike. Requests and messages lead to the same editing functions, but their
// result tells whether the message was handled, not whether the text changed.
char* text_of(TextField& f) { return f.buffer + 1; }

// Shows the text and the cursor: whole in the normal style when it fits the
// width, else its tail that fits in the tail style.
void refresh_label(TextField& f) {
    char shown[TEXT_FIELD_MAX_LENGTH + 1];
    copy_bounded(shown, text_of(f));
    const size_t n = std::strlen(shown);
    // A text of 255 characters puts the cursor at index 255 and the terminator at 256, the array's
    // last byte. A '\0' cursor simply ends the string here.
    shown[n] = f.buffer[0];
    shown[n + 1] = '\0';
    const Font* font = f.normal_style.font;
    Label& label = f.label;
    // Without a font there is nothing to measure, and a negative width sets no limit; both count
    // as fitting.
    if (!font || label.width < 0 || text_width(shown, *font) <= label.width) {
        label_set_style(label, f.normal_style);
        // Whatever does not fit a label's 255 characters is the text's head.
        const size_t len = std::strlen(shown);
        // 255 characters plus the cursor make 256, so one character is skipped at the front and
        // the cursor survives.
        label_set_text(label, len < LABEL_TEXT_SIZE ? shown : shown + (len - (LABEL_TEXT_SIZE - 1)));
        return;
    }
    label_set_style(label, f.tail_style);
    const char* tail = text_fit_tail(shown, label.width, *font);
    const size_t len = std::strlen(tail);
    label_set_text(label, len < LABEL_TEXT_SIZE ? tail : tail + (len - (LABEL_TEXT_SIZE - 1)));
}

// Appends the accepted bytes of text while there is room; the count taken.
int append_filtered(TextField& f, const char* text) {
    // max_length includes the terminator, so the limit passed on is one less.
    return charset_append(text_of(f), static_cast<size_t>(f.max_length - 1), f.charset, text);
}

}  // namespace

void text_field_init(TextField& field, int32_t x, int32_t y, int32_t width, const TextStyle& style) {
    field = TextField{};
    label_init(field.label, x, y, width, style);
    field.normal_style = style;
    field.tail_style = style;
    // The centre bit is cleared before the right bit is set, so the style does not ask for two
    // alignments at once.
    field.tail_style.flags = static_cast<uint8_t>((style.flags & ~TEXT_STYLE_CENTRE) | TEXT_STYLE_RIGHT);
    refresh_label(field);
}

int32_t text_field_length(const TextField& field) { return static_cast<int32_t>(std::strlen(field.buffer + 1)); }

void text_field_set_max_length(TextField& field, int32_t n) {
    if (n < 0) n = 0;
    // A limit of 10 is stored as 11, for the terminator. Comparing before adding also keeps n + 1
    // from overflowing for a huge n.
    field.max_length = n >= TEXT_FIELD_MAX_LENGTH ? TEXT_FIELD_MAX_LENGTH : n + 1;
    char* t = text_of(field);
    // The cut must happen before the refresh, or the label would still show the longer text.
    if (std::strlen(t) > static_cast<size_t>(field.max_length - 1)) t[field.max_length - 1] = '\0';
    refresh_label(field);
}

void text_field_set_charset(TextField& field, const Charset* charset) { field.charset = charset; }

void text_field_set_cursor(TextField& field, char cursor) {
    field.buffer[0] = cursor;
    refresh_label(field);
}

void text_field_set_style(TextField& field, const TextStyle& style) {
    field.normal_style = style;
    field.tail_style = style;
    field.tail_style.flags = static_cast<uint8_t>((style.flags & ~TEXT_STYLE_CENTRE) | TEXT_STYLE_RIGHT);
    refresh_label(field);
}

// A move does not change how much text fits, so the label needs no rebuilding, unlike after a
// change of width.
void text_field_set_pos(TextField& field, int32_t x, int32_t y) { label_set_pos(field.label, x, y); }

void text_field_set_width(TextField& field, int32_t width) {
    // The label's width is set first because refresh_label measures against it.
    label_set_width(field.label, width);
    refresh_label(field);
}

void text_field_set_text(TextField& field, const char* text) {
    char copy[TEXT_FIELD_MAX_LENGTH + 1];
    copy_bounded(copy, text);  // text may be the field's own
    text_of(field)[0] = '\0';
    append_filtered(field, copy);
    // Runs even when every byte was refused, since the old text is gone by now.
    refresh_label(field);
}

bool text_field_type(TextField& field, const char* text) {
    const int taken = append_filtered(field, text);
    if (taken > 0) refresh_label(field);
    return taken > 0;
}

bool text_field_backspace(TextField& field) {
    char* t = text_of(field);
    const size_t n = std::strlen(t);
    if (n == 0) return false;
    t[n - 1] = '\0';
    refresh_label(field);
    return true;
}

void text_field_clear(TextField& field) {
    text_of(field)[0] = '\0';
    refresh_label(field);
}

bool text_field_copy(const TextField& field) {
    if (field.buffer[1] == '\0') return false;
    clipboard_set(text_field_text(field));
    return true;
}

bool text_field_cut(TextField& field) {
    // An empty field stops here, leaving the clipboard's contents as they were.
    if (!text_field_copy(field)) return false;
    text_field_clear(field);
    return true;
}

bool text_field_paste(TextField& field) {
    char* text = clipboard_get();
    if (!text) return false;
    const bool changed = text_field_type(field, text);
    // The clipboard text is released only after typing has read it, and whether or not any byte
    // was accepted.
    clipboard_release(text);
    return changed;
}

bool text_field_handle_request(TextField& field, int code) {
    switch (code) {
    // The edit's own result is dropped: a backspace in an empty field changes nothing but still
    // counts as answered.
    case UI_REQ_BACKSPACE: text_field_backspace(field); return true;
    case UI_REQ_COPY: text_field_copy(field); return true;
    case UI_REQ_CUT: text_field_cut(field); return true;
    case UI_REQ_PASTE: text_field_paste(field); return true;
    default: return false;
    }
}

bool text_field_handle_message(TextField& field, const UiMessage& message) {
    if (message.kind == UI_IN_TEXT) {
        // One byte more than the payload, so a text that fills it completely still gets its
        // terminator.
        char text[UI_TEXT_SIZE + 1];
        std::memcpy(text, message.payload, UI_TEXT_SIZE);
        text[UI_TEXT_SIZE] = '\0';  // whatever the sender left in the payload
        text_field_type(field, text);
        return true;
    }
    // The kind is checked before the payload is read as a request, because the payload's layout
    // depends on it.
    if (message.kind != UI_IN_REQUEST) return false;
    return text_field_handle_request(field, ui_payload_get<UiRequestPayload>(message).code);
}

void text_field_draw(TextField& field, const Mat4& projection) { label_draw(field.label, projection); }
