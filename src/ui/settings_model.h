// The settings list: the cvars a player changes most, by section, each with
// its value. On/off rows toggle on return; number rows enter edit mode,
// where up and down step the value and shift+up/down (scroll) step it finely;
// delete puts a cvar back to its default and the last row resets them all.
// Every change is a console line (toggle, incs, decs, default) followed by a
// refresh, so the list shows what the cvar now holds.
#pragma once
#include <span>

#include "ui/panel_event.h"

struct Csys;

constexpr int SETTINGS_ROW_COUNT = 53;
constexpr int SETTINGS_VALUE_SIZE = 96;
inline constexpr const char* SETTINGS_HEADING = "Settings (shift+up/down to fine tune)";

enum SettingsRowType : int {
    SETTINGS_HEADER = 0,
    SETTINGS_COMMAND = 1,
    SETTINGS_ONOFF = 2,
    SETTINGS_INTEGER = 3,
    SETTINGS_DECIMAL = 4,
    SETTINGS_RESET = 5,
};

struct SettingsRow {
    int type;
    const char* label;  // rows other than headers carry three leading spaces
    const char* name;   // cvar, or the command of a command row
    const char* unit;
    int step, fine_step;
    float decimal_step, decimal_fine_step;
};

std::span<const SettingsRow> settings_rows();

struct Settings {
    Csys* csys = nullptr;
    int selected = 0;
    int editing = -1;  // the row in edit mode, -1 browsing
    char values[SETTINGS_ROW_COUNT][SETTINGS_VALUE_SIZE] = {};
};

void settings_init(Settings& settings, Csys* csys);
// Reads every shown value from its cvar again.
void settings_rebuild(Settings& settings);
const char* settings_value_text(const Settings& settings, int row);
bool settings_editing(const Settings& settings);

PanelAnswer settings_event(Settings& settings, int event, int argument, const PanelOut& out);
