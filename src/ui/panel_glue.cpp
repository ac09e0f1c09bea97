/*
 * Turns panel requests into UI queue messages and clipboard calls, decodes incoming messages for
 * the families, and lays out and draws the view they share: a heading, a list and a footer. A view
 * is initialised, laid out, then drawn. A full draw paints the background, marks the parts dirty
 * and ends in the same routine that draws plain changes. The file also holds borrowed pointers to
 * program state, which the panels read through getters and which stay null until set.
 */
#include "ui/panel_glue.h"

#include <algorithm>
#include <cstring>

#include "base/clock.h"
#include "base/log.h"
#include "platform/clipboard.h"
#include "render/font.h"

namespace {

// The design's spacing at 100 %, scaled with the interface.
constexpr int32_t HEADING_X = 10;
constexpr int32_t HEADING_Y = 6;
constexpr int32_t GAP = 6;
// The accent line along the top of a box.
constexpr int32_t ACCENT = 3;

void run_line(void*, const char* line) { ui_post_console_line(line, false); }
// Focus goes out as an input message, so the window side resolves the name, while key capture
// below is an output request.
void focus_name(void*, const char* name) { ui_post_text(UI_ANY, UI_ANY, UI_IN_FOCUS_NAME, name); }
void key_capture(void*, bool on) { ui_post_output_request(UI_ANY, UI_ANY, UI_REQ_KEY_CAPTURE, on ? 1 : 0); }
void chat_line(void*, const char* line) { ui_post_chat_line(line); }
char* get_clipboard(void*) { return clipboard_get(); }
void release_clipboard(void*, char* text) { clipboard_release(text); }
void set_clipboard(void*, const char* text) { clipboard_set(text); }

PanelOut make_out() {
    PanelOut out;
    out.run = run_line;
    out.focus = focus_name;
    out.key_capture = key_capture;
    out.chat_line = chat_line;
    out.clipboard_get = get_clipboard;
    out.clipboard_release = release_clipboard;
    out.clipboard_set = set_clipboard;
    return out;
}

int32_t line_height(const TextStyle* style) { return style && style->font ? style->font->line_height : 0; }

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Its user pointer stays null because the callbacks above ignore it.
const PanelOut& panel_program_out() {
    static const PanelOut out = make_out();
    return out;
}

// The argument is zeroed before the kind is checked, so a caller can read it whatever the message
// was. The request code is returned as it came, including codes that a family does not handle.
int panel_message_event(const UiMessage& message, int* argument) {
    *argument = 0;
    if (message.kind != UI_IN_REQUEST) return PANEL_EV_NONE;
    UiRequestPayload request = ui_payload_get<UiRequestPayload>(message);
    *argument = request.argument;
    return request.code;
}

// The payload may fill all UI_TEXT_SIZE bytes without a terminator, which is why the buffer has
// one byte more. On false the buffer is left untouched.
bool panel_message_text(const UiMessage& message, char (&text)[UI_TEXT_SIZE + 1]) {
    if (message.kind != UI_IN_TEXT) return false;
    std::memcpy(text, message.payload, UI_TEXT_SIZE);
    text[UI_TEXT_SIZE] = '\0';
    return true;
}

ErrorCode list_view_init(ListView& view, int32_t columns) { return list_init(view.list, columns); }

void list_view_destroy(ListView& view) { list_destroy(view.list); }

// Heading and footer take their heights first and the list gets what remains between them. Both
// labels are placed inside the centred box, so a content width narrower than the area moves them
// along with the list.
void list_view_layout(ListView& view, int32_t width, int32_t height, const ListViewLayout& layout) {
    view.width = width;
    view.height = height;
    const int32_t box_w = layout.content_width > 0 ? std::min(layout.content_width, width) : width;
    const int32_t x0 = (width - box_w) / 2;
    const int32_t hx = ui_px(HEADING_X), hy = ui_px(HEADING_Y) + ui_px(ACCENT), gap = ui_px(GAP);
    view.accent = layout.heading_style != nullptr;
    int32_t top = 0;
    if (layout.heading_style) {
        label_init(view.heading, x0 + hx, hy, box_w - 2 * hx, *layout.heading_style);
        top = hy + line_height(layout.heading_style) + gap;
    } else {
        label_init(view.heading, 0, 0, 0, TextStyle{});
    }
    int32_t bottom = height;
    view.has_footer = layout.footer_style != nullptr;
    const int32_t footer_height = view.has_footer ? line_height(layout.footer_style) : 0;
    if (view.has_footer) {
        bottom = height - footer_height - gap;
        label_init(view.footer, x0 + hx, bottom + gap / 2, box_w - 2 * hx, *layout.footer_style);
    }
    // An area too low for heading and footer gives a list of height 0 instead of a negative one.
    int32_t list_height = std::max(0, bottom - top);
    int32_t box_h = height;
    if (layout.max_rows > 0) {
        // Exactly the rows (a row is the line and its padding), within
        // the 1.5 line heights a row may take at most.
        const ListStyle& st = *layout.style;
        const int32_t font_height = st.font ? st.font->line_height : 0;
        const int32_t rows_height = (font_height + 2 * st.pad_y) * layout.max_rows + 2 * st.margin_y;
        // Takes the smallest of the free space, the padded rows and the cap. With a 20 pixel font,
        // pad_y 6, margin_y 4 and 10 rows, the padded rows need 328 and the cap gives 308, so 308
        // wins if there is room. Multiplying by 3 and the rows before halving keeps the half
        // lines.
        list_height = std::min({list_height, rows_height, font_height * 3 * layout.max_rows / 2 + 2 * st.margin_y});
        // The footer was first placed at the bottom of the area; it has to follow the shortened
        // list.
        if (view.has_footer) label_set_pos(view.footer, x0 + hx, top + list_height + gap / 2);
        box_h = std::min(height, top + list_height + (view.has_footer ? gap + footer_height : 0) + gap);
    }
    view.box = {x0, 0, box_w, box_h};
    list_set_bottom_aligned(view.list, layout.bottom_aligned);
    if (list_layout(view.list, *layout.style, {x0, top, box_w, list_height}, layout.widths, layout.wrap,
                    layout.capacity) > 0)
        log_error("panel: a list could not be laid out for %d rows", int(layout.capacity));
}

// Without a font the texts count as 0 wide, so the result is the larger of the list's own room and
// min_width.
int32_t list_view_fit_width(std::span<const char* const> texts, const TextStyle& style, const ListStyle& list,
                            int32_t min_width) {
    int32_t widest = 0;
    if (style.font) {
        for (const char* t : texts) widest = std::max(widest, text_width(t, *style.font));
    }
    const int32_t room = 2 * list.margin_x + 2 * list.pad_x + list.inset + list.bar_width + 2 * ui_px(HEADING_X);
    return std::max(min_width, widest + room);
}

void list_view_draw_all(ListView& view, const Mat4& projection) {
    constexpr float CLEAR[4] = {0, 0, 0, 0};
    // An inactive list (the chat over a ride) leaves the scene visible.
    if (view.list.inactive || view.box.w < view.width || view.box.h < view.height) {
        // The box fill below covers only the box, so the area around it has to be cleared first.
        panel_fill_background(projection, view.width, view.height, CLEAR);
    }
    if (!view.list.inactive) {
        widget_fill(projection, view.box, ui_styles.base.bg);
        if (view.accent)
            widget_fill(projection, {view.box.x, view.box.y, view.box.w, ui_px(ACCENT)}, ui_styles.list_menu.sel_bg);
    }
    // The fills above have already painted over the old text, so the labels drop their last drawn
    // rectangle and are marked for drawing, as is the list.
    view.heading.dirty = LABEL_DRAW;
    view.heading.drawn_rect = {};
    view.footer.dirty = LABEL_DRAW;
    view.footer.drawn_rect = {};
    list_mark_dirty(view.list);
    list_view_draw_changes(view, projection);
}

void list_view_draw_changes(ListView& view, const Mat4& projection) {
    // An empty heading is still drawn while it is dirty, so a change to no text is handled too.
    if (view.heading.text[0] || view.heading.dirty) label_draw(view.heading, projection);
    list_draw(view.list, projection);
    if (view.has_footer) label_draw(view.footer, projection);
}

// Neither list may hold more than ROW_BUFFER_MAX_COLUMNS entries, and the style pointers must not
// be null because the styles are copied by value. Cells not given keep a null text and a default
// style.
void list_view_add_row(ListView& view, std::initializer_list<const char*> texts,
                       std::initializer_list<const TextStyle*> styles) {
    const char* cell_texts[ROW_BUFFER_MAX_COLUMNS] = {};
    TextStyle cell_styles[ROW_BUFFER_MAX_COLUMNS];
    int i = 0;
    for (const char* t : texts) cell_texts[i++] = t;
    i = 0;
    for (const TextStyle* s : styles) cell_styles[i++] = *s;
    list_append(view.list, cell_texts, cell_styles);
}

void panel_fill_background(const Mat4& projection, int32_t width, int32_t height, const float colour[4]) {
    widget_fill(projection, {0, 0, width, height}, colour);
}

namespace {
const CvarValues* g_cvars = nullptr;
}

void panels_set_cvars(const CvarValues* cvars) { g_cvars = cvars; }
const CvarValues* panels_cvars() { return g_cvars; }

namespace {
TimeStore* g_times = nullptr;
}  // namespace

void panels_set_times(TimeStore* times) { g_times = times; }
TimeStore* panels_times() { return g_times; }

namespace {
Game* g_game = nullptr;
}  // namespace

void panels_set_game(Game* game) { g_game = game; }
Game* panels_game() { return g_game; }

namespace {
const SceneState* g_scene = nullptr;
}  // namespace

void panels_set_scene(const SceneState* scene) { g_scene = scene; }
const SceneState* panels_scene() { return g_scene; }

namespace {
const FrameClock* g_clock = nullptr;
}  // namespace

void panels_set_clock(const FrameClock* clock) { g_clock = clock; }
double panel_now() { return g_clock ? double(g_clock->now.raw) / 4294967296.0 : 0.0; }
float panel_frame_time() { return g_clock ? g_clock->frame_time : 0.0f; }

// The size counts the terminator: with size 4, "abcde" becomes "abc". Without a font the bytes are
// copied unchanged.
void panel_showable(char* out, size_t size, const char* text, const Font* font) {
    if (size == 0) return;
    size_t n = 0;
    // Reading the bytes as unsigned keeps values above 127 from reaching the glyph lookup as
    // negative numbers.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && n + 1 < size; ++p)
        out[n++] = font && !font_glyph(*font, *p) ? '?' : char(*p);
    out[n] = '\0';
}
