/*
 * Holds the fixed table of settings rows and turns panel events into console lines. Browsing and
 * editing are two modes, told apart by the editing field, and settings_event hands everything to
 * edit_event while a row is being edited. Cvars are not written here: a change goes out as a
 * console line followed by "refresh", and the texts in Settings are read again when the refresh
 * event comes in. The cursor is kept off section headers, which settings_init must set up before
 * the first event.
 */
#include "ui/settings_model.h"

#include <algorithm>
#include <cstdio>

#include "console/csys.h"
#include "console/cvar.h"

namespace {

#define HEAD(label) {SETTINGS_HEADER, label, "", "", 0, 0, 0, 0}
#define ONOFF(label, name) {SETTINGS_ONOFF, "   " label, name, "", 0, 0, 0, 0}
#define INT(label, name, unit, step, fine) {SETTINGS_INTEGER, "   " label, name, unit, step, fine, 0, 0}
// Decimal rows leave the two integer steps at 0 and integer rows leave the decimal ones at 0;
// step_value picks the pair by the row's type.
#define DEC(label, name, unit, step, fine) {SETTINGS_DECIMAL, "   " label, name, unit, 0, 0, step, fine}

constexpr SettingsRow kRows[] = {
    HEAD("Graphics"),
    {SETTINGS_COMMAND, "   Select LGR", "focus lgr", "", 0, 0, 0, 0},
    ONOFF("Fullscreen", "fullscreen"),
    ONOFF("Borderless fullscreen", "borderless"),
    ONOFF("Vsync", "vsync"),
    INT("Framerate limit", "fps", "fps", 100, 10),
    DEC("Zoom", "zoom", "", 0.25f, 0.05f),
    ONOFF("Grass", "grass"),
    ONOFF("Pictures", "pics"),
    ONOFF("Pictures in background", "picsbg"),
    ONOFF("Default ground", "defground"),
    ONOFF("Default sky", "defsky"),
    ONOFF("Zoom textures", "zoomtex"),
    ONOFF("Zoom grass", "zoomgrass"),
    ONOFF("Zoom grass texture", "zoomgrasstex"),
    ONOFF("Animated objects", "animobj"),
    ONOFF("Moving objects", "movingobj"),
    ONOFF("Apple timer", "appletimer"),
    ONOFF("High resolution timer", "timerms"),
    ONOFF("Instant turn", "instantturn"),
    ONOFF("Swap bikes", "swapbikes"),
    ONOFF("Custom shirts", "customshirts"),
    HEAD("Free spy"),
    DEC("Spy speed", "spymulslow", "", 0.25f, 0.05f),
    DEC("Spy speed fast", "spymulfast", "", 0.25f, 0.05f),
    HEAD("Gameplay"),
    ONOFF("Restart without escape", "noescrestart"),
    DEC("Death delay", "deathdelay", "seconds", 0.1f, 0.01f),
    INT("Turn debouncer", "turndebnc", "frames", 1, 1),
    ONOFF("Use raw input (Panels)", "rawinput"),
    HEAD("Sound"),
    ONOFF("Sound", "sound"),
    INT("Volume", "volume", "%", 10, 1),
    INT("Engine volume", "enginevolume", "%", 10, 1),
    INT("Effects volume", "effectsvolume", "%", 10, 1),
    INT("Menu volume", "menuvolume", "%", 10, 1),
    ONOFF("Mute when the window loses focus", "mutefocus"),
    HEAD("User interface"),
    INT("Navigator width", "navwidth", "pixels", 10, 1),
    INT("Navigator height", "navheight", "pixels", 10, 1),
    DEC("Navigator zoom", "navzoom", "", 0.25f, 0.05f),
    INT("Navigator object size", "navobjsize", "", 1, 1),
    ONOFF("Centered navigator", "navcenter"),
    INT("Chat width", "chatwidth", "pixels", 10, 1),
    INT("Chat height", "chatheight", "pixels", 10, 1),
    ONOFF("One-column chat", "chateol"),
    INT("Online window width", "netwidth", "pixels", 10, 1),
    DEC("Interface scale", "ui_scale", "", 0.25f, 0.05f),
    INT("UI margin", "ui_margin", "pixels", 1, 1),
    HEAD("Online"),
    ONOFF("Auto connect on startup", "autoconnect"),
    HEAD("Defaults"),
    {SETTINGS_RESET, "   Reset defaults", "", "", 0, 0, 0, 0},
};
#undef HEAD
#undef ONOFF
#undef INT
#undef DEC
// Settings::values has one entry per row, so a row added or removed needs the constant in the
// header changed too.
static_assert(sizeof kRows / sizeof kRows[0] == SETTINGS_ROW_COUNT);

bool is_cvar_row(const SettingsRow& row) {
    return row.type == SETTINGS_ONOFF || row.type == SETTINGS_INTEGER || row.type == SETTINGS_DECIMAL;
}

// Leaves the text empty for headers, commands, the reset row, a null csys and a cvar that is not
// found. The cvar's memory is read as int or float by the row's type alone, so a row in the table
// must have the type its cvar really has. The two leading spaces are relied on by settings_fill,
// which skips them for the edited row.
void format_value(const Settings& settings, const SettingsRow& row, char* out, size_t size) {
    out[0] = '\0';
    if (!is_cvar_row(row) || !settings.csys) return;
    const Cvar* cvar = csys_find_cvar(settings.csys, row.name);
    if (!cvar) return;
    switch (row.type) {
        case SETTINGS_ONOFF:
            std::snprintf(out, size, "  %s", *static_cast<const int*>(cvar->value) ? "On" : "Off");
            break;
        case SETTINGS_INTEGER:
            std::snprintf(out, size, "  %d %s", *static_cast<const int*>(cvar->value), row.unit);
            break;
        case SETTINGS_DECIMAL:
            std::snprintf(out, size, "  %.3f %s", double(*static_cast<const float*>(cvar->value)), row.unit);
            break;
    }
}

// For the volume row "incs" runs "incs volume 10", or "incs volume 1" when fine; for zoom it runs
// "incs zoom 0.250000". Steps are sent as positive numbers, and the command alone gives the
// direction.
void step_value(const SettingsRow& row, const char* command, bool fine, const PanelOut& out) {
    if (row.type == SETTINGS_INTEGER)
        panel_runf(out, "%s %s %d", command, row.name, fine ? row.fine_step : row.step);
    else
        panel_runf(out, "%s %s %f", command, row.name, double(fine ? row.decimal_fine_step : row.decimal_step));
    panel_run(out, "refresh");
}

// Section headers do nothing, so the cursor never rests on one: it goes on
// in the direction it moved, or back when the list ends there.
int skip_headers(int row, int direction) {
    // The clamp lets callers pass a target outside the list, such as a page up past the top.
    row = std::clamp(row, 0, SETTINGS_ROW_COUNT - 1);
    // The direction must be 1 or -1, as 0 would loop forever on a header. Moving up from row 1
    // tries row 0, a header, runs off the list, then searches down and comes back to row 1. Moving
    // down from row 21 meets the "Free spy" header at 22 and lands on 23.
    for (int dir : {direction, -direction}) {
        for (int r = row; r >= 0 && r < SETTINGS_ROW_COUNT; r += dir) {
            if (kRows[r].type != SETTINGS_HEADER) return r;
        }
    }
    return row;
}

// Runs only while editing is a valid row index, which settings_event checks. Each step has already
// reached the console, so return and cancel both just end the mode, and cancel does not bring the
// old value back. Events not listed, delete and select among them, do nothing here.
PanelAnswer edit_event(Settings& settings, int event, const PanelOut& out) {
    const SettingsRow& row = kRows[settings.editing];
    switch (event) {
        case PANEL_EV_SELECTUP: step_value(row, "incs", false, out); break;
        case PANEL_EV_SELECTDN: step_value(row, "decs", false, out); break;
        case PANEL_EV_SCROLLUP: step_value(row, "incs", true, out); break;
        case PANEL_EV_SCROLLDN: step_value(row, "decs", true, out); break;
        case PANEL_EV_RETURN:
        case PANEL_EV_RETURNALT:
        case PANEL_EV_CANCEL:
            settings.editing = -1;
            settings_rebuild(settings);
            break;
        case PANEL_EV_DEACTIVATED:
            settings.editing = -1;
            settings.selected = skip_headers(0, 1);
            settings_rebuild(settings);
            break;
        case PANEL_EV_REFRESH:
        case PANEL_EV_RELAYOUT: settings_rebuild(settings); break;
        default: break;
    }
    return PANEL_STAY;
}

void choose(Settings& settings, const PanelOut& out) {
    const SettingsRow& row = kRows[settings.selected];
    switch (row.type) {
        // On a command row the name is a whole console line, here "focus lgr", not a cvar.
        case SETTINGS_COMMAND: panel_run(out, row.name); break;
        case SETTINGS_ONOFF:
            panel_runf(out, "toggle %s", row.name);
            panel_run(out, "refresh");
            break;
        case SETTINGS_INTEGER:
        case SETTINGS_DECIMAL:
            // Nothing is changed yet; from the next event on, up and down step this row's value.
            settings.editing = settings.selected;
            panel_run(out, "refresh");
            break;
        case SETTINGS_RESET:
            // One "default" line goes out for each cvar row, with a single refresh after the last.
            for (const SettingsRow& other : kRows)
                if (is_cvar_row(other)) panel_runf(out, "default %s", other.name);
            panel_run(out, "refresh");
            break;
        default: break;
    }
}

// The direction comes from comparing target and cursor, so a header picked above the cursor
// resolves upwards and one below it downwards. Selecting the current row counts as down and stays
// put.
void move(Settings& settings, int to) {
    settings.selected = skip_headers(to, to < settings.selected ? -1 : 1);
}
// A positive argument is the number of rows to move; otherwise the caller's default holds, 1 for a
// step and 10 for a page.
int count_of(int argument, int page) { return argument > 0 ? argument : page; }

}  // namespace

std::span<const SettingsRow> settings_rows() { return kRows; }

// The default selection, row 0, is a header, so it is moved to row 1 here. The csys pointer is
// kept and used by each later rebuild, so it must stay valid as long as the settings are in use.
void settings_init(Settings& settings, Csys* csys) {
    settings.csys = csys;
    settings.selected = skip_headers(0, 1);
    settings.editing = -1;
    settings_rebuild(settings);
}

void settings_rebuild(Settings& settings) {
    for (int i = 0; i < SETTINGS_ROW_COUNT; ++i)
        format_value(settings, kRows[i], settings.values[i], SETTINGS_VALUE_SIZE);
}

// Points into the Settings itself: the text changes with the next settings_rebuild, and the row is
// not range-checked.
const char* settings_value_text(const Settings& settings, int row) { return settings.values[row]; }
bool settings_editing(const Settings& settings) { return settings.editing >= 0; }

PanelAnswer settings_event(Settings& settings, int event, int argument, const PanelOut& out) {
    if (settings_editing(settings)) return edit_event(settings, event, out);
    const SettingsRow& row = kRows[settings.selected];
    switch (event) {
        case PANEL_EV_RETURN:
        case PANEL_EV_RETURNALT: choose(settings, out); break;
        case PANEL_EV_DELETE:
            if (is_cvar_row(row)) {
                panel_runf(out, "default %s", row.name);
                panel_run(out, "refresh");
            }
            break;
        case PANEL_EV_CANCEL: panel_focus(out, "main"); break;
        case PANEL_EV_DEACTIVATED: settings.selected = skip_headers(0, 1); break;
        // Here the argument is the target row itself, while the four moves below take it as a
        // distance.
        case PANEL_EV_SELECT: move(settings, argument); break;
        case PANEL_EV_SELECTUP: move(settings, settings.selected - count_of(argument, 1)); break;
        case PANEL_EV_SELECTDN: move(settings, settings.selected + count_of(argument, 1)); break;
        case PANEL_EV_SCROLLUP: move(settings, settings.selected - count_of(argument, 10)); break;
        case PANEL_EV_SCROLLDN: move(settings, settings.selected + count_of(argument, 10)); break;
        case PANEL_EV_REFRESH:
        case PANEL_EV_ACTIVATED:
        case PANEL_EV_RELAYOUT: settings_rebuild(settings); break;
        default: break;
    }
    return PANEL_STAY;
}
