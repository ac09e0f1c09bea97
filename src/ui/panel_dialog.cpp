/*
 * Holds four small panels: a text prompt, a question with a list of options, a notification and a
 * status line. Prompt, question and notification receive their content as a UI_IN_DATA message,
 * which take_data passes to the panel's own function and then releases. Prompt and question send
 * other events to their models and return the model's answer to the window manager. Notification
 * and status share LinePanel and size their windows to the text by posting messages.
 */
#include "ui/panel_dialog.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/cvar_table.h"
#include "render/font.h"
#include "render/renderer.h"
#include "ui/dialog_model.h"
#include "ui/dialogs.h"
#include "ui/notify_model.h"
#include "ui/ui_notify.h"
#include "ui/panel_glue.h"
#include "ui/panel_ids.h"
#include "ui/status_model.h"

namespace {

// The margin inside all four panels. place_box adds it on both sides, so it has to match the
// position line_draw gives the label.
constexpr int32_t BOX_PADDING = 10;

int32_t font_height(const TextStyle& style) { return style.font ? style.font->line_height : 16; }
int32_t width_of(const char* text, const TextStyle& style) { return style.font ? text_width(text, *style.font) : 0; }

template <class T>
T* state_of(Panel* panel) {
    return static_cast<T*>(panel->state);
}

// panel->state is set only when the allocation succeeds, so a failed create leaves the panel as it
// was.
template <class T>
ErrorCode create_state(Panel* panel) {
    auto* p = new (std::nothrow) T;
    if (!p) return ERR_MEMORY;
    panel->state = p;
    return ERR_OK;
}

template <class T>
void destroy_state(Panel* panel) {
    delete state_of<T>(panel);
    panel->state = nullptr;
}

// The data is released as soon as use returns, so use must not keep the pointer. The release runs
// even when there is no data to use.
void take_data(const UiMessage& message, void (*use)(Panel*, const void*), Panel* panel) {
    UiDataPayload data = ui_payload_get<UiDataPayload>(message);
    if (data.data) use(panel, data.data);
    if (data.release) data.release(data.data);
}

// ---- text prompt

struct PromptPanel {
    TextPrompt prompt;
    Label heading;
    Label field;
};

// The field stands one line and two margins down: with line height 16, y is 10 + 16 + 10 = 36.
// label_init is given the menu style again here, which is why prompt_draw sets the background on
// every draw.
void prompt_layout(Panel* panel) {
    PromptPanel& p = *state_of<PromptPanel>(panel);
    label_init(p.heading, BOX_PADDING, BOX_PADDING, panel->client_width - 2 * BOX_PADDING, ui_styles.menu);
    int32_t y = BOX_PADDING + font_height(ui_styles.menu) + BOX_PADDING;
    label_init(p.field, BOX_PADDING, y, panel->client_width - 2 * BOX_PADDING, ui_styles.menu);
}

ErrorCode prompt_create(Panel* panel, uint64_t) {
    TRY(create_state<PromptPanel>(panel));
    prompt_layout(panel);
    return ERR_OK;
}

void prompt_frame(Panel* panel, const Mat4& projection) {
    PromptPanel& p = *state_of<PromptPanel>(panel);
    label_set_text(p.heading, p.prompt.prompt);
    char text[DIALOG_TEXT_SIZE];
    // The field shows what text_prompt_shown returns and not the raw field text, because a prompt
    // can be opened as secret.
    text_prompt_shown(p.prompt, text, sizeof text);
    char shown[DIALOG_TEXT_SIZE + 2];
    std::snprintf(shown, sizeof shown, "%s_", text);
    const Font* font = ui_styles.menu.font;
    // When text and cursor are wider than the label, the tail is kept so that the latest typing
    // stays visible.
    label_set_text(p.field, font ? text_fit_tail(shown, p.field.width, *font) : shown);
    label_draw(p.heading, projection);
    label_draw(p.field, projection);
}

void box_background(Panel* panel, const Mat4& projection) {
    panel_fill_background(projection, panel->client_width, panel->client_height, ui_styles.list_dialog.bg);
}

// Needed after a background fill: the label's pixels are gone, so it must draw again even with the
// same text, and its old rectangle no longer holds anything to erase.
void redraw_label(Label& label) {
    label.dirty = LABEL_DRAW;
    label.drawn_rect = {};
}

void prompt_draw(Panel* panel, const Mat4& projection) {
    PromptPanel& p = *state_of<PromptPanel>(panel);
    box_background(panel, projection);
    redraw_label(p.heading);
    redraw_label(p.field);
    // The labels erase with the dialog's own background.
    std::memcpy(p.heading.style.bg, ui_styles.list_dialog.bg, sizeof p.heading.style.bg);
    std::memcpy(p.field.style.bg, ui_styles.list_dialog.bg, sizeof p.field.style.bg);
    prompt_frame(panel, projection);
}

// A request that takes any character passes null in place of its accepted set.
void prompt_take(Panel* panel, const void* data) {
    const auto& r = *static_cast<const AskTextRequest*>(data);
    text_prompt_open(state_of<PromptPanel>(panel)->prompt, r.prompt, r.default_text, r.command_template,
                     r.max_length, r.any_character ? nullptr : r.accepted, r.secret);
}

// Data and typed text are used up first. Of the remaining events only the relayout is handled
// here; the model gets the rest, and its answer decides whether the window stays.
int prompt_event(Panel* panel, const UiMessage& message) {
    PromptPanel& p = *state_of<PromptPanel>(panel);
    if (message.kind == UI_IN_DATA) {
        take_data(message, prompt_take, panel);
        return PANEL_STAY;
    }
    char text[UI_TEXT_SIZE + 1];
    if (panel_message_text(message, text)) {
        dialog_field_insert(p.prompt.field, text);
        return PANEL_STAY;
    }
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    if (ev == PANEL_EV_RELAYOUT) {
        prompt_layout(panel);
        return PANEL_STAY;
    }
    return text_prompt_event(p.prompt, ev, panel_program_out());
}

const PanelFamily kPromptFamily = {prompt_create, destroy_state<PromptPanel>, prompt_layout,
                                   prompt_draw,   prompt_frame,               prompt_event};

// ---- question

struct QuestionPanel {
    Question question;
    ListView view;
};

// Makes the list a copy of the question's options, row i for option i, and then takes over the
// selected row. Call it whenever the question or the list layout changes.
void question_fill(QuestionPanel& p) {
    list_clear(p.view.list);
    for (int i = 0; i < p.question.count; ++i) list_view_add_row(p.view, {p.question.options[i].label}, {&ui_styles.menu});
    list_select(p.view.list, p.question.selected);
}

// Serves as the rebuild operation, as the last step of create and as the answer to a relayout
// event. The rows are filled in again after the list has its new layout.
void question_layout(Panel* panel) {
    QuestionPanel& p = *state_of<QuestionPanel>(panel);
    static const int32_t widths[] = {-1};
    ListViewLayout layout;
    layout.style = &ui_styles.list_dialog;
    layout.heading_style = &ui_styles.menu;
    layout.widths = widths;
    layout.capacity = DIALOG_MAX_OPTIONS;
    list_view_layout(p.view, panel->client_width, panel->client_height, layout);
    question_fill(p);
}

ErrorCode question_create(Panel* panel, uint64_t) {
    TRY(create_state<QuestionPanel>(panel));
    if (list_view_init(state_of<QuestionPanel>(panel)->view, 1) > 0) {
        // Frees the state and sets it back to null, so that a failed create leaves the panel empty
        // as PanelFamily demands.
        destroy_state<QuestionPanel>(panel);
        return ERR_MEMORY;
    }
    question_layout(panel);
    return ERR_OK;
}

// The view lives inside the state, so it is destroyed first. A panel without state is accepted.
void question_destroy(Panel* panel) {
    if (auto* p = state_of<QuestionPanel>(panel)) list_view_destroy(p->view);
    destroy_state<QuestionPanel>(panel);
}

void question_frame(Panel* panel, const Mat4& projection) {
    QuestionPanel& p = *state_of<QuestionPanel>(panel);
    label_set_text(p.view.heading, p.question.question);
    list_view_draw_changes(p.view, projection);
}

void question_draw(Panel* panel, const Mat4& projection) {
    QuestionPanel& p = *state_of<QuestionPanel>(panel);
    // The heading is laid out in the menu style, so it gets the dialog's background here;
    // otherwise it would stand out as a box of another colour.
    std::memcpy(p.view.heading.style.bg, ui_styles.list_dialog.bg, sizeof p.view.heading.style.bg);
    panel_fill_background(projection, panel->client_width, panel->client_height, ui_styles.list_dialog.bg);
    redraw_label(p.view.heading);
    list_mark_dirty(p.view.list);
    question_frame(panel, projection);
}

// Gathers pointers into the request for question_open, one array for the labels and one for the
// commands. The request itself is released by take_data right after this returns.
void question_take(Panel* panel, const void* data) {
    const auto& r = *static_cast<const AskChoiceRequest*>(data);
    const char* labels[8];
    const char* commands[8];
    for (int i = 0; i < r.count; ++i) {
        labels[i] = r.labels[i];
        commands[i] = r.commands[i];
    }
    QuestionPanel& p = *state_of<QuestionPanel>(panel);
    question_open(p.question, r.question, labels, commands, r.count, r.selected);
    question_fill(p);
}

int question_event_op(Panel* panel, const UiMessage& message) {
    QuestionPanel& p = *state_of<QuestionPanel>(panel);
    if (message.kind == UI_IN_DATA) {
        take_data(message, question_take, panel);
        return PANEL_STAY;
    }
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    if (ev == PANEL_EV_RELAYOUT) {
        question_layout(panel);
        return PANEL_STAY;
    }
    int answer = question_event(p.question, ev, argument, panel_program_out());
    // The model moves the selection; the list only shows it. It is therefore copied after every
    // event, whatever the answer was.
    list_select(p.view.list, p.question.selected);
    return answer;
}

const PanelFamily kQuestionFamily = {question_create, question_destroy, question_layout,
                                     question_draw,   question_frame,   question_event_op};

// ---- one line of text in a box of its own size: notification, status line

void place_box(int window, const char* text, const TextStyle& style, int32_t top) {
    int32_t w = width_of(text, style) + 2 * BOX_PADDING;
    int32_t h = font_height(style) + 2 * BOX_PADDING;
    UiMessage size = ui_message(window, UI_ANY, UI_IN_WINDOW_SIZE);
    ui_payload_set(&size, UiWindowRectPayload{window, w, h});
    ui_post(size);
    UiMessage pos = ui_message(window, UI_ANY, UI_IN_WINDOW_POS);
    ui_payload_set(&pos, UiWindowRectPayload{window, renderer.width / 2 - w / 2, top});
    ui_post(pos);
}

// Shared by two panels: the notification uses queue, the status line uses text. line_create sets
// up the queue for both, and line_destroy frees it for both.
struct LinePanel {
    Label line;
    NotifyQueue queue;
    char text[STATUS_TEXT_SIZE] = {};
};

void line_draw(Panel* panel, const Mat4& projection) {
    LinePanel& p = *state_of<LinePanel>(panel);
    TextStyle style = p.line.style;
    // Fills with the label's own background, so box and text match whatever style was set last.
    panel_fill_background(projection, panel->client_width, panel->client_height, style.bg);
    redraw_label(p.line);
    label_set_pos(p.line, BOX_PADDING, BOX_PADDING);
    label_draw(p.line, projection);
}

void line_frame(Panel* panel, const Mat4& projection) { label_draw(state_of<LinePanel>(panel)->line, projection); }

ErrorCode line_create(Panel* panel) {
    TRY(create_state<LinePanel>(panel));
    LinePanel& p = *state_of<LinePanel>(panel);
    label_init(p.line, BOX_PADDING, BOX_PADDING, -1, ui_styles.menu);
    // When the queue cannot be set up, the state goes too, and line_destroy finds nothing left to
    // free.
    if (notify_queue_init(p.queue) > 0) {
        destroy_state<LinePanel>(panel);
        return ERR_MEMORY;
    }
    return ERR_OK;
}

void line_destroy(Panel* panel) {
    if (auto* p = state_of<LinePanel>(panel)) notify_queue_free(p->queue);
    destroy_state<LinePanel>(panel);
}

// The layout does not depend on the window's size: the text stays at the margin and the box is
// fitted to it by place_box.
void line_rebuild(Panel*) {}

// ---- notification

ErrorCode notify_create(Panel* panel, uint64_t) { return line_create(panel); }

void notify_take(Panel* panel, const void* data) {
    const auto& r = *static_cast<const UiNotification*>(data);
    notify_queue_push(state_of<LinePanel>(panel)->queue, r.text, r.error);
}

// Advances the queue once a frame and acts on its answer. Without cvars, an error or a last
// message stays 4 seconds, and an ordinary one with others waiting stays 1.
void notify_frame(Panel* panel, const Mat4& projection) {
    LinePanel& p = *state_of<LinePanel>(panel);
    const CvarValues* cvars = panels_cvars();
    float notify_time = cvars ? cvars->ui_notifytime : 4.0f;
    float queue_time = cvars ? cvars->ui_notifyqtime : 1.0f;
    switch (notify_queue_frame(p.queue, panel_now(), notify_time, queue_time)) {
        case NOTIFY_SHOW: {
            TextStyle style = ui_styles.menu;
            // Only the text colour differs for an error, and the style is a copy, so the shared
            // menu style is unchanged.
            if (p.queue.shown.error && cvars) std::memcpy(style.fg, cvars->ui_errfg, sizeof style.fg);
            label_set_style(p.line, style);
            label_set_text(p.line, p.queue.shown.text);
            // The font height cancels out: the box is font height + 20 high, so its bottom always
            // stands 130 - 20 = 110 pixels above the screen's bottom.
            place_box(WND_NOTIFY, p.queue.shown.text, style, renderer.height - font_height(style) - 130);
            // The box gets its new size with the next messages, and then the
            // whole panel is drawn again; drawn now, the text would be cut
            // to the old box for a frame.
            return;
        }
        case NOTIFY_HIDE: ui_post_request(WND_NOTIFY, UI_ANY, UI_REQ_SHOW_WINDOW, 0); break;
        default:
            // With nothing on show and nothing waiting, the hide request is sent on every frame,
            // so a window that was opened without a message closes again.
            if (!p.queue.visible && ringqueue_empty(p.queue.waiting))
                ui_post_request(WND_NOTIFY, UI_ANY, UI_REQ_SHOW_WINDOW, 0);
            break;
    }
    line_frame(panel, projection);
}

int notify_event(Panel* panel, const UiMessage& message) {
    if (message.kind == UI_IN_DATA) take_data(message, notify_take, panel);
    return PANEL_STAY;
}

const PanelFamily kNotifyFamily = {notify_create, line_destroy, line_rebuild, line_draw, notify_frame, notify_event};

// ---- status line

StatusSource g_status_source = nullptr;
// The outside switch for the status line; the window appears only when this is true and there is
// also some text.
bool g_status_allowed = true;

ErrorCode status_create(Panel* panel, uint64_t) { return line_create(panel); }

// Builds the line from the source's input, or from a default StatusInput when no source is set. An
// empty text hides the window. The box is placed before the show request goes out, so the window
// does not appear at its old size.
void status_refresh(Panel* panel) {
    LinePanel& p = *state_of<LinePanel>(panel);
    StatusInput input;
    if (g_status_source) g_status_source(&input);
    status_text(p.text, input);
    label_set_text(p.line, p.text);
    bool shown = g_status_allowed && p.text[0] != '\0';
    if (shown) place_box(WND_STATUS, p.text, ui_styles.menu, panels_cvars() ? panels_cvars()->ui_margin : 5);
    ui_post_request(WND_STATUS, UI_ANY, UI_REQ_SHOW_WINDOW, shown ? 1 : 0);
}

int status_event(Panel* panel, const UiMessage& message) {
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    // The text is made again only on these two events; line_frame merely draws the label.
    if (ev == PANEL_EV_REFRESH || ev == PANEL_EV_RELAYOUT) status_refresh(panel);
    return PANEL_STAY;
}

const PanelFamily kStatusFamily = {status_create, line_destroy, line_rebuild, line_draw, line_frame, status_event};

}  // namespace

const PanelFamily* panel_prompt_family() { return &kPromptFamily; }
const PanelFamily* panel_question_family() { return &kQuestionFamily; }
const PanelFamily* panel_notify_family() { return &kNotifyFamily; }
const PanelFamily* panel_status_family() { return &kStatusFamily; }

// These two only store the value. The window follows at the next refresh or relayout event, so a
// caller who wants it sooner has to send one.
void panel_status_set_source(StatusSource source) { g_status_source = source; }
void panel_status_set_shown(bool allowed) { g_status_allowed = allowed; }
