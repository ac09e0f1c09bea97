// Text styles: the font, the text and background colours and the alignment
// every label of the user interface is drawn with, and the list styles the
// list widgets are laid out with. The program's styles are built from the
// `ui_` cvars once the fonts are loaded and again whenever those cvars change
// (the relayout request), so panels read them from ui_styles rather than
// keeping their own.
#pragma once
#include <cstdint>

#include "render/mat4.h"
#include "ui/ui_scale.h"

struct Font;
struct CvarValues;
struct CvarHooks;

// TextStyle flags.
enum : uint8_t {
    TEXT_STYLE_RIGHT = 0x01,   // the position is the text's right end
    TEXT_STYLE_CENTRE = 0x02,  // the position is the text's centre
    TEXT_STYLE_CHANNEL = 0x04, // private, public and team lines (read by the windows using them)
};

struct TextStyle {
    const Font* font = nullptr;
    float fg[4] = {1, 1, 1, 1};  // straight alpha
    float bg[4] = {0, 0, 0, 1};
    uint8_t flags = 0;
};

// Equal when font, both colours and flags are equal.
bool text_style_equal(const TextStyle& a, const TextStyle& b);
// The alignment bits of text_draw for the style's flags.
inline int text_style_align(const TextStyle& s) { return s.flags & (TEXT_STYLE_RIGHT | TEXT_STYLE_CENTRE); }

struct ListStyle {
    const Font* font = nullptr;
    int32_t margin_x = 5;
    int32_t margin_y = 1;
    int32_t pad_x = 0;  // the font's line height / 5
    int32_t pad_y = 0;
    int32_t inset = 0;
    int32_t bar_width = 8;
    float bg[4] = {0, 0, 0, 1};
    float sel_fg[4] = {1, 1, 1, 1};
    float sel_bg[4] = {0, 0, 0, 1};
    float bar_fg[4] = {1, 1, 1, 1};
};

// Every style of the user interface, named after what it is used for.
struct UiStyles {
    TextStyle base, base_right;
    TextStyle grey;
    TextStyle chat, chat_right;
    TextStyle net, net_right;
    TextStyle menu, menu_right;
    TextStyle active_tab, inactive_tab;
    TextStyle title;
    TextStyle time_menu, time_chat, time_net;
    TextStyle priv, publ, team;              // menu font
    TextStyle priv_net, publ_net, team_net;  // net font
    TextStyle chat_name;
    TextStyle menu_centred;
    TextStyle merge, merge_right;          // menu font
    TextStyle merge_net, merge_net_right;  // net font
    TextStyle console;

    ListStyle list_menu, list_chat, list_net, list_menu_inset, list_dialog, list_console;

    // The interface scale the styles were built for (percent, one of
    // UI_SCALE_STEPS): fonts are its own sizes, and panels scale their
    // margins and spacing with ui_px.
    int32_t scale = 100;
    // What the scene is dimmed with behind the menus (`ui_backdrop`).
    float backdrop[4] = {0, 0, 0, 0};
};

// Looks a font up by name; the program passes font_find.
using FontFinder = const Font& (*)(const char* name);

// Looks a font up by name without a fallback (null: none); the program
// passes font_lookup.
using FontLookup = const Font* (*)(const char* name);

// Builds every style from the cvars. A font cvar that is empty means the
// `ui_font` font. At a scale above 100 each font is taken in its size for
// that scale ("NAME_x150") when lookup finds it, else as it is.
void ui_styles_build(UiStyles& styles, const CvarValues& cvars, FontFinder find, int32_t scale = 100,
                     FontLookup lookup = nullptr);

// The program's styles, valid between ui_styles_start and ui_styles_stop.
extern UiStyles ui_styles;

// After the fonts: builds the styles from the cvars (null: the defaults),
// looking fonts up with find (null: font_find).
void ui_styles_start(const CvarValues* cvars, FontFinder find = nullptr);
void ui_styles_stop();
bool ui_styles_started();
// Builds the program's styles again from the cvars given at start; nothing
// before start. Run by the relayout request.
void ui_styles_rebuild();
// The window height the scale follows; true when the scale it gives differs
// from the one the styles were built for (a relayout is then due).
bool ui_styles_set_screen_height(int32_t height);

// A length of the design at 100 % in the current interface scale.
inline int32_t ui_px(int32_t length) { return ui_scaled(length, ui_styles.scale); }

// Draws a line of text with the style's font and alignment (nothing without a
// font); colour and blending are the caller's, as for text_draw.
void text_draw_styled(int32_t x, int32_t y, const char* text, const TextStyle& style, const Mat4& projection);
