/*
 * Packs the arguments of a prompt or question into a heap request and posts it to the dialog's
 * panel. The texts are copied, so callers may pass temporary strings. The data is posted first,
 * then the requests to show the window and to focus the panel.
 */
#include "ui/dialogs.h"

#include <algorithm>
#include <new>

#include "base/log.h"
#include "base/strings.h"
#include "base/ui_queue.h"
#include "console/config.h"
#include "ui/panel_ids.h"

namespace {

// The queue holds the request as void*, so the matching instance travels with it to delete it as
// its real type.
template <class T>
void release(void* data) {
    delete static_cast<T*>(data);
}

// Hands the request to the dialog, shows its window and focuses it.
template <class T>
void open(T* request, int window, int panel) {
    ui_post_data(window, panel, request, release<T>);
    ui_post_request(window, UI_ANY, UI_REQ_SHOW_WINDOW, 1);
    ui_post_request(window, panel, UI_REQ_FOCUS);
}

}  // namespace

void ask_text(const char* prompt, const char* default_text, const char* command_template, int max_length,
              const char* accepted, bool secret) {
    auto* request = new (std::nothrow) AskTextRequest{};
    if (!request) {
        log_error("memory");
        return;
    }
    copy_bounded(request->prompt, prompt ? prompt : "");
    copy_bounded(request->default_text, default_text ? default_text : "");
    copy_bounded(request->command_template, command_template ? command_template : "");
    request->max_length = max_length;
    // The copy below turns null into an empty list, so this flag records that no set was given.
    request->any_character = accepted == nullptr;
    request->secret = secret;
    copy_bounded(request->accepted, accepted ? accepted : "");
    open(request, WND_PROMPT, PNL_PROMPT);
}

void ask_choice(const char* question, const ChoiceOption* options, int count, int selected) {
    auto* request = new (std::nothrow) AskChoiceRequest{};
    if (!request) {
        log_error("memory");
        return;
    }
    copy_bounded(request->question, question ? question : "");
    // Matches the eight label and command slots of AskChoiceRequest; further options are dropped.
    request->count = std::clamp(count, 0, 8);
    request->selected = selected;
    for (int i = 0; i < request->count; ++i) {
        copy_bounded(request->labels[i], options[i].label ? options[i].label : "");
        copy_bounded(request->commands[i], options[i].command ? options[i].command : "");
    }
    open(request, WND_QUESTION, PNL_QUESTION);
}
