// What the boxed panels share (the two dialogs, the notification and the
// status line): the padding around their text, the label redraw after the
// box was cleared, the data a dialog is handed, and the one-line box that
// sizes and places its window around its text.
#pragma once
#include <cstdint>

#include "base/ui_queue.h"
#include "ui/notify_model.h"
#include "ui/panel.h"
#include "ui/status_model.h"
#include "ui/text_style.h"
#include "ui/widget_label.h"

// The padding around a box's text: 10 pixels at 100 %, scaled.
constexpr int32_t BOX_PAD = 10;
inline int32_t box_padding() { return ui_px(BOX_PAD); }
// The height of a one-line box in a style; the window margin, scaled.
int32_t box_height(const TextStyle& style);
int32_t box_margin();

// A style's line height, 16 without a font; a text's width, 0 without one.
int32_t box_line_height(const TextStyle& style);
int32_t box_text_width(const char* text, const TextStyle& style);

// The label draws again in full on its next draw.
void box_redraw_label(Label& label);

// Hands the data of a UI_IN_DATA message to use (when there is any) and
// releases it.
void box_take_data(const UiMessage& message, void (*use)(Panel*, const void*), Panel* panel);

// The window sized to the text plus the padding, centred, its top at top.
void box_place(int window, const char* text, const TextStyle& style, int32_t top);

// One line of text in a box of its own size.
struct LineBox {
    Label line;
    NotifyQueue queue;
    char text[STATUS_TEXT_SIZE] = {};
};
[[nodiscard]] ErrorCode line_box_start(Panel* panel, LineBox& box, const PanelSetup& setup);
void line_box_stop(LineBox& box);
void line_box_draw(Panel* panel, const Mat4& projection);
void line_box_frame(Panel* panel, const Mat4& projection);
void line_box_rebuild(Panel* panel);
using LineBoxLife = PanelLife<LineBox, line_box_start, line_box_stop>;
