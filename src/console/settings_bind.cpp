// Binding of module-owned settings to their cvars.
#include "console/settings_bind.h"

#include <cstring>
#include <type_traits>

#include "base/app_state.h"
#include "base/clock.h"
#include "console/config.h"
#include "console/cvar.h"
#include "sim/game.h"

namespace {

// Field is the cvar's slot in CvarValues: the module variable must have
// exactly its type (and so its size), which the compiler checks here.
template <auto Field, typename T>
ErrorCode bind_cvar(Csys* cs, const char* name, T* variable) {
    using FieldType = std::remove_reference_t<decltype(std::declval<CvarValues&>().*Field)>;
    static_assert(std::is_same_v<FieldType, T>, "a bound variable must match its cvar's storage");
    Cvar* cvar = csys_find_cvar(cs, name);
    if (!cvar) return ERR_NOT_FOUND;
    std::memcpy(variable, cvar->value, sizeof(T));
    cvar->value = variable;
    return ERR_OK;
}

#define BIND(name, variable) TRY(bind_cvar<&CvarValues::name>(cs, #name, &(variable)))

}  // namespace

ErrorCode settings_bind(Csys* cs, GameSettings* settings) {
    console_of(cs)->game_settings = settings;
    GameSettings& game = *settings;
    BIND(extdir, game.level_dirs.extdir);
    BIND(recdir, game.recdir);
    BIND(offlinedir, game.level_dirs.offlinedir);
    // Without a program's clock and state (tools, tests) `fps` and
    // `bgchill` keep their own slots.
    if (FrameClock* clock = console_of(cs)->clock) BIND(fps, clock->fps);
    if (AppState* app = console_of(cs)->app) BIND(bgchill, app->bgchill);
    BIND(freespy, game.freespy);
    BIND(zoom, game.zoom);
    BIND(timerms, game.timerms);
    BIND(spymulslow, game.spymulslow);
    BIND(spymulfast, game.spymulfast);
    BIND(recloop, game.recloop);
    BIND(autoghost, game.autoghost);
    BIND(recfmt, game.recfmt);
    BIND(noescrestart, game.noescrestart);
    BIND(turndebnc, game.turndebnc);
    BIND(lastext, game.lastext);
    BIND(lastoff, game.lastoff);
    BIND(lastint, game.lastint);
    BIND(lastlevsrc, game.lastlevsrc);
    return ERR_OK;
}

#undef BIND

void settings_free_spy_changed(Csys* cs) {
    // The controller writes freespy itself when it changes mode; only a value
    // that disagrees with the mode is a request.
    Game* game = console_of(cs)->game;
    if (!game) return;
    bool on = game->settings->freespy != 0;
    if (on != (game->mode == GAME_MODE_FREE_CAMERA)) game_set_free_camera(game, on);
}

void settings_set_cvar_hooks(CvarHooks* hooks) { hooks->on_change[CVAR_HOOK_FREE_SPY] = settings_free_spy_changed; }
