// Labels: one line of text at a position in the panel area, optionally held
// to a width (a longer text ends in "..."). A label remembers the rectangle
// of the text it drew last, so a change erases exactly that with the style's
// background before the new text is drawn; with nothing changed, drawing
// touches no pixel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ui/text_style.h"
#include "ui/widget_paint.h"

constexpr int LABEL_TEXT_SIZE = 256;  // at most 255 characters

// Label dirty bits.
enum : uint8_t {
    LABEL_ERASE = 0x01,  // fill the last drawn text rectangle with the background
    LABEL_DRAW = 0x02,   // draw the text
    LABEL_DIRTY = LABEL_ERASE | LABEL_DRAW,
};

struct Label {
    int32_t x = 0, y = 0;
    int32_t width = -1;  // -1: no limit
    TextStyle style;
    uint8_t dirty = LABEL_DIRTY;
    PixelRect drawn_rect;  // of the text last drawn; empty when none
    char text[LABEL_TEXT_SIZE] = {};
};

void label_init(Label& label, int32_t x, int32_t y, int32_t width, const TextStyle& style);
// Each marks the label for erasing and drawing when the value differs.
void label_set_pos(Label& label, int32_t x, int32_t y);
void label_set_width(Label& label, int32_t width);
void label_set_style(Label& label, const TextStyle& style);
// Copies at most 255 characters; with a width limit and a font, the text is
// first fitted to the width with an ellipsis.
void label_set_text(Label& label, const char* text);
// Draws what the dirty bits ask for and clears them.
void label_draw(Label& label, const Mat4& projection);

// Fits text into out (size bytes) for a width limit: unchanged when it fits,
// empty when the limit is narrower than "...", else cut at the first
// character at which "..." plus the advances so far exceed the limit, which
// is replaced by "...".
void text_fit_ellipsis(char* out, size_t size, const char* text, int32_t limit, const Font& font);
// The longest tail of text whose width is within the limit.
const char* text_fit_tail(const char* text, int32_t limit, const Font& font);
