// What the panel families of this program share: the PanelOut that turns a
// panel's requests into UI output messages (console lines, chat lines, key
// capture) and UI input messages (focus by name), the decoding of a UI input
// message into a panel event, and a list view (a heading, a list widget and
// a line under it) laid out in a panel's area.
#pragma once
#include <cstdint>
#include <cstddef>
#include <span>

#include "base/ui_queue.h"
#include "ui/panel_event.h"
#include "ui/text_style.h"
#include "ui/widget_label.h"
#include "ui/widget_list.h"

struct Panel;

// The program's PanelOut: the UI queues and the clipboard.
const PanelOut& panel_program_out();

// A kind 0 message as a panel event and its argument; PANEL_EV_NONE for
// every other kind.
int panel_message_event(const UiMessage& message, int* argument);
// The typed text of a kind 2 message (at most 31 characters), or null.
[[nodiscard]] bool panel_message_text(const UiMessage& message, char (&text)[UI_TEXT_SIZE + 1]);

// A heading above a list and a line under it, in a panel's area.
struct ListView {
    List list;
    Label heading;
    Label footer;
    int32_t width = 0, height = 0;
    // The panel's box inside its area: what is drawn on the background; the
    // rest of the area stays transparent.
    PixelRect box{};
    bool has_footer = false;
    bool accent = false;  // a line in the selection colour along the box's top
    // A column whose cells are buttons: a click there posts this request
    // for the row instead of return (-1: none).
    int32_t button_column = -1;
    int button_request = 0;
    // Rows before this one are fields of a form: a click only selects them
    // (typing goes there), it does not run them.
    int32_t field_rows = 0;
};

[[nodiscard]] ErrorCode list_view_init(ListView& view, int32_t columns);
void list_view_destroy(ListView& view);

struct ListViewLayout {
    const ListStyle* style = nullptr;
    const TextStyle* heading_style = nullptr;  // null: no heading
    const TextStyle* footer_style = nullptr;   // null: no line under the list
    std::span<const int32_t> widths;
    std::span<const int32_t> wrap;  // empty: no column wraps
    int32_t capacity = 0;
    int32_t max_rows = 0;  // above 0: the list is at most 1.5 line heights per row
    bool bottom_aligned = false;
    // Above 0: the box is that wide (at most the area), centred; else the
    // whole area. A list of max_rows also ends the box under its last line.
    int32_t content_width = 0;
};
// The width a box needs for texts in a style beside a list of that style:
// the widest text plus the list's margins, inset, bar and the heading's
// indent, at least min_width.
int32_t list_view_fit_width(std::span<const char* const> texts, const TextStyle& style, const ListStyle& list,
                            int32_t min_width);
// Lays the view out in width x height; rows are kept when the capacity is.
void list_view_layout(ListView& view, int32_t width, int32_t height, const ListViewLayout& layout);
// The panel's area is to be drawn again: background, then everything.
void list_view_draw_all(ListView& view, const Mat4& projection);
// What changed since the last draw.
void list_view_draw_changes(ListView& view, const Mat4& projection);

// A row of up to 8 cells into the list.
void list_view_add_row(ListView& view, std::initializer_list<const char*> texts,
                       std::initializer_list<const TextStyle*> styles);

// The background of a panel's area (the base style's).
void panel_fill_background(const Mat4& projection, int32_t width, int32_t height, const float colour[4]);

struct CvarValues;
// The cvars the panels read (colours and fonts come through ui_styles).
void panels_set_cvars(const CvarValues* cvars);
const CvarValues* panels_cvars();
struct TimeStore;
// The local store of finished runs the lists read (null: none).
void panels_set_times(TimeStore* times);
TimeStore* panels_times();
struct Game;
// The game whose settings and level the lists read (null: none).
void panels_set_game(Game* game);
Game* panels_game();
struct SceneState;
// The scene whose level, followed bike and kuski marks the map draws (null:
// none).
void panels_set_scene(const SceneState* scene);
const SceneState* panels_scene();
struct FrameClock;
// The frame clock the panels' timers and the frame graph read (null: time
// stands at 0).
void panels_set_clock(const FrameClock* clock);
// Seconds of the frame clock, for the panels' timers.
double panel_now();
// The last frame's duration in seconds.
float panel_frame_time();
// Text with every byte the font cannot draw shown as "?".
void panel_showable(char* out, size_t size, const char* text, const Font* font);
