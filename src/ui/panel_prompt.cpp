/*
 * Runs a one-field text dialog: a heading, the text being typed and a hint under it. An
 * AskTextRequest opens the TextPrompt, typed characters go into its field, and other events go to
 * text_prompt_event, which gets the program's output to write to. The labels hold no state of
 * their own; prompt_frame sets them from the TextPrompt each time.
 */
#include "ui/panel_prompt.h"

#include <cstdio>
#include <cstring>

#include "render/font.h"
#include "ui/dialog_model.h"
#include "ui/dialogs.h"
#include "ui/panel_box.h"
#include "ui/panel_glue.h"

namespace {

struct PromptPanel {
    TextPrompt prompt;
    Label heading;
    Label field;
    Label hint;  // why a typed character was not taken
};

// Stacks the three labels, with half a padding between field and hint. With a padding of 8 and a
// line height of 20, the heading is at 8, the field at 8 + 20 + 8 = 36 and the hint at 36 + 20 + 4
// = 60.
void prompt_layout(Panel* panel) {
    PromptPanel& p = *panel_state<PromptPanel>(panel);
    label_init(p.heading, box_padding(), box_padding(), panel->client_width - 2 * box_padding(), ui_styles.menu);
    int32_t y = box_padding() + box_line_height(ui_styles.menu) + box_padding();
    label_init(p.field, box_padding(), y, panel->client_width - 2 * box_padding(), ui_styles.menu);
    y += box_line_height(ui_styles.menu) + box_padding() / 2;
    label_init(p.hint, box_padding(), y, panel->client_width - 2 * box_padding(), ui_styles.grey);
}

ErrorCode prompt_start(Panel* panel, PromptPanel&, const PanelSetup&) {
    prompt_layout(panel);
    return ERR_OK;
}

void prompt_frame(Panel* panel, const Mat4& projection) {
    PromptPanel& p = *panel_state<PromptPanel>(panel);
    label_set_text(p.heading, p.prompt.prompt);
    char text[DIALOG_TEXT_SIZE];
    text_prompt_shown(p.prompt, text, sizeof text);
    // Larger than text, so the "_" that stands for the cursor fits after the longest text.
    char shown[DIALOG_TEXT_SIZE + 2];
    std::snprintf(shown, sizeof shown, "%s_", text);
    const Font* font = ui_styles.menu.font;
    // Without a font nothing can be measured, so the text is set uncut.
    label_set_text(p.field, font ? text_fit_tail(shown, p.field.width, *font) : shown);
    label_set_text(p.hint, p.prompt.field.hint);
    label_draw(p.heading, projection);
    label_draw(p.field, projection);
    label_draw(p.hint, projection);
}

// The fill paints over the whole panel, so every label is marked for redrawing before prompt_frame
// draws them. The backgrounds are set here because prompt_layout gives the labels the menu and
// grey styles again each time.
void prompt_draw(Panel* panel, const Mat4& projection) {
    PromptPanel& p = *panel_state<PromptPanel>(panel);
    panel_fill_background(projection, panel->client_width, panel->client_height, ui_styles.list_dialog.bg);
    box_redraw_label(p.heading);
    box_redraw_label(p.field);
    box_redraw_label(p.hint);
    // The labels erase with the dialog's own background.
    std::memcpy(p.heading.style.bg, ui_styles.list_dialog.bg, sizeof p.heading.style.bg);
    std::memcpy(p.field.style.bg, ui_styles.list_dialog.bg, sizeof p.field.style.bg);
    std::memcpy(p.hint.style.bg, ui_styles.list_dialog.bg, sizeof p.hint.style.bg);
    prompt_frame(panel, projection);
}

// A request that takes any character passes null for the accepted set.
void prompt_take(Panel* panel, const void* data) {
    const auto& r = *static_cast<const AskTextRequest*>(data);
    text_prompt_open(panel_state<PromptPanel>(panel)->prompt, r.prompt, r.default_text, r.command_template,
                     r.max_length, r.any_character ? nullptr : r.accepted, r.secret);
}

PanelAnswer prompt_event(Panel* panel, const UiMessage& message) {
    PromptPanel& p = *panel_state<PromptPanel>(panel);
    if (message.kind == UI_IN_DATA) {
        box_take_data(message, prompt_take, panel);
        return PANEL_STAY;
    }
    // Typed text is tried before events and ends the handling, so a character never reaches
    // text_prompt_event as well.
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

using Life = PanelLife<PromptPanel, prompt_start>;
const PanelFamily kPromptFamily = {Life::create, Life::destroy, prompt_layout,
                                   prompt_draw,  prompt_frame,  prompt_event};

}  // namespace

const PanelFamily* panel_prompt_family() { return &kPromptFamily; }
