// The settings that modules below the console own (the game controller's
// GameSettings with its level directories, the frame clock's rate limit and
// the background rule) are bound to their cvars directly: the cvar reads and
// writes the module's own variable, so a change from either side is the one
// value both see, and no copying runs per frame or per change.
#pragma once
#include "base/errors.h"
#include "console/csys.h"
#include "console/cvar_table.h"

// Points each of these cvars at its module variable, which takes the cvar's
// current value. Runs once after the cvar table is registered and before any
// configuration file. The CvarValues fields of these cvars are then unused:
// readers go to the module (the GameSettings record, the FrameClock's fps, the AppState's bgchill),
// which the console keeps as its game_settings.
// ERR_NOT_FOUND when a cvar of the list is not registered.
struct GameSettings;
[[nodiscard]] ErrorCode settings_bind(Csys* cs, GameSettings* settings);

// The change reaction of `freespy`: the free camera follows the cvar.
void settings_free_spy_changed(Csys* cs);
// Installs the reactions of the bound settings into a hook table.
void settings_set_cvar_hooks(CvarHooks* hooks);
