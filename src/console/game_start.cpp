// Test-mode play of the command line's file, or the last level restored.
#include "console/game_start.h"

#include "base/console_out.h"
#include "sim/game.h"

namespace {

// Adds ".lev" itself, so it takes a bare level name; a command-line path is reported separately,
// exactly as given.
void report_level_failure(const char* name) { console_error("Failed to load level: \"%s.lev\"", name); }

const char* last_level_name(const GameSettings& settings) {
    switch (settings.lastlevsrc) {
    case LEVEL_SOURCE_EXTERNAL: return settings.lastext;
    case LEVEL_SOURCE_OFFLINE: return settings.lastoff;
    default: return settings.lastint;
    }
}

}  // namespace

ErrorCode game_start_play(Game* game, const StartSettings& start) {
    if (!game) return ERR_NAME;
    if (start.start_mode == START_MODE_REC) {
        LevelRef missing;
        ErrorCode result = game_replay_path(game, start.start_path, &missing);
        if (result == GAME_LEVEL_MISSING) report_level_failure(missing.name);
        // Only results above 0 count as failure; anything else becomes ERR_OK, so callers can test
        // for plain success.
        return result > 0 ? result : ERR_OK;
    }
    if (start.start_mode == START_MODE_LEV) {
        ErrorCode result = game_load_level_path(game, start.start_path, false);
        if (result > 0) console_error("Failed to load level: \"%s\"", start.start_path);
        return result > 0 ? result : ERR_OK;
    }
    if (game->level_loaded) return ERR_OK;
    const GameSettings& settings = *game->settings;
    const char* name = last_level_name(settings);
    // An empty name means there is no level to restore, which is not an error and prints nothing.
    if (!name[0]) return ERR_OK;
    // Any source other than external or offline becomes internal, matching the default case of
    // last_level_name, so the name and the source passed on belong together.
    int source = settings.lastlevsrc == LEVEL_SOURCE_EXTERNAL || settings.lastlevsrc == LEVEL_SOURCE_OFFLINE
                     ? settings.lastlevsrc
                     : LEVEL_SOURCE_INTERNAL;
    if (game_load_level(game, level_ref_make(name, 0), source, false) > 0) report_level_failure(name);
    return ERR_OK;
}
