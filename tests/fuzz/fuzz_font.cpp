// libFuzzer target: any bytes as a BMFont file. A font that parses is
// measured and laid out, and every glyph it keeps must name one of its pages.
#include <cstdint>
#include <cstdlib>

#include "render/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Font font;
    if (font_parse(&font, data, size) <= 0) {
        for (const Glyph& g : font.glyphs) {
            if (g.present && (g.page < 0 || g.page >= font.page_count)) __builtin_trap();
        }
        char text[FONT_GLYPH_SLOTS + 1];
        for (int i = 0; i < FONT_GLYPH_SLOTS; ++i) text[i] = static_cast<char>(i + 1);
        text[FONT_GLYPH_SLOTS] = '\0';
        const int32_t width = text_width(text, font);
        const int32_t end = text_each_glyph(text, font, 0, [](const Glyph&, int32_t, int32_t) {});
        if (end != width) __builtin_trap();
    } else if (font.pages || font.page_count) {
        __builtin_trap();  // a refused font keeps nothing
    }
    font_free_pages(&font);
    return 0;
}
