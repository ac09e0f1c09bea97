// The program's text and list styles, made from the `ui_` cvars.
#include "ui/text_style.h"

#include <cstring>

#include "console/cvar_table.h"
#include "render/font.h"
#include "render/fonts.h"
#include "render/scene_settings.h"

// Shared by the interface code, which reads the fields directly. They hold only defaults until
// ui_styles_start runs and again after ui_styles_stop.
UiStyles ui_styles;

namespace {

// What ui_styles_start was given, kept so that a rebuild needs no arguments. The cvars are not
// copied, so they must stay valid until ui_styles_stop.
struct StylesState {
    const CvarValues* cvars = nullptr;
    FontFinder find = nullptr;
    bool started = false;
};
StylesState state;

// Taking arrays by reference fixes the size at four floats; with plain pointers sizeof would
// measure the pointer.
void copy_colour(float (&out)[4], const float (&in)[4]) { std::memcpy(out, in, sizeof out); }

// The font a font cvar names; empty means the `ui_font` font.
const Font* font_of(const char* name, const Font* fallback, FontFinder find) {
    // The address of the found font is stored in the styles, so the font must outlive them or a
    // rebuild must follow its removal.
    return name[0] == '\0' ? fallback : &find(name);
}

TextStyle style(const Font* font, const float (&fg)[4], const float (&bg)[4], uint8_t flags) {
    TextStyle s;
    s.font = font;
    copy_colour(s.fg, fg);
    copy_colour(s.bg, bg);
    s.flags = flags;
    return s;
}

int32_t line_height(const Font* font) { return font ? font->line_height : 0; }

// Side margin, bar width, selected text colour and bar colour are the same for all lists. The
// selection background is a parameter because the dialog list has its own.
ListStyle list_style(const Font* font, int32_t margin_y, int32_t pad_x, int32_t inset, const float (&bg)[4],
                     const float (&sel_bg)[4], const CvarValues& c) {
    ListStyle s;
    s.font = font;
    s.margin_x = 5;
    s.margin_y = margin_y;
    s.pad_x = pad_x;
    s.pad_y = 0;
    s.inset = inset;
    s.bar_width = 8;
    copy_colour(s.bg, bg);
    copy_colour(s.sel_fg, c.ui_selfg);
    copy_colour(s.sel_bg, sel_bg);
    copy_colour(s.bar_fg, c.ui_scrollfg);
    return s;
}

// A fixed colour, not taken from a cvar. The parts are bytes over 255, so 176 becomes about 0.69.
constexpr float DIALOG_SELECTION[4] = {40 / 255.0f, 40 / 255.0f, 0, 176 / 255.0f};

}  // namespace

// Colours are compared bit by bit, so 0.0 and -0.0 count as different. Going field by field keeps
// padding bytes out of the result.
bool text_style_equal(const TextStyle& a, const TextStyle& b) {
    return a.font == b.font && std::memcmp(a.fg, b.fg, sizeof a.fg) == 0 &&
           std::memcmp(a.bg, b.bg, sizeof a.bg) == 0 && a.flags == b.flags;
}

// Works only on its arguments and leaves the stored state alone. The base font is found first
// because every other font falls back to it when its cvar is empty.
void ui_styles_build(UiStyles& s, const CvarValues& c, FontFinder find) {
    const Font* base = &find(c.ui_font);
    const Font* menu = font_of(c.ui_menufont, base, find);
    const Font* chat = font_of(c.ui_chatfont, base, find);
    const Font* net = font_of(c.ui_netfont, base, find);
    const Font* tab = font_of(c.ui_tabfont, base, find);
    const Font* title = font_of(c.ui_titlefont, base, find);
    const Font* console = font_of(c.ui_consolefont, base, find);
    const auto& fg = c.ui_fg;
    const auto& bg = c.ui_bg;

    s.base = style(base, fg, bg, 0);
    s.base_right = style(base, fg, bg, TEXT_STYLE_RIGHT);
    s.grey = style(menu, c.ui_grayfg, bg, 0);
    s.chat = style(chat, fg, bg, 0);
    s.chat_right = style(chat, fg, bg, TEXT_STYLE_RIGHT);
    s.net = style(net, fg, bg, 0);
    s.net_right = style(net, fg, bg, TEXT_STYLE_RIGHT);
    s.menu = style(menu, fg, bg, 0);
    s.menu_right = style(menu, fg, bg, TEXT_STYLE_RIGHT);
    s.active_tab = style(tab, c.ui_atabfg, bg, 0);
    s.inactive_tab = style(tab, c.ui_itabfg, c.ui_itabbg, 0);
    s.title = style(title, fg, bg, 0);
    s.time_menu = style(menu, c.ui_timefg, bg, 0);
    s.time_chat = style(chat, c.ui_timefg, bg, 0);
    s.time_net = style(net, c.ui_timefg, bg, 0);
    s.priv = style(menu, c.ui_privfg, bg, TEXT_STYLE_CHANNEL);
    s.publ = style(menu, c.ui_publfg, bg, TEXT_STYLE_CHANNEL);
    s.team = style(menu, c.ui_teamfg, bg, TEXT_STYLE_CHANNEL);
    s.priv_net = style(net, c.ui_privfg, bg, TEXT_STYLE_CHANNEL);
    s.publ_net = style(net, c.ui_publfg, bg, TEXT_STYLE_CHANNEL);
    s.team_net = style(net, c.ui_teamfg, bg, TEXT_STYLE_CHANNEL);
    s.chat_name = style(chat, c.ui_namefg, bg, TEXT_STYLE_RIGHT);
    s.menu_centred = style(menu, fg, bg, TEXT_STYLE_CENTRE);
    s.merge = style(menu, c.ui_mergefg, bg, 0);
    s.merge_right = style(menu, c.ui_mergefg, bg, TEXT_STYLE_RIGHT);
    s.merge_net = style(net, c.ui_mergefg, bg, 0);
    s.merge_net_right = style(net, c.ui_mergefg, bg, TEXT_STYLE_RIGHT);
    s.console = style(console, fg, bg, 0);

    // A fifth of the line height, rounded down: a 16 pixel line gives 3.
    const int32_t menu_pad = line_height(menu) / 5;
    s.list_menu = list_style(menu, 1, menu_pad, 0, bg, c.ui_selbg, c);
    s.list_chat = list_style(chat, 3, line_height(chat) / 5, 0, bg, c.ui_selbg, c);
    // The net list pads by the menu font, as the tables beside it do.
    s.list_net = list_style(net, 5, menu_pad, 8, bg, c.ui_selbg, c);
    s.list_menu_inset = list_style(menu, 5, menu_pad, 8, bg, c.ui_selbg, c);
    s.list_dialog = list_style(menu, 1, menu_pad, 8, c.ui_dlgbg, DIALOG_SELECTION, c);
    s.list_console = list_style(console, 3, line_height(console) / 5, 0, bg, c.ui_selbg, c);
}

// Without a finder font_find is used, and without cvars the defaults. The started flag must be set
// before the rebuild, which otherwise returns at once.
void ui_styles_start(const CvarValues* cvars, FontFinder find) {
    state.cvars = cvars;
    state.find = find ? find : font_find;
    state.started = true;
    ui_styles_rebuild();
}

// Drops the font pointers along with the settings, so a later rebuild does nothing until the next
// start.
void ui_styles_stop() {
    ui_styles = UiStyles{};
    state = StylesState{};
}

bool ui_styles_started() { return state.started; }

// Cvar changes reach the styles only through this call. It overwrites ui_styles in place, so
// pointers to its members, such as those the list layouts take, stay valid and see the new values.
void ui_styles_rebuild() {
    if (!state.started) return;
    ui_styles_build(ui_styles, state.cvars ? *state.cvars : cvar_defaults(), state.find);
}

// A style without a font draws nothing, so the caller need not check for one.
void text_draw_styled(int32_t x, int32_t y, const char* text, const TextStyle& style, const Mat4& projection) {
    if (!style.font) return;
    text_draw(x, y, text, *style.font, text_style_align(style), projection);
}
