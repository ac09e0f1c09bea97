// The widgets' per-event costs without GL: a console line appended to a full
// 128-row list (wrapping into several rows), a selection step in a tall list
// with its redraw, and a keystroke into a text field whose text overflows.
// Drawing goes to a painter that only counts, so what is measured is the
// widgets' own bookkeeping.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_common.h"
#include "render/font.h"
#include "ui/widget_list.h"
#include "ui/widget_text_field.h"

namespace {

// Every byte from FONT_FIRST_BYTE up to 255 gets the same advance of 7, so a text's width is 7
// times its length and wrapping can be worked out by hand. The glyph array starts at
// FONT_FIRST_BYTE, hence the subtraction in the index.
Font make_font() {
    Font f;
    f.line_height = 16;
    for (int b = FONT_FIRST_BYTE; b < 256; ++b) {
        f.glyphs[b - FONT_FIRST_BYTE].present = 1;
        f.glyphs[b - FONT_FIRST_BYTE].xadvance = 7;
    }
    return f;
}

// The styles below hold a pointer to this font, so it has to outlive every list and field built
// from them.
const Font font = make_font();
uint64_t painted = 0;
void count_fill(void*, const Mat4&, const PixelRect&, const float*) { ++painted; }
void count_text(void*, const Mat4&, int32_t, int32_t, const char*, const TextStyle&) { ++painted; }
const WidgetPainter counter = {nullptr, count_fill, count_text};

TextStyle style() {
    TextStyle s;
    s.font = &font;
    return s;
}

ListStyle list_style() {
    ListStyle s;
    s.font = &font;
    s.pad_x = 3;
    return s;
}

void BM_ConsoleLineIntoFullList(benchmark::State& state) {
    widget_set_painter(&counter);
    List list;
    bench::check(list_init(list, 2));
    const int32_t widths[] = {60, -1};
    const int32_t wrap[] = {0, 1};
    // The line is 168 characters, 1176 pixels at 7 each. At most 540 pixels are left beside the
    // 60-pixel time column, so it needs at least three rows.
    bench::check(list_layout(list, list_style(), {0, 0, 600, 400}, widths, wrap, 128));
    list_set_bottom_aligned(list, true);
    const std::string line =
        "a console line long enough to wrap over three rows of the text column, as help output often is, "
        "with words of every length and the odd verylongwordwithoutanybreak in it";
    const char* texts[] = {"12:34", line.c_str()};
    const TextStyle styles[] = {style(), style()};
    // 64 lines of three or more rows make at least 192, past the limit of 128, so the timed loop
    // starts on a full list.
    for (int i = 0; i < 64; ++i) list_append(list, texts, styles);  // full
    const Mat4 projection = mat4_identity();
    for (auto _ : state) {
        list_append(list, texts, styles);
        list_to_bottom(list);
        list_draw(list, projection);
    }
    list_destroy(list);
    widget_set_painter(nullptr);
}
BENCHMARK(BM_ConsoleLineIntoFullList);

void BM_SelectionStep(benchmark::State& state) {
    widget_set_painter(&counter);
    List list;
    bench::check(list_init(list, 3));
    const int32_t widths[] = {-1, 80, 80};
    bench::check(list_layout(list, list_style(), {0, 0, 600, 960}, widths, {}, 1000));
    const TextStyle styles[] = {style(), style(), style()};
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "level name " + std::to_string(i);
        const char* texts[] = {name.c_str(), "01:23.45", "02:34.56"};
        list_append(list, texts, styles);
    }
    const Mat4 projection = mat4_identity();
    list_draw(list, projection);
    int step = 1;
    for (auto _ : state) {
        // The direction turns at either end before the move, so the selection bounces between rows
        // 0 and 999 and each pass really changes it.
        if (list_selected(list) == list_count(list) - 1) step = -1;
        if (list_selected(list) == 0) step = 1;
        step > 0 ? list_select_next(list, 1) : list_select_prev(list, 1);
        list_draw(list, projection);
    }
    list_destroy(list);
    widget_set_painter(nullptr);
}
BENCHMARK(BM_SelectionStep);

void BM_KeystrokeInOverflowingField(benchmark::State& state) {
    widget_set_painter(&counter);
    TextField field;
    text_field_init(field, 0, 0, 300, style());
    // 200 characters of 7 pixels are 1400, far wider than the field's 300.
    text_field_type(field, std::string(200, 'x').c_str());
    const Mat4 projection = mat4_identity();
    for (auto _ : state) {
        // The backspace takes away the letter just typed, so the text doesn't grow from pass to
        // pass and each one measures the same length.
        text_field_type(field, "a");
        text_field_backspace(field);
        text_field_draw(field, projection);
    }
    widget_set_painter(nullptr);
}
BENCHMARK(BM_KeystrokeInOverflowingField);

}  // namespace

BENCHMARK_MAIN();
