#include "app/work_place.h"

#include <cstdio>

#include "base/program_dirs.h"
#include "base/strings.h"

WorkPlace work_place_choose(const char* program_directory, const char* data_directory) {
    WorkPlace place;
    if (program_directory_is_portable(program_directory)) {
        place.mode = WorkMode::portable;
        copy_bounded(place.directory, program_directory);
        return place;
    }
    if (data_directory && data_directory[0] && make_directories(data_directory) <= 0) {
        place.mode = WorkMode::installed;
        copy_bounded(place.directory, data_directory);
        if (!installed_archive_path(place.archive, program_directory)) place.archive[0] = '\0';
        return place;
    }
    place.mode = WorkMode::fallback;
    copy_bounded(place.directory, program_directory);
    if (!installed_archive_path(place.archive, program_directory)) place.archive[0] = '\0';
    return place;
}

void work_place_describe(const WorkPlace& place, char* text, int size) {
    switch (place.mode) {
        case WorkMode::portable:
            std::snprintf(text, size_t(size), "portable mode: working in \"%s\"", place.directory);
            break;
        case WorkMode::installed:
            std::snprintf(text, size_t(size), "installed mode: working in \"%s\", resources from \"%s\"",
                          place.directory, place.archive);
            break;
        case WorkMode::fallback:
            std::snprintf(text, size_t(size),
                          "installed mode without a data folder: working in \"%s\", resources from \"%s\"",
                          place.directory, place.archive);
            break;
    }
}
