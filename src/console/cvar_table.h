// The program's cvars, listed once. Every row expands into a field of
// CvarValues (the variable the cvar is bound to) and into a registration row,
// so adding a setting is one line here. Rows are registered in list order,
// which is also the order autosave.cfg lists them in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/errors.h"
#include "console/cvar.h"

// The game server the program connects to unless the user sets `host`.
#define CVAR_DEFAULT_HOST "localhost"

// Put in front of the password before it is hashed for the login; a setting
// so that a server with its own salt can be used.
#define CVAR_DEFAULT_PWDSALT "Tq7Wn2Lx"

// Change reactions, by kind. The owning modules install theirs; until then
// each kind runs a named no-op.
enum CvarHook : int {
    CVAR_HOOK_NONE = 0,
    CVAR_HOOK_WINDOW_MODE,    // fullscreen, borderless: switch the window mode
    CVAR_HOOK_SWAP_INTERVAL,  // vsync
    CVAR_HOOK_RELAYOUT,       // sizes: recompute the window layout
    CVAR_HOOK_RESTYLE,        // colours, fonts, formats: rebuild window contents
    CVAR_HOOK_SHOW_WINDOW,    // nav, chat, ftime: show or hide their windows
    CVAR_HOOK_LOAD_LGR,       // lgr: load the graphics pack
    CVAR_HOOK_FREE_SPY,       // freespy: camera mode
    CVAR_HOOK_ONLINE,         // showothers, hidden, pubrecs: tell the server
    CVAR_HOOK_COUNT,
};

struct CvarHooks {
    CvarChangeFn on_change[CVAR_HOOK_COUNT];  // [CVAR_HOOK_NONE] is ignored
};

// B(name, default, flags, hook)          bool
// I(name, default, min, max, flags, hook) int
// F(name, default, min, max, flags, hook) float
// C(name, RRGGBBAA, flags, hook)          colour
// S(name, default, max length, flags, hook) string (shortest length 0)
// flags: SAVED (written to autosave.cfg), SECRET (shown masked), or 0.
#define VURIX_CVARS(B, I, F, C, S) \
    S(cfgdir, "cfg", 255, SAVED, NONE) \
    S(extdir, "lev", 255, SAVED, NONE) \
    S(recdir, "rec", 255, SAVED, NONE) \
    S(offlinedir, "lev/offline", 255, SAVED, NONE) \
    S(lgrdir, "lgr", 255, SAVED, NONE) \
    I(width_full, 0, 0, 100000, SAVED, NONE) \
    I(height_full, 0, 0, 100000, SAVED, NONE) \
    I(width_win, 640, 0, 100000, SAVED, NONE) \
    I(height_win, 480, 0, 100000, SAVED, NONE) \
    B(fullscreen, 1, SAVED, WINDOW_MODE) \
    B(borderless, 0, SAVED, WINDOW_MODE) \
    B(vsync, 0, SAVED, SWAP_INTERVAL) \
    I(fps, 1000, 0, 100000, SAVED, NONE) \
    B(bgchill, 1, SAVED, NONE) \
    B(freespy, 0, 0, FREE_SPY) \
    F(zoom, 1.0f, 0.01f, 100.0f, SAVED, NONE) \
    B(autozoom, 0, SAVED, NONE) \
    B(timer, 1, SAVED, NONE) \
    B(appletimer, 1, SAVED, NONE) \
    B(timerms, 0, SAVED, RESTYLE) \
    I(timersize, 0, 0, 100, SAVED, RELAYOUT) \
    I(timerthick, 1, 0, 20, SAVED, NONE) \
    C(timercol, 0xFFFFFFFFu, SAVED, NONE) \
    B(instantturn, 0, SAVED, NONE) \
    B(animobj, 1, SAVED, NONE) \
    B(movingobj, 1, SAVED, NONE) \
    B(zoomtex, 1, SAVED, NONE) \
    B(zoomgrass, 1, SAVED, NONE) \
    B(zoomgrasstex, 1, SAVED, NONE) \
    B(pics, 1, SAVED, NONE) \
    B(picsbg, 0, SAVED, NONE) \
    B(grass, 1, SAVED, NONE) \
    B(defground, 0, SAVED, NONE) \
    B(defsky, 0, SAVED, NONE) \
    B(solidground, 0, SAVED, NONE) \
    B(solidsky, 0, SAVED, NONE) \
    C(groundcol, 0xFFFFFFFFu, SAVED, NONE) \
    C(skycol, 0xFFFFFFFFu, SAVED, NONE) \
    C(objectcol, 0xFFFFFFFFu, SAVED, NONE) \
    C(tapplecol, 0xFFFFFF40u, SAVED, NONE) \
    C(kuskicol, 0xFFFFFFFFu, SAVED, NONE) \
    B(kuskipma, 0, SAVED, NONE) \
    B(solidkuski, 0, SAVED, NONE) \
    C(ghostcol, 0x11111100u, SAVED, NONE) \
    B(ghostpma, 1, SAVED, NONE) \
    B(solidghost, 1, SAVED, NONE) \
    B(swapbikes, 0, SAVED, NONE) \
    B(customshirts, 1, SAVED, NONE) \
    F(camoffx, 0.0f, -100.0f, 100.0f, SAVED, NONE) \
    F(camoffy, 0.0f, -100.0f, 100.0f, SAVED, NONE) \
    S(lgr, "", 31, SAVED, LOAD_LGR) \
    B(rawinput, 0, SAVED, NONE) \
    F(spymulslow, 1.0f, 0.001f, 1000.0f, SAVED, NONE) \
    F(spymulfast, 4.0f, 0.001f, 1000.0f, SAVED, NONE) \
    B(recloop, 1, SAVED, NONE) \
    S(recfmt, "%l%n%t", 31, SAVED, NONE) \
    B(noescrestart, 0, SAVED, NONE) \
    F(deathdelay, 0.0f, 0.0f, 1.0f, SAVED, NONE) \
    I(turndebnc, 0, 0, 100, SAVED, NONE) \
    B(nav, 1, SAVED, SHOW_WINDOW) \
    I(navwidth, 220, 1, 10000, SAVED, RELAYOUT) \
    I(navheight, 120, 1, 10000, SAVED, RELAYOUT) \
    B(navcenter, 0, SAVED, RELAYOUT) \
    F(navzoom, 1.0f, 0.001f, 1000.0f, SAVED, NONE) \
    I(navobjsize, 2, 1, 10, SAVED, NONE) \
    C(navgroundcol, 0xFFFFFF80u, SAVED, NONE) \
    C(navskycol, 0x00000040u, SAVED, NONE) \
    C(navkuskicol, 0xFFFF00FFu, SAVED, NONE) \
    C(navspycol, 0x00AAFFFFu, SAVED, NONE) \
    C(navapplecol, 0xFF0000FFu, SAVED, NONE) \
    C(navtapplecol, 0x600000FFu, SAVED, NONE) \
    C(navkillercol, 0x00EE00FFu, SAVED, NONE) \
    C(navflowercol, 0xFFFFFFFFu, SAVED, NONE) \
    B(chat, 1, SAVED, SHOW_WINDOW) \
    I(chatwidth, 400, 1, 10000, SAVED, RELAYOUT) \
    I(chatheight, 200, 1, 10000, SAVED, RELAYOUT) \
    B(chateol, 0, SAVED, RESTYLE) \
    I(netwidth, 400, 1, 10000, SAVED, RELAYOUT) \
    B(ftime, 0, SAVED, SHOW_WINDOW) \
    I(ftimeheight, 150, 1, 10000, SAVED, RELAYOUT) \
    I(ftimescale, 15, 1, 50, SAVED, RESTYLE) \
    B(ui_visible, 1, SAVED, NONE) \
    I(ui_margin, 5, 0, 100, SAVED, RELAYOUT) \
    C(ui_fg, 0xEEEEEEFFu, SAVED, RESTYLE) \
    C(ui_bg, 0x00000040u, SAVED, RESTYLE) \
    C(ui_atabfg, 0xEEEEEEFFu, SAVED, RESTYLE) \
    C(ui_itabfg, 0xEEEEEE60u, SAVED, RESTYLE) \
    C(ui_itabbg, 0x00000020u, SAVED, RESTYLE) \
    C(ui_dlgbg, 0x000000B0u, SAVED, RESTYLE) \
    C(ui_grayfg, 0xAAAAAAFFu, SAVED, RESTYLE) \
    C(ui_timefg, 0xEEEEEE60u, SAVED, RESTYLE) \
    C(ui_privfg, 0x808080FFu, SAVED, RESTYLE) \
    C(ui_publfg, 0x00DD00FFu, SAVED, RESTYLE) \
    C(ui_teamfg, 0xFFDD00FFu, SAVED, RESTYLE) \
    C(ui_namefg, 0xFFFF00FFu, SAVED, RESTYLE) \
    C(ui_mergefg, 0x00FF00FFu, SAVED, RESTYLE) \
    C(ui_errfg, 0xFF0000FFu, SAVED, RESTYLE) \
    C(ui_selfg, 0xFFFF00FFu, SAVED, RESTYLE) \
    C(ui_selbg, 0x68680060u, SAVED, RESTYLE) \
    C(ui_scrollfg, 0xAAAAAA60u, SAVED, RESTYLE) \
    S(ui_timefmt, "%H:%M", 63, SAVED, RESTYLE) \
    S(ui_datefmt, "$", 63, SAVED, RESTYLE) \
    F(ui_searchtime, 1.0f, 0.0f, 10.0f, SAVED, NONE) \
    F(ui_notifytime, 4.0f, 0.0f, 100.0f, SAVED, NONE) \
    F(ui_notifyqtime, 1.0f, 0.0f, 100.0f, SAVED, NONE) \
    B(ui_altsend, 0, SAVED, NONE) \
    S(ui_consolefont, "terminus16", 63, SAVED, RESTYLE) \
    S(ui_font, "tahoma16", 63, SAVED, RESTYLE) \
    S(ui_menufont, "tahoma21b", 63, SAVED, RESTYLE) \
    S(ui_chatfont, "", 63, SAVED, RESTYLE) \
    S(ui_netfont, "", 63, SAVED, RESTYLE) \
    S(ui_tabfont, "tahoma16b", 63, SAVED, RESTYLE) \
    S(ui_titlefont, "tahoma28b", 63, SAVED, RESTYLE) \
    S(lastext, "", 15, SAVED, NONE) \
    S(lastoff, "", 15, SAVED, NONE) \
    S(lastint, "QWQUU001", 15, SAVED, NONE) \
    I(lastlevsrc, 1, 0, 2, SAVED, NONE) \
    S(host, CVAR_DEFAULT_HOST, 127, SAVED, NONE) \
    I(port, 4000, 1024, 49151, SAVED, NONE) \
    S(name, "", 19, SAVED, NONE) \
    S(pwdhash, "", 64, SAVED | SECRET, NONE) \
    S(pwdsalt, CVAR_DEFAULT_PWDSALT, 64, SAVED | SECRET, NONE) \
    B(showothers, 1, SAVED, ONLINE) \
    I(hidden, 0, 0, 2, SAVED, ONLINE) \
    I(pubrecs, 2, 0, 2, SAVED, ONLINE) \
    B(bigname, 0, SAVED, NONE) \
    B(autoconnect, 1, SAVED, NONE) \
    B(autodllev, 1, SAVED, NONE) \
    B(tm_fullscreen, 0, SAVED, NONE)

// The variables the cvars are bound to, one field per row, named as the cvar.
// Their modules read them directly. The program and the tool point the
// settings of lower modules (the game's, the clock's) at those modules' own
// variables (console/settings_bind.h); their fields here are then unused.
struct CvarValues {
#define CVAR_FIELD_B(name, def, flags, hook) int name;
#define CVAR_FIELD_I(name, def, lo, hi, flags, hook) int name;
#define CVAR_FIELD_F(name, def, lo, hi, flags, hook) float name;
#define CVAR_FIELD_C(name, rgba, flags, hook) float name[4];
#define CVAR_FIELD_S(name, def, max, flags, hook) char name[(max) + 1];
    VURIX_CVARS(CVAR_FIELD_B, CVAR_FIELD_I, CVAR_FIELD_F, CVAR_FIELD_C, CVAR_FIELD_S)
#undef CVAR_FIELD_B
#undef CVAR_FIELD_I
#undef CVAR_FIELD_F
#undef CVAR_FIELD_C
#undef CVAR_FIELD_S
};

// One registration row.
struct CvarRow {
    const char* name;
    int type;       // CvarType
    size_t offset;  // of the variable in CvarValues
    int flags;
    int hook;       // CvarHook
    int default_int;
    float default_float;
    uint32_t default_color;  // RRGGBBAA
    const char* default_text;
    int min_int, max_int;  // int range; string length bounds
    float min_float, max_float;
};

std::span<const CvarRow> cvar_table_rows();

// The named no-ops for hooks whose owners are not running yet.
const CvarHooks* cvar_hooks_pending();

// Registers every row in order, binding each cvar to its field of values and
// its hook from hooks (null: the pending no-ops). Stops at the first failure.
ErrorCode cvar_table_register(Csys* cs, CvarValues* values, const CvarHooks* hooks);
