/*
 * Draws a running graph of frame durations beside a millisecond scale. A full draw paints the
 * background and scale, measures the left margin and restarts at the first column; each frame then
 * adds one bar and moves on, wrapping at the right edge. The frame step relies on the margin
 * stored by the full draw, so that has to come first.
 */
#include "ui/panel_graph.h"

#include <algorithm>
#include <cstdio>

#include "console/cvar_table.h"
#include "render/font.h"
#include "ui/panel_glue.h"

namespace {

struct GraphPanel {
    int32_t column = 0;
    int32_t left = 0;  // the labels' margin
};

constexpr float ORANGE[4] = {1.0f, 0.55f, 0.0f, 1.0f};
constexpr float WHITE[4] = {1, 1, 1, 1};

// At the default scale of 15 a millisecond is about 6.67 pixels, so a 16 ms frame gives a bar of
// 106. The lower limit of 1 prevents a division by zero.
float ms_pixels() {
    const CvarValues* cvars = panels_cvars();
    int scale = cvars ? cvars->ftimescale : 15;
    // frame time x 100000 / ftimescale pixels: one millisecond is 100 / scale.
    return 100.0f / float(std::max(1, scale));
}

void graph_rebuild(Panel* panel) { panel_state<GraphPanel>(panel)->column = 0; }

void graph_draw(Panel* panel, const Mat4& projection) {
    GraphPanel& p = *panel_state<GraphPanel>(panel);
    int32_t w = panel->client_width, h = panel->client_height;
    panel_fill_background(projection, w, h, ui_styles.base.bg);
    const TextStyle& style = ui_styles.base;
    p.left = (style.font ? text_width("99 ms", *style.font) : 30) + 12;
    float per_ms = ms_pixels();
    int32_t line = style.font ? style.font->line_height : 16;
    // Starting one line below the area lets the 0 ms label pass the spacing test.
    int32_t last_label = h + line;
    for (int ms = 0; float(ms) * per_ms <= float(h); ++ms) {
        int32_t y = h - 1 - int32_t(float(ms) * per_ms);
        bool long_tick = ms % 10 == 0, medium = ms % 5 == 0;
        int32_t length = long_tick ? 8 : medium ? 5 : 3;
        widget_fill(projection, {p.left - length - 2, y, length, 1}, long_tick ? style.fg : ui_styles.grey.fg);
        // Labels closer than a line are skipped: at scale 100 with a 16 pixel line, the labels are
        // 0, 20, 40 and so on.
        if ((long_tick || medium) && last_label - y >= line) {
            char label[16];
            std::snprintf(label, sizeof label, "%d ms", ms);
            widget_text(projection, 2, std::max(0, y - line / 2), label, style);
            last_label = y;
        }
    }
    p.column = 0;
}

void graph_frame(Panel* panel, const Mat4& projection) {
    GraphPanel& p = *panel_state<GraphPanel>(panel);
    int32_t width = panel->client_width - p.left;
    int32_t h = panel->client_height;
    // The bar and the cursor need a column each, and the modulo below needs a width above 0.
    if (width <= 1 || h <= 0) return;
    int32_t x = p.left + p.column;
    widget_fill(projection, {x, 0, 1, h}, ui_styles.base.bg);
    // The white cursor marks the next column, which the next frame clears before drawing its bar.
    // At a width of 100, column 99 puts the cursor back at 0.
    widget_fill(projection, {p.left + (p.column + 1) % width, 0, 1, h}, WHITE);
    // Clamping to the height while still a float keeps a very long frame within the graph and the
    // integer conversion in range.
    float bar = std::min(float(h), panel_frame_time() * 1000.0f * ms_pixels());
    int32_t bar_height = int32_t(bar);
    if (bar_height > 0) widget_fill(projection, {x, h - bar_height, 1, bar_height}, ORANGE);
    p.column = (p.column + 1) % width;
}

PanelAnswer graph_event(Panel*, const UiMessage& message) {
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    // The graph has no use for data messages, so it discards them here.
    if (message.kind == UI_IN_DATA) ui_message_discard(message);
    return ev == PANEL_EV_RETURN || ev == PANEL_EV_DEACTIVATED ? PANEL_RELEASE_FOCUS : PANEL_STAY;
}

using Life = PanelLife<GraphPanel>;
const PanelFamily kGraphFamily = {Life::create, Life::destroy, graph_rebuild, graph_draw, graph_frame, graph_event};

}  // namespace

const PanelFamily* panel_graph_family() { return &kGraphFamily; }
