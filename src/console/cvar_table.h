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

// B(name, default, flags, hook, help)          bool
// I(name, default, min, max, flags, hook, help) int
// F(name, default, min, max, flags, hook, help) float
// C(name, RRGGBBAA, flags, hook, help)          colour
// S(name, default, max length, flags, hook, help) string (shortest length 0)
// flags: SAVED (written to autosave.cfg), SECRET (shown masked), or 0.
// help: one line saying what the setting does, shown by `help NAME` and
// searched by `find`; never empty.
#define VURIX_CVARS(B, I, F, C, S) \
    S(cfgdir, "cfg", 255, SAVED, NONE, "folder of autosave.cfg and of the files exec runs") \
    S(extdir, "lev", 255, SAVED, NONE, "folder of external levels") \
    S(recdir, "rec", 255, SAVED, NONE, "folder of saved replays") \
    S(offlinedir, "lev/offline", 255, SAVED, NONE, "folder of offline levels") \
    S(lgrdir, "lgr", 255, SAVED, NONE, "folder of graphics packs") \
    I(width_full, 0, 0, 16384, SAVED, NONE, "fullscreen width in pixels; 0 uses the desktop's") \
    I(height_full, 0, 0, 16384, SAVED, NONE, "fullscreen height in pixels; 0 uses the desktop's") \
    I(width_win, 640, 0, 16384, SAVED, NONE, "window width in pixels") \
    I(height_win, 480, 0, 16384, SAVED, NONE, "window height in pixels") \
    B(fullscreen, 1, SAVED, WINDOW_MODE, "fill the screen instead of a window") \
    B(borderless, 0, SAVED, WINDOW_MODE, "fullscreen keeps the desktop's display mode") \
    B(vsync, 1, SAVED, SWAP_INTERVAL, "wait for the display's vertical sync; without it from the driver, frames keep the display's rate") \
    I(fps, 1000, 0, 100000, SAVED, NONE, "frame rate limit; 0 for none") \
    B(bgchill, 1, SAVED, NONE, "10 frames a second and no drawing while the window is in the background") \
    B(freespy, 0, 0, FREE_SPY, "free camera while spying or watching (not saved)") \
    F(zoom, 1.0f, 0.01f, 100.0f, SAVED, NONE, "camera zoom") \
    B(autozoom, 0, SAVED, NONE, "zoom follows the window size") \
    B(timer, 1, SAVED, NONE, "show the run timer") \
    B(appletimer, 1, SAVED, NONE, "show apple times under the timer") \
    B(timerms, 0, SAVED, RESTYLE, "times in thousandths instead of hundredths") \
    I(timersize, 0, 0, 100, SAVED, RELAYOUT, "timer digit height in pixels; 0 follows the window height") \
    I(timerthick, 1, 0, 20, SAVED, NONE, "timer stroke thickness; 0 follows the size") \
    C(timercol, 0xFFFFFFFFu, SAVED, NONE, "timer colour") \
    B(instantturn, 0, SAVED, NONE, "the rider turns around at once in the picture") \
    B(animobj, 1, SAVED, NONE, "animate apples, killers and flowers") \
    B(movingobj, 1, SAVED, NONE, "objects bob up and down") \
    B(zoomtex, 1, SAVED, NONE, "textures scale with the zoom") \
    B(zoomgrass, 1, SAVED, NONE, "grass scales with the zoom") \
    B(zoomgrasstex, 1, SAVED, NONE, "grass texture scales with the zoom") \
    B(pics, 1, SAVED, NONE, "draw the level's pictures") \
    B(picsbg, 0, SAVED, NONE, "draw pictures behind the bikes") \
    B(grass, 1, SAVED, NONE, "draw grass") \
    B(defground, 0, SAVED, NONE, "default ground texture instead of the level's") \
    B(defsky, 0, SAVED, NONE, "default sky instead of the level's") \
    B(solidground, 0, SAVED, NONE, "ground in the solid colour groundcol") \
    B(solidsky, 0, SAVED, NONE, "sky in the solid colour skycol") \
    C(groundcol, 0xFFFFFFFFu, SAVED, NONE, "ground colour (tint, or the colour with solidground)") \
    C(skycol, 0xFFFFFFFFu, SAVED, NONE, "sky colour (tint, or the colour with solidsky)") \
    C(objectcol, 0xFFFFFFFFu, SAVED, NONE, "object colour") \
    C(tapplecol, 0xFFFFFF40u, SAVED, NONE, "colour of apples already taken") \
    C(kuskicol, 0xFFFFFFFFu, SAVED, NONE, "rider colour") \
    B(kuskipma, 0, SAVED, NONE, "rider colour has premultiplied alpha") \
    B(solidkuski, 0, SAVED, NONE, "rider in the solid colour kuskicol") \
    C(ghostcol, 0x11111100u, SAVED, NONE, "ghost bike colour") \
    B(ghostpma, 1, SAVED, NONE, "ghost colour has premultiplied alpha") \
    B(solidghost, 1, SAVED, NONE, "ghost in the solid colour ghostcol") \
    B(swapbikes, 0, SAVED, NONE, "draw the second bike in front of the first") \
    B(customshirts, 1, SAVED, NONE, "show players' own shirts") \
    F(camoffx, 0.0f, -100.0f, 100.0f, SAVED, NONE, "horizontal camera offset") \
    F(camoffy, 0.0f, -100.0f, 100.0f, SAVED, NONE, "vertical camera offset") \
    S(lgr, "", 31, SAVED, LOAD_LGR, "graphics pack in lgrdir; empty for the built-in one") \
    B(rawinput, 0, SAVED, NONE, "read the keyboard raw instead of from window key events") \
    F(spymulslow, 1.0f, 0.001f, 1000.0f, SAVED, NONE, "free camera speed") \
    F(spymulfast, 4.0f, 0.001f, 1000.0f, SAVED, NONE, "free camera speed while spyfast is held") \
    B(recloop, 1, SAVED, NONE, "replays start again when they end") \
    B(autoghost, 1, SAVED, NONE, "ride against your best run of a level as a ghost whenever you start it") \
    S(recfmt, "%l%n%t", 31, SAVED, NONE, "name of saved replays: %l level, %n name, %t time") \
    B(noescrestart, 0, SAVED, NONE, "play restarts a run in progress") \
    F(deathdelay, 0.0f, 0.0f, 1.0f, SAVED, NONE, "seconds the keys stay locked after a run ends") \
    I(turndebnc, 0, 0, 100, SAVED, NONE, "turn key debounce, in frames") \
    B(nav, 1, SAVED, SHOW_WINDOW, "show the navigator (mini-map)") \
    I(navwidth, 220, 1, 4096, SAVED, RELAYOUT, "navigator width in pixels") \
    I(navheight, 120, 1, 4096, SAVED, RELAYOUT, "navigator height in pixels") \
    B(navcenter, 0, SAVED, RELAYOUT, "navigator at the top centre") \
    F(navzoom, 1.0f, 0.001f, 1000.0f, SAVED, NONE, "navigator zoom") \
    I(navobjsize, 2, 1, 10, SAVED, NONE, "size of objects on the navigator") \
    C(navgroundcol, 0xFFFFFF80u, SAVED, NONE, "navigator ground colour") \
    C(navskycol, 0x00000040u, SAVED, NONE, "navigator sky colour") \
    C(navkuskicol, 0xFFFF00FFu, SAVED, NONE, "navigator colour of your rider") \
    C(navspycol, 0x00AAFFFFu, SAVED, NONE, "navigator colour of the spied rider") \
    C(navapplecol, 0xFF0000FFu, SAVED, NONE, "navigator apple colour") \
    C(navtapplecol, 0x600000FFu, SAVED, NONE, "navigator colour of taken apples") \
    C(navkillercol, 0x00EE00FFu, SAVED, NONE, "navigator killer colour") \
    C(navflowercol, 0xFFFFFFFFu, SAVED, NONE, "navigator flower colour") \
    B(chat, 1, SAVED, SHOW_WINDOW, "show the chat window") \
    I(chatwidth, 400, 1, 4096, SAVED, RELAYOUT, "chat window width in pixels") \
    I(chatheight, 200, 1, 4096, SAVED, RELAYOUT, "chat window height in pixels") \
    B(chateol, 0, SAVED, RESTYLE, "chat sender and text in one column") \
    I(netwidth, 400, 1, 4096, SAVED, RELAYOUT, "online window width in pixels") \
    B(ftime, 0, SAVED, SHOW_WINDOW, "show the frame-time window") \
    I(ftimeheight, 150, 1, 4096, SAVED, RELAYOUT, "frame-time window height in pixels") \
    I(ftimescale, 15, 1, 50, SAVED, RESTYLE, "frame-time window vertical scale") \
    B(ui_visible, 1, SAVED, NONE, "draw the user interface") \
    I(ui_margin, 5, 0, 100, SAVED, RELAYOUT, "margin between windows in pixels") \
    F(ui_scale, 1.0f, 0.5f, 4.0f, SAVED, RESTYLE, "size of the interface on top of the window height's scale") \
    C(ui_fg, 0xE9EDF3FFu, SAVED, RESTYLE, "text colour") \
    C(ui_bg, 0x151B26F0u, SAVED, RESTYLE, "window background colour") \
    C(ui_backdrop, 0x080B11B0u, SAVED, RESTYLE, "colour the level is dimmed with behind menus and dialogs") \
    C(ui_atabfg, 0xFFFFFFFFu, SAVED, RESTYLE, "active tab text colour") \
    C(ui_itabfg, 0x9AA5B8FFu, SAVED, RESTYLE, "inactive tab text colour") \
    C(ui_itabbg, 0x0E131BD0u, SAVED, RESTYLE, "inactive tab background colour") \
    C(ui_dlgbg, 0x1C2433F8u, SAVED, RESTYLE, "dialog background colour") \
    C(ui_grayfg, 0x8692A6FFu, SAVED, RESTYLE, "grey text colour") \
    C(ui_timefg, 0x9AA5B8FFu, SAVED, RESTYLE, "time stamp colour") \
    C(ui_privfg, 0xB8B8C8FFu, SAVED, RESTYLE, "colour of private replays") \
    C(ui_publfg, 0x6ED77AFFu, SAVED, RESTYLE, "colour of public replays") \
    C(ui_teamfg, 0xFFD35CFFu, SAVED, RESTYLE, "colour of team names") \
    C(ui_namefg, 0xFFD35CFFu, SAVED, RESTYLE, "colour of player names") \
    C(ui_mergefg, 0x6ED77AFFu, SAVED, RESTYLE, "colour of merged replays") \
    C(ui_errfg, 0xFF8A80FFu, SAVED, RESTYLE, "colour of error lines") \
    C(ui_selfg, 0xFFFFFFFFu, SAVED, RESTYLE, "selected row text colour") \
    C(ui_selbg, 0x2F6CC9FFu, SAVED, RESTYLE, "selected row background colour") \
    C(ui_scrollfg, 0x5C6A82FFu, SAVED, RESTYLE, "scroll bar colour") \
    S(ui_timefmt, "%H:%M", 63, SAVED, RESTYLE, "clock format of message times (strftime); \"$\" shows the age") \
    S(ui_datefmt, "$", 63, SAVED, RESTYLE, "date format in lists (strftime); \"$\" shows the age") \
    F(ui_searchtime, 1.0f, 0.0f, 10.0f, SAVED, NONE, "seconds before a list's type-to-search text clears") \
    F(ui_notifytime, 4.0f, 0.0f, 100.0f, SAVED, NONE, "seconds a notification stays on screen") \
    F(ui_notifyqtime, 1.0f, 0.0f, 100.0f, SAVED, NONE, "seconds per further queued notification") \
    F(ui_contime, 5.0f, 0.0f, 100.0f, SAVED, NONE, "seconds a console or chat line stays on screen once the console is closed; 0 shows none there") \
    B(ui_altsend, 0, SAVED, NONE, "returnalt sends and keeps the input line open") \
    S(ui_consolefont, "terminus16", 63, SAVED, RESTYLE, "console font") \
    S(ui_font, "tahoma16", 63, SAVED, RESTYLE, "default font") \
    S(ui_menufont, "tahoma21b", 63, SAVED, RESTYLE, "menu font") \
    S(ui_chatfont, "", 63, SAVED, RESTYLE, "chat font; empty for the default font") \
    S(ui_netfont, "", 63, SAVED, RESTYLE, "online window font; empty for the default font") \
    S(ui_tabfont, "tahoma16b", 63, SAVED, RESTYLE, "tab font") \
    S(ui_titlefont, "tahoma28b", 63, SAVED, RESTYLE, "title font") \
    B(sound, 1, SAVED, NONE, "play sound") \
    I(volume, 80, 0, 100, SAVED, NONE, "overall loudness of the sound, percent") \
    I(enginevolume, 70, 0, 100, SAVED, NONE, "loudness of the engines, percent") \
    I(effectsvolume, 80, 0, 100, SAVED, NONE, "loudness of the ride's events (impacts, apples, flower, death, volts, turns), percent") \
    I(menuvolume, 60, 0, 100, SAVED, NONE, "loudness of menu, notification, chat and battle sounds, percent") \
    B(mutefocus, 1, SAVED, NONE, "silence the sound while the window is in the background") \
    S(lastext, "", 15, SAVED, NONE, "last external level played") \
    S(lastoff, "", 15, SAVED, NONE, "last offline level played") \
    S(lastint, "QWQUU001", 15, SAVED, NONE, "last internal level played") \
    I(lastlevsrc, 1, 0, 2, SAVED, NONE, "where the last level came from: 0 external, 1 internal, 2 offline") \
    S(host, CVAR_DEFAULT_HOST, 127, SAVED, NONE, "game server host name") \
    I(port, 4000, 1024, 49151, SAVED, NONE, "game server port") \
    S(name, "", 19, SAVED, NONE, "your player name") \
    S(pwdhash, "", 64, SAVED | SECRET, NONE, "stored password hash") \
    S(pwdsalt, CVAR_DEFAULT_PWDSALT, 64, SAVED | SECRET, NONE, "text put before the password when it is hashed") \
    B(showothers, 1, SAVED, ONLINE, "show other players online") \
    I(hidden, 0, 0, 2, SAVED, ONLINE, "0 visible to everyone, 1 to your team only, 2 hidden") \
    I(pubrecs, 2, 0, 2, SAVED, ONLINE, "new replays: 0 private, 1 public, 2 public to those who see you") \
    B(bigname, 0, SAVED, NONE, "large player names") \
    B(autoconnect, 0, SAVED, NONE, "connect to the server at start") \
    B(autodllev, 1, SAVED, NONE, "download missing levels from the server") \
    B(ridehint, 1, SAVED, NONE, "show the riding keys on the first ride, until a riding key is pressed") \
    B(tm_fullscreen, 0, SAVED, NONE, "fullscreen in test mode")

// The variables the cvars are bound to, one field per row, named as the cvar.
// Their modules read them directly. The program and the tool point the
// settings of lower modules (the game's, the clock's) at those modules' own
// variables (console/settings_bind.h); their fields here are then unused.
struct CvarValues {
#define CVAR_FIELD_B(name, def, flags, hook, help) int name;
#define CVAR_FIELD_I(name, def, lo, hi, flags, hook, help) int name;
#define CVAR_FIELD_F(name, def, lo, hi, flags, hook, help) float name;
#define CVAR_FIELD_C(name, rgba, flags, hook, help) float name[4];
#define CVAR_FIELD_S(name, def, max, flags, hook, help) char name[(max) + 1];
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
    const char* help;  // one line; never empty
};

std::span<const CvarRow> cvar_table_rows();

// The named no-ops for hooks whose owners are not running yet.
const CvarHooks* cvar_hooks_pending();

// Registers every row in order, binding each cvar to its field of values and
// its hook from hooks (null: the pending no-ops). Stops at the first failure.
[[nodiscard]] ErrorCode cvar_table_register(Csys* cs, CvarValues* values, const CvarHooks* hooks);
