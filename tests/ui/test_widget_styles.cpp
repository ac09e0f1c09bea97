// Text and list styles from the ui_ cvars: which font, colours and flags
// each style takes, empty font cvars falling back to ui_font, and the
// program's styles following the cvars when rebuilt.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/cvar_table.h"
#include "render/scene_settings.h"
#include "widget_fixture.h"

namespace {

// A font per name, each with its own line height, so a test sees which one
// a style got.
const Font& find(const char* name) {
    // The map outlives each test, and std::map never moves its elements, so the reference returned
    // for a name stays good while other names are added. The same name gives the same address
    // every time, which lets the tests compare font pointers instead of names.
    static std::map<std::string, Font> fonts;
    auto it = fonts.find(name);
    if (it == fonts.end()) {
        Font f = widget_test::make_font();
        std::snprintf(f.name, sizeof f.name, "%s", name);
        // The size is read before the insertion: the first name asked for gets 10, the second 15,
        // the third 20. The height thus depends on the order of requests across the tests, so
        // expectations must read it from the font and not write it as a number. Steps of 5 also
        // keep line_height / 5 different for each font.
        f.line_height = 10 + static_cast<int32_t>(fonts.size()) * 5;
        it = fonts.emplace(name, f).first;
    }
    return it->second;
}

bool colour_is(const float* c, const float* cvar) { return widget_test::same_colour(c, cvar); }

TEST(UiStyles, EachStyleTakesItsCvars) {
    CvarValues c = cvar_defaults();
    // An empty chat font must fall back to the base font, while the net font gets a name of its
    // own so that a style using the wrong one of the two shows up.
    std::snprintf(c.ui_chatfont, sizeof c.ui_chatfont, "%s", "");
    std::snprintf(c.ui_netfont, sizeof c.ui_netfont, "%s", "netfont");
    UiStyles s;
    ui_styles_build(s, c, find);
    const Font* base = &find(c.ui_font);
    const Font* menu = &find(c.ui_menufont);
    const Font* net = &find("netfont");

    // The rows refer into s and c rather than copying them, so both must stay alive and unchanged
    // until the loop is done.
    struct Case {
        const char* name;
        const TextStyle& style;
        const Font* font;
        const float* fg;
        const float* bg;
        uint8_t flags;
    } cases[] = {
        {"base", s.base, base, c.ui_fg, c.ui_bg, 0},
        {"base right", s.base_right, base, c.ui_fg, c.ui_bg, TEXT_STYLE_RIGHT},
        {"grey", s.grey, menu, c.ui_grayfg, c.ui_bg, 0},
        {"chat (empty cvar)", s.chat, base, c.ui_fg, c.ui_bg, 0},
        {"net right", s.net_right, net, c.ui_fg, c.ui_bg, TEXT_STYLE_RIGHT},
        {"menu right", s.menu_right, menu, c.ui_fg, c.ui_bg, TEXT_STYLE_RIGHT},
        {"active tab", s.active_tab, &find(c.ui_tabfont), c.ui_atabfg, c.ui_bg, 0},
        {"inactive tab", s.inactive_tab, &find(c.ui_tabfont), c.ui_itabfg, c.ui_itabbg, 0},
        {"title", s.title, &find(c.ui_titlefont), c.ui_fg, c.ui_bg, 0},
        {"time net", s.time_net, net, c.ui_timefg, c.ui_bg, 0},
        {"public", s.publ, menu, c.ui_publfg, c.ui_bg, TEXT_STYLE_CHANNEL},
        {"team net", s.team_net, net, c.ui_teamfg, c.ui_bg, TEXT_STYLE_CHANNEL},
        {"chat name", s.chat_name, base, c.ui_namefg, c.ui_bg, TEXT_STYLE_RIGHT},
        {"centred menu", s.menu_centred, menu, c.ui_fg, c.ui_bg, TEXT_STYLE_CENTRE},
        {"merge net right", s.merge_net_right, net, c.ui_mergefg, c.ui_bg, TEXT_STYLE_RIGHT},
        {"console", s.console, &find(c.ui_consolefont), c.ui_fg, c.ui_bg, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Compares addresses: the style has to hold the very font that find returned, not a copy
        // of it.
        EXPECT_EQ(k.style.font, k.font);
        EXPECT_TRUE(colour_is(k.style.fg, k.fg));
        EXPECT_TRUE(colour_is(k.style.bg, k.bg));
        EXPECT_EQ(k.style.flags, k.flags);
    }
}

TEST(UiStyles, ListStylesByTable) {
    CvarValues c = cvar_defaults();
    UiStyles s;
    ui_styles_build(s, c, find);
    const Font* menu = &find(c.ui_menufont);
    const Font* console = &find(c.ui_consolefont);
    const Font* base = &find(c.ui_font);  // chat and net fonts are empty by default
    struct Case {
        const char* name;
        const ListStyle& style;
        const Font* font;
        int32_t margin_y, pad_x, inset;
        const float* bg;
        const float* sel_bg;
        // Rows that leave this out expect no vertical padding. Both paddings are integer
        // divisions: a menu font 25 high would give pad_x 5 and pad_y 3.
        int32_t pad_y = 0;
    } cases[] = {
        {"menu", s.list_menu, menu, 1, menu->line_height / 5, 0, c.ui_bg, c.ui_selbg},
        {"chat", s.list_chat, base, 3, base->line_height / 5, 0, c.ui_bg, c.ui_selbg},
        {"net (padded by the menu font)", s.list_net, base, 5, menu->line_height / 5, 8, c.ui_bg, c.ui_selbg},
        // The lists of the menus' window and the dialogs space their rows.
        {"menu inset", s.list_menu_inset, menu, 5, menu->line_height / 5, 8, c.ui_bg, c.ui_selbg,
         menu->line_height / 8},
        {"dialog", s.list_dialog, menu, 1, menu->line_height / 5, 8, c.ui_dlgbg, c.ui_selbg, menu->line_height / 8},
        {"console", s.list_console, console, 3, console->line_height / 5, 0, c.ui_bg, c.ui_selbg},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.style.font, k.font);
        // The side margin, bar width, selected text colour and bar colour are the same for every
        // list, so they are checked here and have no column in the table.
        EXPECT_EQ(k.style.margin_x, 5);
        EXPECT_EQ(k.style.margin_y, k.margin_y);
        EXPECT_EQ(k.style.pad_x, k.pad_x);
        EXPECT_EQ(k.style.pad_y, k.pad_y);
        EXPECT_EQ(k.style.inset, k.inset);
        EXPECT_EQ(k.style.bar_width, 8);
        EXPECT_TRUE(colour_is(k.style.bg, k.bg));
        EXPECT_TRUE(colour_is(k.style.sel_bg, k.sel_bg));
        EXPECT_TRUE(colour_is(k.style.sel_fg, c.ui_selfg));
        EXPECT_TRUE(colour_is(k.style.bar_fg, c.ui_scrollfg));
    }
}

TEST(UiStyles, EqualityComparesFontColoursAndFlags) {
    const TextStyle a = widget_test::style();
    TextStyle b = a;
    EXPECT_TRUE(text_style_equal(a, b));
    // Alpha alone is enough to make two styles differ. Each later step first copies a again, so
    // that one field at a time is responsible for the result.
    b.bg[3] = 0.5f;
    EXPECT_FALSE(text_style_equal(a, b));
    b = a;
    b.flags = TEXT_STYLE_CHANNEL;
    EXPECT_FALSE(text_style_equal(a, b));
    b = a;
    b.font = nullptr;
    EXPECT_FALSE(text_style_equal(a, b));
}

TEST(UiStyles, ProgramStylesFollowTheCvarsWhenRebuilt) {
    CvarValues c = cvar_defaults();
    ui_styles_rebuild();  // not started: nothing happens
    // Holds only while the program's styles are stopped, so a test that starts them has to stop
    // them again.
    EXPECT_EQ(ui_styles.base.font, nullptr);
    ui_styles_start(&c, find);
    EXPECT_EQ(ui_styles.menu.font, &find(c.ui_menufont));
    // The edits go to the same c that was passed at the start, and a rebuild alone picks them up.
    c.ui_fg[0] = 0.25f;
    std::snprintf(c.ui_menufont, sizeof c.ui_menufont, "%s", "other");
    ui_styles_rebuild();
    EXPECT_FLOAT_EQ(ui_styles.base.fg[0], 0.25f);
    EXPECT_EQ(ui_styles.menu.font, &find("other"));
    // Stops before c goes out of scope. The checks above are EXPECT, not ASSERT, so a failing one
    // still lets the test get here.
    ui_styles_stop();
    EXPECT_FALSE(ui_styles_started());
    EXPECT_EQ(ui_styles.menu.font, nullptr);
}

}  // namespace
