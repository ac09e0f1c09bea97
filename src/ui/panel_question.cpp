/*
 * Asks the player to choose from a short list of options. The panel starts and is laid out on its
 * own; the question arrives later as AskChoiceRequest data, which question_take opens in the model
 * and copies into the list. Question holds the selection and the list only shows it, so it is set
 * again after each refill and each event.
 */
#include "ui/panel_question.h"

#include <cstring>

#include "ui/dialog_model.h"
#include "ui/dialogs.h"
#include "ui/panel_box.h"
#include "ui/panel_glue.h"

namespace {

struct QuestionPanel {
    Question question;
    ListView view;
};

// Rows follow the order of the options, so the selected option's index is used directly as the row
// to select.
void question_fill(QuestionPanel& p) {
    list_clear(p.view.list);
    for (int i = 0; i < p.question.count; ++i) list_view_add_row(p.view, {p.question.options[i].label}, {&ui_styles.menu});
    list_select(p.view.list, p.question.selected);
}

void question_layout(Panel* panel) {
    QuestionPanel& p = *panel_state<QuestionPanel>(panel);
    static const int32_t widths[] = {-1};
    ListViewLayout layout;
    layout.style = &ui_styles.list_dialog;
    layout.heading_style = &ui_styles.menu;
    layout.widths = widths;
    // Sized for the largest question, not the present one, because question_take refills the rows
    // without a new layout.
    layout.capacity = DIALOG_MAX_OPTIONS;
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    question_fill(p);
}

ErrorCode question_start(Panel* panel, QuestionPanel& p, const PanelSetup&) {
    if (list_view_init(p.view, 1) > 0) return ERR_MEMORY;
    panel->pointer_view = &p.view;
    question_layout(panel);
    return ERR_OK;
}

void question_stop(QuestionPanel& p) { list_view_destroy(p.view); }

void question_frame(Panel* panel, const Mat4& projection) {
    QuestionPanel& p = *panel_state<QuestionPanel>(panel);
    label_set_text(p.view.heading, p.question.question);
    list_view_draw_changes(p.view, projection);
}

void question_draw(Panel* panel, const Mat4& projection) {
    QuestionPanel& p = *panel_state<QuestionPanel>(panel);
    std::memcpy(p.view.heading.style.bg, ui_styles.list_dialog.bg, sizeof p.view.heading.style.bg);
    panel_fill_background(projection, panel->client_width, panel->client_height, ui_styles.list_dialog.bg);
    // The background has just covered heading and rows. Both are marked for redrawing, as
    // question_frame otherwise draws only what changed and would leave unchanged rows hidden.
    box_redraw_label(p.view.heading);
    list_mark_dirty(p.view.list);
    question_frame(panel, projection);
}

void question_take(Panel* panel, const void* data) {
    const auto& r = *static_cast<const AskChoiceRequest*>(data);
    // question_open takes separate arrays of labels and commands, so the request's texts are
    // gathered as pointers into it, with no copying here. Entry i of both belongs to the same
    // option.
    const char* labels[8];
    const char* commands[8];
    for (int i = 0; i < r.count; ++i) {
        labels[i] = r.labels[i];
        commands[i] = r.commands[i];
    }
    QuestionPanel& p = *panel_state<QuestionPanel>(panel);
    question_open(p.question, r.question, labels, commands, r.count, r.selected);
    // Must follow question_open, as it reads the new options and selection.
    question_fill(p);
}

// New data and relayouts are handled here; the rest goes to question_event, with the program's
// output at hand.
PanelAnswer question_event_op(Panel* panel, const UiMessage& message) {
    QuestionPanel& p = *panel_state<QuestionPanel>(panel);
    if (message.kind == UI_IN_DATA) {
        box_take_data(message, question_take, panel);
        return PANEL_STAY;
    }
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    if (ev == PANEL_EV_RELAYOUT) {
        question_layout(panel);
        return PANEL_STAY;
    }
    PanelAnswer answer = question_event(p.question, ev, argument, panel_program_out());
    list_select(p.view.list, p.question.selected);
    return answer;
}

using Life = PanelLife<QuestionPanel, question_start, question_stop>;
const PanelFamily kQuestionFamily = {Life::create,  Life::destroy,  question_layout,
                                     question_draw, question_frame, question_event_op};

}  // namespace

const PanelFamily* panel_question_family() { return &kQuestionFamily; }
