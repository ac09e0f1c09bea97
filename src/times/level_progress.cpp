/*
 * Turns the store's per-level summary into texts and counts for display, working on a list the
 * caller has already read.
 */
#include "times/level_progress.h"

#include <cctype>
#include <cstdio>

#include "base/format.h"
#include "sim/level_names.h"

const char* times_rider(const char* name_setting) {
    return name_setting && name_setting[0] ? name_setting : TIMES_DEFAULT_RIDER;
}

LevelRowTimes level_row_times(const std::vector<LevelBest>& bests, const char* level, bool milliseconds) {
    LevelRowTimes row;
    const LevelBest* best = time_store_find_level(bests, level);
    // Without a kept time the row stays at its defaults, finished false and time empty.
    if (!best) return row;
    row.finished = true;
    format_race_time(row.time, sizeof row.time, best->time, milliseconds);
    return row;
}

int internal_levels_finished(const std::vector<LevelBest>& bests) {
    int finished = 0;
    for (const LevelBest& b : bests) {
        // The store matches names without case; so does this count.
        char name[sizeof b.level];
        // The whole array is copied, so the terminator comes along. The cast to unsigned char is
        // needed because toupper is undefined for negative values other than EOF.
        for (size_t i = 0; i < sizeof name; ++i) name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(b.level[i])));
        if (level_internal_index(name) >= 0) ++finished;
    }
    return finished;
}

void internal_list_title(char* out, size_t size, const char* title, int finished) {
    if (finished <= 0)
        std::snprintf(out, size, "%s", title);
    else
        std::snprintf(out, size, "%s - %d of %d finished", title, finished, INTERNAL_LEVEL_COUNT);
}
