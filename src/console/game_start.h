// The start of play at the end of start-up: the level or replay named on the
// command line in test mode, else the level last played (unless one is
// already loaded). Needs the game controller and the console's settings.
#pragma once
#include "base/app_state.h"
#include "base/errors.h"

// Without a game: ERR_NAME. In test mode the result is the load's (above 0 when the level or replay
// could not be started: the program then does not run). An ordinary start
// reports a failed restore and still returns ERR_OK.
struct Game;

[[nodiscard]] ErrorCode game_start_play(Game* game, const StartSettings& start);
