// The controls list: every command a key can be bound to, by section, with
// the keys bound to it (a primary and a secondary column) read from the key
// maps. Return starts waiting for a key for the primary column, returnalt
// for the secondary one; while waiting the key maps are off (key capture) and
// the first release of a pressed key binds that key, with the modifiers held
// at that moment, in every key map the row belongs to.
#pragma once
#include <span>

#include "console/keys.h"
#include "ui/panel_event.h"

constexpr int CONTROLS_ROW_COUNT = 120;
constexpr int CONTROLS_LABEL_SIZE = 64;
constexpr int CONTROLS_COMMAND_SIZE = 64;
inline constexpr const char* CONTROLS_HEADING = "Controls (shift+enter to set secondary)";
inline constexpr const char* CONTROLS_PRESS_KEY = "<press key>";

enum ControlsRowKind : int { CONTROLS_ACTION = 0, CONTROLS_HEADER = 1, CONTROLS_BINDING = 2 };

struct ControlsRow {
    int kind;
    const char* maps;     // key map letters, the first one decides the shown keys
    const char* label;    // binding labels carry three leading spaces
    const char* command;
};

std::span<const ControlsRow> controls_rows();

enum : int { CONTROLS_PRIMARY = 0, CONTROLS_SECONDARY = 1 };

struct Controls {
    KeyMaps* keymaps = nullptr;
    char keys[CONTROLS_ROW_COUNT][2][KEY_COMBO_SIZE] = {};  // shown key per column, "" none
    int selected = 0;
    int waiting_row = -1;  // -1 browsing
    int waiting_column = CONTROLS_PRIMARY;
    bool held[KEY_SLOT_COUNT] = {};
};

void controls_init(Controls& controls, KeyMaps* keymaps);
// Reads the shown keys from the key maps again (the waiting column keeps
// "<press key>").
void controls_rebuild(Controls& controls);
// The text of a row's column as shown.
const char* controls_key_text(const Controls& controls, int row, int column);
bool controls_waiting(const Controls& controls);

PanelAnswer controls_event(Controls& controls, int event, int argument, const PanelOut& out);
// A key while waiting (the key capture's messages): pressed 1, released 0.
void controls_key(Controls& controls, int scancode, int modifiers, int pressed, const PanelOut& out);
