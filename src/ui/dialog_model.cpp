/*
 * Keeps the state of the one-line prompt and of the question, and decides what each panel event
 * does to it. dialog_field_setup sets a field's limit and character table and has to run before
 * text goes in; default and pasted text then both pass through dialog_field_insert, which filters
 * them and leaves the hint. On Return the prompt's text is escaped into its command template and
 * handed to panel_run. The returned PanelAnswer tells whether the dialog stays or hides.
 */
#include "ui/dialog_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/strings.h"
#include "ui/quote.h"

void dialog_field_setup(DialogField& field, int max_length, const char* accepted_characters) {
    // Keeps one byte of text for the closing zero: a limit of 300 becomes 255.
    field.max_length = std::clamp(max_length, 0, DIALOG_TEXT_SIZE - 1);
    if (accepted_characters) {
        charset_from_list(field.accepted, accepted_characters);
    } else {
        field.accepted = Charset{};
        for (int c = 0x20; c < 256; ++c) field.accepted.accepted[c] = c != 0x7F;
    }
    field.text[0] = '\0';
    field.hint[0] = '\0';
}

void dialog_field_insert(DialogField& field, const char* text) {
    const size_t before = std::strlen(field.text);
    charset_append(field.text, static_cast<size_t>(field.max_length), &field.accepted, text);
    field.hint[0] = '\0';
    // Nothing typed is dropped without a word: the first refused byte, or
    // the limit, is named under the field.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (charset_accepts(&field.accepted, *p)) continue;
        if (*p == ' ') {
            std::snprintf(field.hint, sizeof field.hint, "spaces cannot be used here");
        } else if (*p < 0x20 || *p == 0x7F) {
            // Control bytes, such as the line break of a pasted line, are dropped without a hint.
            continue;
        } else {
            std::snprintf(field.hint, sizeof field.hint, "\"%c\" cannot be used here", *p);
        }
        // The first refused byte wins, and the limit is then not reported.
        return;
    }
    const size_t after = std::strlen(field.text);
    size_t wanted = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        wanted += charset_accepts(&field.accepted, *p);
    }
    // With a limit of 5 and "abc" in the field, inserting "def" takes 2 bytes of the 3 wanted, so
    // the limit is reported.
    if (after - before < wanted) std::snprintf(field.hint, sizeof field.hint, "at most %d characters", field.max_length);
}

// text must not be the field's own text, which is emptied before it is read. The result can be
// shorter than text, with the reason in the hint.
void dialog_field_set(DialogField& field, const char* text) {
    field.text[0] = '\0';
    dialog_field_insert(field, text);
}

void dialog_field_backspace(DialogField& field) {
    field.hint[0] = '\0';
    size_t n = std::strlen(field.text);
    if (n) field.text[n - 1] = '\0';
}

bool dialog_field_edit(DialogField& field, int event, const PanelOut& out) {
    switch (event) {
        case PANEL_EV_BACKSPACE: dialog_field_backspace(field); return true;
        case PANEL_EV_COPY:
        case PANEL_EV_CUT:
            // An empty field leaves the clipboard as it was.
            if (field.text[0] && out.clipboard_set) out.clipboard_set(out.user, field.text);
            if (event == PANEL_EV_CUT) field.text[0] = '\0';
            return true;
        case PANEL_EV_PASTE:
            if (out.clipboard_get) {
                char* text = out.clipboard_get(out.user);
                if (text) {
                    dialog_field_insert(field, text);
                    // Released only after the insert has read it.
                    if (out.clipboard_release) out.clipboard_release(out.user, text);
                }
            }
            return true;
        default: return false;
    }
}

// On false, out may hold an unfinished command with no closing zero, so it must not be used.
bool dialog_format_command(char* out, size_t size, const char* command_template, const char* text) {
    // Room for two bytes for each of 255 characters and the closing zero, in case every one needs
    // an escape.
    char escaped[2 * DIALOG_TEXT_SIZE];
    if (!quote_escape(escaped, text, sizeof escaped)) return false;
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 >= size) return false;
        out[n++] = c;
        return true;
    };
    for (const char* p = command_template; *p; ++p) {
        // Only the template is scanned, so a "%s" typed by the user stays plain text. With the
        // template edittitle "%s" and the text Hill, the command is edittitle "Hill". A lone
        // percent sign is copied as it is.
        if (p[0] == '%' && p[1] == 's') {
            for (const char* e = escaped; *e; ++e)
                if (!put(*e)) return false;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            if (!put('%')) return false;
            ++p;
        } else if (!put(*p)) {
            return false;
        }
    }
    out[n] = '\0';
    return true;
}

void text_prompt_open(TextPrompt& dialog, const char* prompt, const char* default_text,
                      const char* command_template, int max_length, const char* accepted_characters,
                      bool secret) {
    dialog.secret = secret;
    copy_bounded(dialog.prompt, prompt ? prompt : "");
    copy_bounded(dialog.command_template, command_template ? command_template : "");
    // The limit and table must be set first, since the default text is filtered by them.
    dialog_field_setup(dialog.field, max_length, accepted_characters);
    dialog_field_set(dialog.field, default_text ? default_text : "");
}

PanelAnswer text_prompt_event(TextPrompt& dialog, int event, const PanelOut& out) {
    switch (event) {
        case PANEL_EV_RETURN:
        case PANEL_EV_RETURNALT:
            // Return on an empty line runs nothing and keeps the prompt open.
            if (dialog.field.text[0] == '\0') return PANEL_STAY;
            {
                char command[DIALOG_TEXT_SIZE];
                if (dialog_format_command(command, sizeof command, dialog.command_template, dialog.field.text))
                    panel_run(out, command);
            }
            // The command was built from this text, so it is emptied only now; a password does not
            // stay in the field.
            dialog.field.text[0] = '\0';
            return PANEL_HIDE_BACK;
        case PANEL_EV_CANCEL: dialog.field.text[0] = '\0'; return PANEL_HIDE_BACK;
        case PANEL_EV_COPY:
        case PANEL_EV_CUT:
            // A password never goes to the clipboard, where any program could read it.
            if (dialog.secret) return PANEL_STAY;
            dialog_field_edit(dialog.field, event, out);
            return PANEL_STAY;
        default: dialog_field_edit(dialog.field, event, out); return PANEL_STAY;
    }
}

void text_prompt_shown(const TextPrompt& dialog, char* out, size_t size) {
    if (!size) return;
    if (!dialog.secret) {
        copy_bounded(out, dialog.field.text, size);
        return;
    }
    size_t n = std::min(std::strlen(dialog.field.text), size - 1);
    std::memset(out, '*', n);
    out[n] = '\0';
}

void question_open(Question& dialog, const char* question, const char* const* labels,
                   const char* const* commands, int count, int selected) {
    copy_bounded(dialog.question, question ? question : "");
    dialog.count = std::clamp(count, 0, DIALOG_MAX_OPTIONS);
    for (int i = 0; i < dialog.count; ++i) {
        copy_bounded(dialog.options[i].label, labels[i] ? labels[i] : "");
        copy_bounded(dialog.options[i].command, commands[i] ? commands[i] : "");
    }
    // -1 stands for no options, and Return then only closes the dialog. With two options, a
    // selected of 5 becomes 1.
    dialog.selected = dialog.count ? std::clamp(selected, 0, dialog.count - 1) : -1;
}

PanelAnswer question_event(Question& dialog, int event, int argument, const PanelOut& out) {
    int step = argument > 0 ? argument : 1;
    switch (event) {
        case PANEL_EV_RETURN:
        case PANEL_EV_RETURNALT:
            if (dialog.selected >= 0 && dialog.options[dialog.selected].command[0])
                panel_run(out, dialog.options[dialog.selected].command);
            return PANEL_HIDE_BACK;
        case PANEL_EV_CANCEL: return PANEL_HIDE_BACK;
        case PANEL_EV_SELECT:
            if (dialog.count) dialog.selected = std::clamp(argument, 0, dialog.count - 1);
            return PANEL_STAY;
        case PANEL_EV_SELECTUP:
        case PANEL_EV_SCROLLUP:
            if (dialog.count) dialog.selected = std::max(0, dialog.selected - step);
            return PANEL_STAY;
        case PANEL_EV_SELECTDN:
        case PANEL_EV_SCROLLDN:
            if (dialog.count) dialog.selected = std::min(dialog.count - 1, dialog.selected + step);
            return PANEL_STAY;
        default: return PANEL_STAY;
    }
}
