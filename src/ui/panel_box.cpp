/*
 * Gives the boxed panels shared measurements, window placement and data handover, and runs the
 * one-line box as a panel. box_place posts a window's size and position worked out from its text,
 * and the line_box functions draw the label inside with the same padding. Measurements fall back
 * to fixed values when a style has no font. line_box_start sets up the notify queue that
 * line_box_stop frees.
 */
#include "ui/panel_box.h"

#include "console/cvar_table.h"
#include "render/font.h"
#include "render/renderer.h"
#include "ui/panel_glue.h"

int32_t box_line_height(const TextStyle& style) { return style.font ? style.font->line_height : 16; }
int32_t box_height(const TextStyle& style) { return box_line_height(style) + 2 * box_padding(); }
int32_t box_margin() { return ui_px(panels_cvars() ? panels_cvars()->ui_margin : 5); }
int32_t box_text_width(const char* text, const TextStyle& style) {
    return style.font ? text_width(text, *style.font) : 0;
}

void box_redraw_label(Label& label) {
    label.dirty = LABEL_DRAW;
    label.drawn_rect = {};
}

void box_take_data(const UiMessage& message, void (*use)(Panel*, const void*), Panel* panel) {
    UiDataPayload data = ui_payload_get<UiDataPayload>(message);
    // use runs before release, so it must copy what it wants to keep. The release function is
    // called even when the data pointer is null.
    if (data.data) use(panel, data.data);
    if (data.release) data.release(data.data);
}

void box_place(int window, const char* text, const TextStyle& style, int32_t top) {
    int32_t w = box_text_width(text, style) + 2 * box_padding();
    int32_t h = box_line_height(style) + 2 * box_padding();
    UiMessage size = ui_message(window, UI_ANY, UI_IN_WINDOW_SIZE);
    ui_payload_set(&size, UiWindowRectPayload{window, w, h});
    ui_post(size);
    UiMessage pos = ui_message(window, UI_ANY, UI_IN_WINDOW_POS);
    // Each half rounds down: a screen 1919 wide and a box 301 wide give 959 - 150 = 809.
    ui_payload_set(&pos, UiWindowRectPayload{window, renderer.width / 2 - w / 2, top});
    ui_post(pos);
}

ErrorCode line_box_start(Panel*, LineBox& box, const PanelSetup&) {
    label_init(box.line, box_padding(), box_padding(), -1, ui_styles.menu);
    return notify_queue_init(box.queue) > 0 ? ERR_MEMORY : ERR_OK;
}

void line_box_stop(LineBox& box) { notify_queue_free(box.queue); }

void line_box_draw(Panel* panel, const Mat4& projection) {
    LineBox& p = *panel_state<LineBox>(panel);
    TextStyle style = p.line.style;
    panel_fill_background(projection, panel->client_width, panel->client_height, style.bg);
    box_redraw_label(p.line);
    label_set_pos(p.line, box_padding(), box_padding());
    label_draw(p.line, projection);
}

void line_box_frame(Panel* panel, const Mat4& projection) { label_draw(panel_state<LineBox>(panel)->line, projection); }

// Nothing to do here: line_box_draw works out the label's position anew on each full draw.
void line_box_rebuild(Panel*) {}
