/*
 * Runs the console and the chat as one panel type, told apart by the chat flag. Records from the
 * message log go both into a scrolling list and into a small set of fading lines. While the panel
 * is active, the list and the input field are drawn; while it is inactive, the fading lines take
 * their place. rebuild recreates the list for the current fonts and settings and then calls
 * reload, which fills both stores again from the log. Typed text goes to the field, scrolling to
 * the list, and other events to the console or chat model.
 */
#include "ui/panel_console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/format.h"
#include "base/message_log.h"
#include "console/cvar_table.h"
#include "render/font.h"
#include "ui/console_fade.h"
#include "ui/console_model.h"
#include "ui/panel_glue.h"
#include "ui/widget_label.h"
#include "ui/widget_paint.h"

namespace {

constexpr int32_t LOG_CAPACITY = 512;  // rows, wrapped lines included
constexpr int32_t FIELD_GAP = 4;
// The opacity of a line's backing outside the console.
constexpr float CONSOLE_LINE_BACKING = 0.88f;

// State for either panel. Both input models are present, but chat decides which one field_of,
// follow_of and event use. log is borrowed from the setup and may be null, in which case nothing
// is listed.
struct LogPanel {
    const MessageLog* log = nullptr;
    bool chat = false;
    ConsoleInput console;
    ChatInput chat_input;
    ListView view;
    Label field;
    int32_t time_width = 0;
    // panel_now() at the last reload; frame uses it to rewrite relative times after a minute.
    double ages_refreshed = 0;
    // The newest lines, shown for a while outside the open console.
    FadeLines fade;
    uint64_t fade_stamp = 0;  // of the picture drawn outside, 0 none yet
};

// Copied into a panel when it starts, so setting it later does not reach panels that already
// exist.
const CompleteSource* g_completer = nullptr;

LogPanel* log_of(Panel* panel) { return panel_state<LogPanel>(panel); }

const char* time_format() {
    const CvarValues* cvars = panels_cvars();
    return cvars ? cvars->ui_timefmt : "%H:%M";
}

// A time format starting with a dollar sign asks for ages instead of clock times.
bool relative_times() { return time_format()[0] == '$'; }

void format_time(char* out, size_t size, uint32_t timestamp) {
    if (relative_times())
        format_age(out, size, timestamp, timestamp_now(), false);
    else
        format_clock(out, size, timestamp, time_format());
}

DialogField& field_of(LogPanel& p) { return p.chat ? p.chat_input.field : p.console.field; }
bool& follow_of(LogPanel& p) { return p.chat ? p.chat_input.follow_end : p.console.follow_end; }

const TextStyle& text_style(const LogPanel& p) { return p.chat ? ui_styles.chat : ui_styles.console; }

// A record as one line outside the console: "<sender> text" for chat.
void fade_add(LogPanel& p, const LogRecord& record, double shown_at) {
    // snprintf cuts a longer record to this size; the list keeps its own text of the record.
    char line[FADE_TEXT_SIZE];
    if (p.chat)
        std::snprintf(line, sizeof line, "<%s> %s", record.sender, record.text);
    else
        std::snprintf(line, sizeof line, "%s", record.text);
    fade_lines_add(p.fade, line, record.level == LOG_LEVEL_ERROR, shown_at);
}

void add_record(LogPanel& p, const LogRecord& record) {
    // Asked before the row is added, because the new row itself moves the end. Someone who has
    // scrolled up to read older lines is then left where they are.
    bool at_end = list_at_bottom(p.view.list);
    char time[64], line[LOG_TEXT_SIZE + LOG_SENDER_SIZE + 4];
    format_time(time, sizeof time, record.timestamp);
    // Null marks an error record for the moment; the pointer is then turned to a copy of the
    // panel's style with the error colour, leaving the shared style untouched.
    const TextStyle* style = record.level == LOG_LEVEL_ERROR ? nullptr : &text_style(p);
    TextStyle error = text_style(p);
    std::memcpy(error.fg, panels_cvars() ? panels_cvars()->ui_errfg : error.fg, sizeof error.fg);
    if (!style) style = &error;
    // The time in the panel's own font, in the time colour.
    TextStyle time_style = text_style(p);
    std::memcpy(time_style.fg, ui_styles.time_chat.fg, sizeof time_style.fg);
    // The same choice as in rebuild, which creates the list with two or three columns. The cells
    // added here have to match that number, so change both places together.
    bool one_column = p.chat && panels_cvars() && panels_cvars()->chateol;
    if (p.chat && !one_column) {
        list_view_add_row(p.view, {time, record.sender, record.text}, {&time_style, &ui_styles.chat_name, style});
    } else {
        if (p.chat)
            std::snprintf(line, sizeof line, "<%s> %s", record.sender, record.text);
        else
            std::snprintf(line, sizeof line, "%s", record.text);
        list_view_add_row(p.view, {time, line}, {&time_style, style});
    }
    if (at_end) list_to_bottom(p.view.list);
}

// Fills the list and the fading lines from the log again and ends at the newest line. Called after
// a rebuild and when relative times need rewriting.
void reload(LogPanel& p) {
    list_clear(p.view.list);
    for (int i = 0; p.log && i < message_log_count(*p.log); ++i) add_record(p, *message_log_at(*p.log, i));
    // The lines outside the console keep the age they had: their arrival
    // is known to the second from the record's time stamp.
    fade_lines_clear(p.fade);
    // Zero means no picture drawn yet, so the next inactive frame does not mistake the refilled
    // lines for the ones on screen.
    p.fade_stamp = 0;
    const double now = panel_now();
    const uint32_t wall = timestamp_now();
    int count = p.log ? message_log_count(*p.log) : 0;
    // Just the newest FADE_LINES_MAX records are taken; with fewer in the log the start is held at
    // 0.
    for (int i = std::max(0, count - FADE_LINES_MAX); i < count; ++i) {
        const LogRecord& record = *message_log_at(*p.log, i);
        // Example: wall time 1000 and a record stamped 990 give an age of 10, so the line counts
        // as shown 10 seconds ago. A stamp ahead of the clock gives age 0; the unsigned
        // subtraction would otherwise wrap to a huge number.
        double age = record.timestamp <= wall ? double(wall - record.timestamp) : 0.0;
        fade_add(p, record, now - age);
    }
    list_to_bottom(p.view.list);
    list_select(p.view.list, -1);  // a log has no selected line
    p.ages_refreshed = panel_now();
}

void rebuild(Panel* panel) {
    LogPanel& p = *log_of(panel);
    const TextStyle& style = text_style(p);
    const Font* font = style.font;
    char sample[64];
    // For relative times the sample is 3540 seconds, or 59 minutes, old, so the column is measured
    // with a two-digit number of minutes and not with a fresh age.
    format_time(sample, sizeof sample, timestamp_now() - (relative_times() ? 3540 : 0));
    p.time_width = font ? text_width(sample, *font) + 4 : 40;
    int32_t line = font ? font->line_height : 16;
    // The list gets what is left above the field: a client 400 high with a line height of 16 gives
    // 400 - 16 - 4 = 380.
    int32_t field_top = panel->client_height - line - FIELD_GAP;
    ListViewLayout layout;
    layout.style = p.chat ? &ui_styles.list_chat : &ui_styles.list_console;
    layout.capacity = LOG_CAPACITY;
    layout.bottom_aligned = true;
    bool one_column = !p.chat || (panels_cvars() && panels_cvars()->chateol);
    int32_t name_width = 0;
    // The sender column is as wide as the wider of two sample names; without a font it stays 0.
    if (!one_column && ui_styles.chat.font)
        name_width = std::max(text_width("WWWWWWWW", *ui_styles.chat.font),
                              text_width("PadmanTroski", *ui_styles.chat.font));
    int32_t two[] = {p.time_width, -1};
    int32_t three[] = {p.time_width, name_width, -1};
    layout.widths = one_column ? std::span<const int32_t>(two) : std::span<const int32_t>(three);
    // Only the text column wraps, time and sender do not.
    static const int32_t wrap_two[] = {0, 1}, wrap_three[] = {0, 0, 1};
    layout.wrap = one_column ? std::span<const int32_t>(wrap_two) : std::span<const int32_t>(wrap_three);
    // Columns change with chateol: the list starts again.
    list_view_destroy(p.view);
    // Out of memory the log shows nothing until the next rebuild.
    if (list_view_init(p.view, one_column ? 2 : 3) > 0) return;
    list_view_layout(p.view, panel->client_width, field_top, layout);
    label_init(p.field, ui_px(6), field_top + FIELD_GAP / 2, panel->client_width - ui_px(12), style);
    // Listed names fill the text column (the console font has one width).
    int32_t letter = font ? std::max(1, text_width("M", *font)) : 8;
    // Counted in letters, not pixels. Example at 100 % without a font: a client 800 wide gives
    // (800 - 40 - 12) / 8 = 93. It never goes under 16.
    p.console.list_width = std::max(16, (panel->client_width - p.time_width - ui_px(12)) / letter);
    // The rows were laid out for the space above the field. Height and box are now widened to the
    // whole client area, so that a full draw of the list covers the strip under the field too.
    p.view.height = panel->client_height;
    p.view.box = {0, 0, panel->client_width, panel->client_height};
    reload(p);
}

ErrorCode start(Panel* panel, LogPanel& p, const PanelSetup& setup, bool chat) {
    p.log = setup.log;
    p.chat = chat;
    // The list is initialised only if the console input succeeded, so on failure the input is the
    // one thing left to free. The column count is provisional: rebuild destroys this list and
    // makes it again with the count chateol calls for.
    if (console_input_init(p.console) > 0 || list_view_init(p.view, chat ? 3 : 2) > 0) {
        console_input_free(p.console);
        return ERR_MEMORY;
    }
    chat_input_init(p.chat_input);
    p.console.completer = g_completer;
    rebuild(panel);
    return ERR_OK;
}

ErrorCode console_start(Panel* panel, LogPanel& p, const PanelSetup& setup) { return start(panel, p, setup, false); }
ErrorCode chat_start(Panel* panel, LogPanel& p, const PanelSetup& setup) { return start(panel, p, setup, true); }

void stop(LogPanel& p) {
    list_view_destroy(p.view);
    console_input_free(p.console);
}

void show_field(Panel* panel, LogPanel& p) {
    // The two extra bytes are for the cursor and the terminating zero.
    char shown[CONSOLE_LINE_SIZE + 2];
    std::snprintf(shown, sizeof shown, "%s%s", field_of(p).text, panel->inactive ? "" : "_");
    const Font* font = text_style(p).font;
    // Fitting by the tail keeps the cursor and the latest typing in sight when the line is longer
    // than the field.
    label_set_text(p.field, font ? text_fit_tail(shown, p.field.width, *font) : shown);
}

float line_time() {
    const CvarValues* cvars = panels_cvars();
    return cvars ? cvars->ui_contime : 5.0f;
}

// Outside the open console: the newest lines on backings of their own, from
// the bottom up, fading; the whole area is drawn again whenever the picture
// changes (a line comes or goes, or fades a step).
void draw_outside(Panel* panel, LogPanel& p, const Mat4& projection, bool force) {
    const TextStyle& style = text_style(p);
    const int32_t line_h = style.font ? style.font->line_height : 16;
    const int32_t pad_x = ui_px(6), pad_y = ui_px(2), gap = ui_px(2), stripe = std::max(2, ui_px(3));
    const int32_t row_h = line_h + 2 * pad_y + gap;
    const double now = panel_now();
    FadeView view = fade_view(p.fade, now, line_time(), std::max(0, (panel->client_height + gap) / row_h));
    // An unchanged stamp means the picture on screen still holds, so nothing is drawn. A full draw
    // passes force, since the area may have to be painted regardless.
    if (!force && view.stamp == p.fade_stamp) return;
    p.fade_stamp = view.stamp;
    static const float clear[4] = {0, 0, 0, 0};
    // Fills with zero opacity, so lines that have gone or moved leave nothing behind.
    widget_fill(projection, {0, 0, panel->client_width, panel->client_height}, clear);
    const CvarValues* cvars = panels_cvars();
    int32_t bottom = panel->client_height;
    for (int i = view.first + view.count - 1; i >= view.first; --i) {
        const FadeLine& line = p.fade.lines[i];
        const float alpha = fade_alpha(line.shown_at, now, line_time());
        TextStyle text = style;
        text.flags = 0;
        if (line.error && cvars) std::memcpy(text.fg, cvars->ui_errfg, sizeof text.fg);
        // Text, backing and error mark are scaled by the same alpha and so fade together.
        text.fg[3] *= alpha;
        // Error lines give up some room on the left for a coloured stripe; the text moves right by
        // the same amount.
        const int32_t lead = line.error ? stripe : 0;
        const int32_t room = panel->client_width - 2 * pad_x - lead;
        char shown[FADE_TEXT_SIZE];
        if (style.font)
            text_fit_ellipsis(shown, sizeof shown, line.text, room, *style.font);
        else
            std::snprintf(shown, sizeof shown, "%s", line.text);
        const int32_t width = style.font ? text_width(shown, *style.font) : 0;
        const int32_t top = bottom - line_h - 2 * pad_y;
        // The backing: the windows' own background, a little more opaque
        // than inside the console, so the line reads over sky and ground.
        float back[4] = {ui_styles.console.bg[0], ui_styles.console.bg[1], ui_styles.console.bg[2],
                         CONSOLE_LINE_BACKING * alpha};
        widget_fill(projection, {0, top, width + 2 * pad_x + lead, line_h + 2 * pad_y}, back);
        if (line.error) {
            float mark[4] = {text.fg[0], text.fg[1], text.fg[2], alpha};
            widget_fill(projection, {0, top, lead, line_h + 2 * pad_y}, mark);
        }
        widget_text(projection, lead + pad_x, top + pad_y, shown, text);
        bottom = top - gap;
    }
}

void frame(Panel* panel, const Mat4& projection) {
    LogPanel& p = *log_of(panel);
    if (panel->inactive) {
        draw_outside(panel, p, projection, false);
        return;
    }
    // The input model raises this flag and the frame that scrolls to the end lowers it, so later
    // scrolling is not undone.
    if (follow_of(p)) {
        list_to_bottom(p.view.list);
        follow_of(p) = false;
    }
    // Relative times age: once a minute they are written again.
    if (relative_times() && panel_now() - p.ages_refreshed > 60) reload(p);
    list_set_inactive(p.view.list, panel->inactive != 0);
    show_field(panel, p);
    list_view_draw_changes(p.view, projection);
    label_draw(p.field, projection);
}

void draw(Panel* panel, const Mat4& projection) {
    LogPanel& p = *log_of(panel);
    if (panel->inactive) {
        draw_outside(panel, p, projection, true);
        return;
    }
    // Inactive first: the whole area, field included, then stays clear.
    list_set_inactive(p.view.list, panel->inactive != 0);
    list_view_draw_all(p.view, projection);
    // The list has just painted over the field's area, so the label must forget what it drew and
    // draw in full in the frame call below.
    p.field.dirty = LABEL_DRAW;
    p.field.drawn_rect = {};
    frame(panel, projection);
}

PanelAnswer event(Panel* panel, const UiMessage& message) {
    LogPanel& p = *log_of(panel);
    if (message.kind == UI_IN_LOG_LINE) {
        // Lines of other logs are ignored; the message names its log by id.
        if (p.log && message.panel == p.log->id) {
            LogRecord record = ui_payload_get<LogRecord>(message);
            add_record(p, record);
            // Kept even while the console is open, so a recent line can still show once the panel
            // turns inactive.
            fade_add(p, record, panel_now());
        }
        return PANEL_STAY;
    }
    char text[UI_TEXT_SIZE + 1];
    if (panel_message_text(message, text)) {
        dialog_field_insert(field_of(p), text);
        return PANEL_STAY;
    }
    int argument = 0;
    int ev = panel_message_event(message, &argument);
    switch (ev) {
        case PANEL_EV_RELAYOUT: rebuild(panel); return PANEL_STAY;
        case PANEL_EV_SCROLLUP: list_scroll_up(p.view.list, argument); return PANEL_STAY;
        case PANEL_EV_SCROLLDN: list_scroll_down(p.view.list, argument); return PANEL_STAY;
        default: break;
    }
    if (p.chat) {
        // The chat has no selection to move, so these events scroll the log, by one line when no
        // count is given. In the console they go on to its input model.
        if (ev == PANEL_EV_SELECTUP) {
            list_scroll_up(p.view.list, argument > 0 ? argument : 1);
            return PANEL_STAY;
        }
        if (ev == PANEL_EV_SELECTDN) {
            list_scroll_down(p.view.list, argument > 0 ? argument : 1);
            return PANEL_STAY;
        }
    }
    bool alt_send = panels_cvars() && panels_cvars()->ui_altsend;
    return p.chat ? chat_input_event(p.chat_input, ev, alt_send, panel_program_out())
                  : console_input_event(p.console, ev, alt_send, panel_program_out());
}

using ConsoleLife = PanelLife<LogPanel, console_start, stop>;
using ChatLife = PanelLife<LogPanel, chat_start, stop>;
const PanelFamily kConsoleFamily = {ConsoleLife::create, ConsoleLife::destroy, rebuild, draw, frame, event};
const PanelFamily kChatFamily = {ChatLife::create, ChatLife::destroy, rebuild, draw, frame, event};

}  // namespace

const PanelFamily* panel_console_family() { return &kConsoleFamily; }
const PanelFamily* panel_chat_family() { return &kChatFamily; }
void panel_console_set_completer(const CompleteSource* source) { g_completer = source; }
