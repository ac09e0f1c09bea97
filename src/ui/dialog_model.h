// The two dialogs every prompt and confirmation of the program goes through.
// The text prompt asks for one line (a level name, a replay name, a user name
// or password): its field takes at most the maximum length of characters
// from the prompt's set, and return runs the command template with the text
// put in for "%s". The question dialog lists options, each a label and a
// command; return runs the selected option's command. Both answer "hide and
// give the focus back" when they are done.
#pragma once
#include <cstdint>

#include "ui/charsets.h"
#include "ui/panel_event.h"

constexpr int DIALOG_TEXT_SIZE = 256;
constexpr int DIALOG_MAX_OPTIONS = 8;

// The line being typed: at most max_length characters, each accepted by the
// table (all bytes from 0x20 when no set is given).
struct DialogField {
    char text[DIALOG_TEXT_SIZE] = {};
    int max_length = DIALOG_TEXT_SIZE - 1;
    Charset accepted;
    // Why the last typed character was not taken ("\"é\" cannot be used
    // here", "at most 31 characters"), shown under the field; "" when it was.
    char hint[64] = {};
};

void dialog_field_setup(DialogField& field, int max_length, const char* accepted_characters);
// Inserts typed or pasted text, dropping refused bytes, up to the maximum;
// a dropped byte or a full field says so in the hint.
void dialog_field_insert(DialogField& field, const char* text);
void dialog_field_set(DialogField& field, const char* text);
void dialog_field_backspace(DialogField& field);
// Backspace, copy, cut and paste on the field; false for other events.
bool dialog_field_edit(DialogField& field, int event, const PanelOut& out);

struct TextPrompt {
    char prompt[DIALOG_TEXT_SIZE] = {};
    char command_template[DIALOG_TEXT_SIZE] = {};
    DialogField field;
    bool secret = false;  // shown as stars: the password
};

// What ask_text hands over.
void text_prompt_open(TextPrompt& dialog, const char* prompt, const char* default_text,
                      const char* command_template, int max_length, const char* accepted_characters,
                      bool secret = false);
// What the prompt's field shows: the text, or a star per character when the
// prompt is secret.
void text_prompt_shown(const TextPrompt& dialog, char* out, size_t size);
PanelAnswer text_prompt_event(TextPrompt& dialog, int event, const PanelOut& out);

// The command of a template with text for "%s" ("%%" is a percent sign; the
// text is escaped so it stays inside the template's quotes). False when the
// result does not fit.
[[nodiscard]] bool dialog_format_command(char* out, size_t size, const char* command_template, const char* text);

struct QuestionOption {
    char label[DIALOG_TEXT_SIZE];
    char command[DIALOG_TEXT_SIZE];  // "" for none
};

struct Question {
    char question[DIALOG_TEXT_SIZE] = {};
    QuestionOption options[DIALOG_MAX_OPTIONS] = {};
    int count = 0;
    int selected = 0;
};

// Options beyond DIALOG_MAX_OPTIONS are left out; a null command is none.
void question_open(Question& dialog, const char* question, const char* const* labels,
                   const char* const* commands, int count, int selected);
PanelAnswer question_event(Question& dialog, int event, int argument, const PanelOut& out);
