// The level editor's screen as console commands: opening and closing it,
// the tools, the view, the selection's actions, the apples' and pictures'
// settings, the level's properties, saving and the test ride. The
// editor's key map binds its keys to them, so each key can be bound again
// in Controls and each action scripted.
#pragma once
#include "base/errors.h"

struct Csys;

[[nodiscard]] ErrorCode editor_register_screen_commands(Csys* cs);
