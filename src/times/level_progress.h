// What the level lists and the time tables show from the store: the rider
// the local times are kept under, a level's mark and best time, and how many
// of the internal levels are finished.
#pragma once
#include <cstddef>
#include <vector>

#include "times/time_store.h"

constexpr const char* TIMES_DEFAULT_RIDER = "Player";
// The finished mark before a level's name in the lists.
constexpr const char* TIMES_FINISHED_MARK = "\x95";

// The `name` setting, or TIMES_DEFAULT_RIDER when it is empty.
const char* times_rider(const char* name_setting);

// The mark and the best time of one level list row: empty texts for a level
// without a kept time.
struct LevelRowTimes {
    bool finished = false;
    char time[16] = {};
};
LevelRowTimes level_row_times(const std::vector<LevelBest>& bests, const char* level, bool milliseconds);

// Internal levels with a kept time, of INTERNAL_LEVEL_COUNT.
int internal_levels_finished(const std::vector<LevelBest>& bests);
// "<title> - 12 of 55 finished"; the bare title while none is.
void internal_list_title(char* out, size_t size, const char* title, int finished);
