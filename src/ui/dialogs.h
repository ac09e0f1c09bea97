// The requests every module makes of the dialogs: they
// hand their data to the dialog panel through the UI input queue, show its
// window and give it the focus. A request whose data cannot be allocated
// logs "memory" and is not sent.
#pragma once

struct ChoiceOption;

// Opens the text prompt: return runs command_template with the typed text
// for "%s"; at most max_length characters, each from accepted (null: any).
// A secret prompt shows a star for each character instead of the text.
void ask_text(const char* prompt, const char* default_text, const char* command_template, int max_length,
              const char* accepted, bool secret = false);
// Opens the question dialog with its options (label and command; a null
// command runs nothing), `selected` selected.
void ask_choice(const char* question, const ChoiceOption* options, int count, int selected);

// What the dialog panels receive as data.
struct AskTextRequest {
    char prompt[256];
    char default_text[256];
    char command_template[256];
    int max_length;
    bool any_character;
    bool secret;
    char accepted[257];
};
struct AskChoiceRequest {
    char question[256];
    int count;
    int selected;
    char labels[8][256];
    char commands[8][256];
};
