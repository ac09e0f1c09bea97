// The program's text and list styles, made from the `ui_` cvars.
#include "ui/text_style.h"

#include <cstdio>
#include <cstring>

#include "console/cvar_table.h"
#include "render/font.h"
#include "render/fonts.h"
#include "render/scene_settings.h"

// The one shared set of styles. A rebuild writes into it in place, so a pointer to a member, such
// as the &ui_styles.menu a list row is given, leads to the new values afterwards.
UiStyles ui_styles;

namespace {

// What a rebuild needs again later: where the cvars and fonts come from and the screen height.
// Null cvars mean the defaults are used.
struct StylesState {
    const CvarValues* cvars = nullptr;
    FontFinder find = nullptr;
    FontLookup lookup = nullptr;
    int32_t screen_height = 0;
    bool started = false;
};
StylesState state;

int32_t state_screen_height() { return state.screen_height; }

void copy_colour(float (&out)[4], const float (&in)[4]) { std::memcpy(out, in, sizeof out); }

struct FontSource {
    FontFinder find;
    FontLookup lookup;
    int32_t scale;
};

// The font named, in its size for the scale when there is one.
const Font* scaled_font(const char* name, const FontSource& src) {
    // At scale 150 a font "menu" is looked up as "menu_x150"; when the lookup has none, or the
    // scale is 100, the plain name is used.
    if (src.scale != 100 && src.lookup) {
        char scaled[64];
        std::snprintf(scaled, sizeof scaled, "%s_x%d", name, int(src.scale));
        if (const Font* f = src.lookup(scaled)) return f;
    }
    // The finder returns a reference, so the result is not null, unlike that of the lookup.
    return &src.find(name);
}

// The font a font cvar names; empty means the `ui_font` font.
const Font* font_of(const char* name, const Font* fallback, const FontSource& src) {
    return name[0] == '\0' ? fallback : scaled_font(name, src);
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

// Margins, inset and bar width are the design's lengths at 100 %, scaled.
ListStyle list_style(const Font* font, int32_t margin_y, int32_t pad_x, int32_t inset, const float (&bg)[4],
                     const float (&sel_bg)[4], const CvarValues& c, int32_t scale, int32_t pad_y = 0) {
    // Both paddings are stored as given, since callers work them out from the line height of a
    // font already chosen for the scale; scaling them here would count the scale twice.
    ListStyle s;
    s.font = font;
    s.margin_x = ui_scaled(5, scale);
    s.margin_y = ui_scaled(margin_y, scale);
    s.pad_x = pad_x;
    s.pad_y = pad_y;
    s.inset = ui_scaled(inset, scale);
    s.bar_width = ui_scaled(8, scale);
    copy_colour(s.bg, bg);
    copy_colour(s.sel_fg, c.ui_selfg);
    copy_colour(s.sel_bg, sel_bg);
    copy_colour(s.bar_fg, c.ui_scrollfg);
    return s;
}

}  // namespace

// Colours are compared byte by byte, so 0.0 and -0.0 count as different.
bool text_style_equal(const TextStyle& a, const TextStyle& b) {
    return a.font == b.font && std::memcmp(a.fg, b.fg, sizeof a.fg) == 0 &&
           std::memcmp(a.bg, b.bg, sizeof a.bg) == 0 && a.flags == b.flags;
}

// Builds every style from the cvars in one pass. One input is not a parameter: the row spacing
// depends on the screen height kept in the file's state. The styles hold pointers to fonts, not
// the fonts themselves, so those must outlive them.
void ui_styles_build(UiStyles& s, const CvarValues& c, FontFinder find, int32_t scale, FontLookup lookup) {
    const FontSource src{find, lookup, scale};
    // The base font comes first because it stands in for each of the fonts below whose cvar is
    // empty.
    const Font* base = scaled_font(c.ui_font, src);
    const Font* menu = font_of(c.ui_menufont, base, src);
    const Font* chat = font_of(c.ui_chatfont, base, src);
    const Font* net = font_of(c.ui_netfont, base, src);
    const Font* tab = font_of(c.ui_tabfont, base, src);
    const Font* title = font_of(c.ui_titlefont, base, src);
    const Font* console = font_of(c.ui_consolefont, base, src);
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

    // A fifth of the line height: 20 pixels give a padding of 4.
    const int32_t menu_pad = line_height(menu) / 5;
    s.list_menu = list_style(menu, 1, menu_pad, 0, bg, c.ui_selbg, c, scale);
    s.list_chat = list_style(chat, 3, line_height(chat) / 5, 0, bg, c.ui_selbg, c, scale);
    // The net list pads by the menu font, as the tables beside it do.
    s.list_net = list_style(net, 5, menu_pad, 8, bg, c.ui_selbg, c, scale);
    // Rows a pointer can hit: the menus' lists and the dialogs space their
    // rows by an eighth of the line above and below.
    // Below 720 rows the main menu needs the room: no spacing there.
    const int32_t row_pad = state_screen_height() >= 720 || state_screen_height() == 0 ? line_height(menu) / 8 : 0;
    // With a menu line of 24 pixels, row_pad is 3 on a screen of 1080 rows and 0 on one of 600. A
    // height of 0 means none has been set yet and gets the spacing too.
    s.list_menu_inset = list_style(menu, 5, menu_pad, 8, bg, c.ui_selbg, c, scale, row_pad);
    // Dialogs select in the one selection colour of the interface.
    s.list_dialog = list_style(menu, 1, menu_pad, 8, c.ui_dlgbg, c.ui_selbg, c, scale, row_pad);
    s.list_console = list_style(console, 3, line_height(console) / 5, 0, bg, c.ui_selbg, c, scale);
    s.scale = scale;
    copy_colour(s.backdrop, c.ui_backdrop);
}

// A screen height set before the start is kept, so the first build already uses it. Started has to
// be true before the rebuild, which otherwise returns at once.
void ui_styles_start(const CvarValues* cvars, FontFinder find) {
    const int32_t height = state.screen_height;
    state.cvars = cvars;
    // A caller's own finder turns the lookup off, so fonts are then asked for by their plain names
    // whatever the scale.
    state.find = find ? find : font_find;
    // The program's fonts come in their sizes for every scale.
    state.lookup = find ? nullptr : font_lookup;
    state.screen_height = height;
    state.started = true;
    ui_styles_rebuild();
}

// Clears the screen height as well, so it has to be set again before another start. The emptied
// styles have no font, which makes text_draw_styled draw nothing.
void ui_styles_stop() {
    ui_styles = UiStyles{};
    state = StylesState{};
}

namespace {

// Worked out afresh on each call from the current cvar and height, so it can differ from
// ui_styles.scale, the scale last built.
int32_t wanted_scale() {
    const CvarValues& c = state.cvars ? *state.cvars : cvar_defaults();
    return ui_scale_percent(c.ui_scale, state.screen_height);
}

}  // namespace

// Stores the height but rebuilds nothing. True tells the caller that the scale no longer matches
// the built styles and ui_styles_rebuild is due; before the start it is false.
bool ui_styles_set_screen_height(int32_t height) {
    state.screen_height = height;
    return state.started && wanted_scale() != ui_styles.scale;
}

bool ui_styles_started() { return state.started; }

// Does nothing before the start, when there is no finder to call.
void ui_styles_rebuild() {
    if (!state.started) return;
    ui_styles_build(ui_styles, state.cvars ? *state.cvars : cvar_defaults(), state.find, wanted_scale(),
                    state.lookup);
}

// Takes just the font and the alignment from the style; its colours have no part in this call.
void text_draw_styled(int32_t x, int32_t y, const char* text, const TextStyle& style, const Mat4& projection) {
    if (!style.font) return;
    text_draw(x, y, text, *style.font, text_style_align(style), projection);
}
