// Measuring and placing a line of text; shared by the GL drawing and by
// anything that lays text out without drawing it.
#include "render/font.h"

int32_t text_width(const char* text, const Font& font) {
    return text_each_glyph(text, font, 0, [](const Glyph&, int32_t, int32_t) {});
}

int32_t text_start_x(int32_t x, int32_t width, int align) {
    if (align & TEXT_ALIGN_RIGHT) return x - width;
    if (align & TEXT_ALIGN_CENTRE) return x - width / 2;
    return x;
}
