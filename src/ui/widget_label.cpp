// Label state changes, fitting and the incremental redraw.
#include "ui/widget_label.h"

#include <cstring>

#include "base/strings.h"
#include "render/font.h"

namespace {

constexpr const char ELLIPSIS[] = "...";

// A character without a glyph takes no width.
int32_t advance(const Font& font, char c) {
    const Glyph* g = font_glyph(font, static_cast<uint8_t>(c));
    return g ? g->xadvance : 0;
}

}  // namespace

void text_fit_ellipsis(char* out, size_t size, const char* text, int32_t limit, const Font& font) {
    if (size == 0) return;
    if (text_width(text, font) <= limit) {
        copy_bounded(out, text, size);
        return;
    }
    // The ellipsis is counted first. If it is 9 wide, characters are 10 and the limit is 40, three
    // characters make 39 and a fourth would make 49, so cut is 3.
    int32_t sum = text_width(ELLIPSIS, font);
    if (limit < sum) {
        out[0] = '\0';
        return;
    }
    size_t cut = 0;
    for (; text[cut]; ++cut) {
        sum += advance(font, text[cut]);
        if (sum > limit) break;
    }
    // The text is wider than the limit, so some character overflows; cut is
    // never past the end.
    const size_t keep = cut < size - 1 ? cut : size - 1;
    // The source and the output may overlap, which memcpy would not allow.
    std::memmove(out, text, keep);
    out[keep] = '\0';
    append_bounded(out, ELLIPSIS, size);
}

const char* text_fit_tail(const char* text, int32_t limit, const Font& font) {
    const char* end = text + std::strlen(text);
    const char* start = end;
    int32_t sum = 0;
    // Walks back from the end, so the result points into text itself; it is the terminator when
    // the last character alone is too wide.
    while (start > text) {
        const int32_t a = advance(font, start[-1]);
        if (sum + a > limit) break;
        sum += a;
        --start;
    }
    return start;
}

// The reset also empties the text and the drawn rectangle, so the first draw has no old text to
// erase.
void label_init(Label& label, int32_t x, int32_t y, int32_t width, const TextStyle& style) {
    label = Label{};
    label.x = x;
    label.y = y;
    label.width = width;
    label.style = style;
}

void label_set_pos(Label& label, int32_t x, int32_t y) {
    if (label.x == x && label.y == y) return;
    label.x = x;
    label.y = y;
    label.dirty = LABEL_DIRTY;
}

void label_set_width(Label& label, int32_t width) {
    if (label.width == width) return;
    label.width = width;
    label.dirty = LABEL_DIRTY;
}

// The stored text is not fitted again; a new font affects the fitting at the next label_set_text.
void label_set_style(Label& label, const TextStyle& style) {
    if (text_style_equal(label.style, style)) return;
    label.style = style;
    label.dirty = LABEL_DIRTY;
}

void label_set_text(Label& label, const char* text) {
    char fitted[LABEL_TEXT_SIZE];
    // A width of 0 is a limit too; a negative one means none.
    if (label.width >= 0 && text[0] != '\0' && label.style.font) {
        text_fit_ellipsis(fitted, sizeof fitted, text, label.width, *label.style.font);
    } else {
        copy_bounded(fitted, text);
    }
    // The fitted texts are compared, so two long texts that are cut to the same visible part cause
    // no redraw.
    if (std::strcmp(fitted, label.text) == 0) return;
    copy_bounded(label.text, fitted);
    label.dirty = LABEL_DIRTY;
}

void label_draw(Label& label, const Mat4& projection) {
    // Must run before drawn_rect is replaced below, as it still describes the old text.
    if (label.dirty & LABEL_ERASE) widget_fill(projection, label.drawn_rect, label.style.bg);
    if (label.dirty & LABEL_DRAW) {
        const Font* font = label.style.font;
        if (label.text[0] != '\0' && font) {
            // Moves x to the anchor of the alignment: for x 10 and width 100, 110 for right and 60
            // for centre. Without a positive width, x itself is the anchor.
            int32_t x = label.x;
            if (label.width > 0) {
                if (label.style.flags & TEXT_STYLE_RIGHT)
                    x += label.width;
                else if (label.style.flags & TEXT_STYLE_CENTRE)
                    x += label.width / 2;
            }
            widget_text(projection, x, label.y, label.text, label.style);
            const int32_t w = text_width(label.text, *font);
            // Kept one pixel wider on both sides than the measured text: 50 pixels starting at 60
            // are remembered as 59 with a width of 52.
            label.drawn_rect = {text_start_x(x, w, text_style_align(label.style)) - 1, label.y, w + 2,
                                font->line_height};
        } else {
            label.drawn_rect = PixelRect{};
        }
    }
    label.dirty = 0;
}
